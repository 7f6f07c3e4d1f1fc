/*
 * Creates and deletes GL objects and builds shader programs from source. The make functions return
 * owners whose delete function is one of the gl_delete wrappers, while ShaderProgram compiles two
 * stages, links them and looks up uniforms by name. All of it, destructors included, needs the GL
 * context to be current.
 */
#include "app/desktop/GlObjects.h"

#include <stdexcept>
#include <string>

#include <glm/gtc/type_ptr.hpp>

namespace app::desktop {

namespace gl_delete {
// GL deletes arrays of names; these wrappers give each kind the one-name signature GlName takes as
// its template argument.
void buffer(GLuint n) { glDeleteBuffers(1, &n); }
void vertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
void texture(GLuint n) { glDeleteTextures(1, &n); }
void sampler(GLuint n) { glDeleteSamplers(1, &n); }
void framebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
void renderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
}  // namespace gl_delete

GlBuffer makeBuffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return GlBuffer(n);
}

GlVertexArray makeVertexArray() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return GlVertexArray(n);
}

GlTexture makeTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return GlTexture(n);
}

GlSampler makeSampler() {
    GLuint n = 0;
    glGenSamplers(1, &n);
    return GlSampler(n);
}

namespace {

GLuint compile(std::string_view name, GLenum kind, std::string_view source) {
    // GLSL wants the version line ahead of all other code, so sources are passed in without one.
    const std::string full = std::string(kGlslVersion) + std::string(source);
    const char* text = full.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error("shader '" + std::string(name) + "' (" +
                                 (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + log);
    }
    return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // A throwing constructor gets no destructor call, so the vertex shader has to be freed
        // here.
        glDeleteShader(vs);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // The shaders are still attached, so GL only marks them and frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        glDeleteProgram(program_);
        throw std::runtime_error("shader '" + std::string(name) + "' does not link: " + log);
    }
}

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

// A location of -1 is cached as well, so the driver is asked once per name.
GLint ShaderProgram::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint at = glGetUniformLocation(program_, name);
    uniforms_.emplace(name, at);
    return at;
}

// glm stores columns first, as GL expects, hence no transpose. The value goes to the program in
// use, so use() must come first; this holds for the other setters too.
void ShaderProgram::set(const char* name, const engine::Mat4& m) {
    glUniformMatrix4fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace app::desktop
