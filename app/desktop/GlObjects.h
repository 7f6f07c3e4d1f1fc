#pragma once
// Small owners for GL names and a shader program with cached uniform locations. Each deletes its name
// when it goes, so a renderer built and torn down in a test leaves nothing behind in the context.

#include <string>
#include <string_view>
#include <unordered_map>

#include "app/desktop/Gl.h"
#include "engine/math/Math.h"

namespace app::desktop {

// One GL name with its delete function: buffers, vertex arrays, textures, samplers, framebuffers,
// renderbuffers.
template <void (*Delete)(GLuint)>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint name) : name_(name) {}
    GlName(GlName&& o) noexcept : name_(o.release()) {}
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    ~GlName() { reset(); }

    [[nodiscard]] GLuint get() const noexcept { return name_; }
    [[nodiscard]] explicit operator bool() const noexcept { return name_ != 0; }
    void reset(GLuint name = 0) {
        if (name_) Delete(name_);
        name_ = name;
    }
    GLuint release() noexcept {
        GLuint n = name_;
        name_ = 0;
        return n;
    }

private:
    GLuint name_ = 0;
};

namespace gl_delete {
void buffer(GLuint n);
void vertexArray(GLuint n);
void texture(GLuint n);
void sampler(GLuint n);
void framebuffer(GLuint n);
void renderbuffer(GLuint n);
}  // namespace gl_delete

using GlBuffer = GlName<gl_delete::buffer>;
using GlVertexArray = GlName<gl_delete::vertexArray>;
using GlTexture = GlName<gl_delete::texture>;
using GlSampler = GlName<gl_delete::sampler>;
using GlFramebuffer = GlName<gl_delete::framebuffer>;
using GlRenderbuffer = GlName<gl_delete::renderbuffer>;

[[nodiscard]] GlBuffer makeBuffer();
[[nodiscard]] GlVertexArray makeVertexArray();
[[nodiscard]] GlTexture makeTexture();
[[nodiscard]] GlSampler makeSampler();

class ShaderProgram {
public:
    // Compiles and links; throws std::runtime_error with the driver's log when either fails (a
    // programmer error in our own shaders, so it should be loud).
    ShaderProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    void use() const { glUseProgram(program_); }
    // -1 for a uniform the compiler removed; setting it is then a no-op, as GL defines.
    [[nodiscard]] GLint uniform(const char* name);
    void set(const char* name, float v) { glUniform1f(uniform(name), v); }
    void set(const char* name, int v) { glUniform1i(uniform(name), v); }
    void set(const char* name, engine::Vec2 v) { glUniform2f(uniform(name), v.x, v.y); }
    void set(const char* name, engine::Vec3 v) { glUniform3f(uniform(name), v.x, v.y, v.z); }
    void set(const char* name, engine::Vec4 v) { glUniform4f(uniform(name), v.x, v.y, v.z, v.w); }
    void set(const char* name, const engine::Mat4& m);

private:
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

// Vertex and fragment sources share this first line.
inline constexpr std::string_view kGlslVersion = "#version 330 core\n";

}  // namespace app::desktop
