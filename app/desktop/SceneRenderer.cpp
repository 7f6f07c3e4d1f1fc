#include "app/desktop/SceneRenderer.h"

#include <algorithm>
#include <numeric>

#include "engine/render/Camera.h"
#include "engine/object/Transform.h"

namespace app::desktop {
namespace {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 iModel0;
layout(location = 2) in vec4 iModel1;
layout(location = 3) in vec4 iModel2;
layout(location = 4) in vec4 iModel3;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iChecker;
layout(location = 7) in vec4 iOffset;
uniform mat4 uViewProj;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vChecker;
flat out vec2 vOffset;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = iColor;
    vChecker = iChecker;
    vOffset = iOffset.xy;
    gl_Position = uViewProj * world;
}
)";

// The face normal comes from the screen derivatives of the world position: exactly flat shading, right
// under any scale, with no normal data to send.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vChecker;
flat in vec2 vOffset;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uHorizon;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toCamera = uCameraPosition - vWorld;
    if (dot(n, toCamera) < 0.0) n = -n;
    vec3 albedo = vColor.rgb;
    if (vChecker.a > 0.0) {
        // Tiles on the face's own plane: the axis the face looks along is left out, so a floor at y = 0
        // does not flicker between two rows.
        vec3 a = abs(n);
        vec2 p = a.y >= a.x && a.y >= a.z ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        vec2 cell = floor(p / vChecker.a + 2.0 * vOffset);
        if (mod(cell.x + cell.y, 2.0) >= 1.0) albedo = vChecker.rgb;
    }
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec3 lit = albedo * (uAmbient + (1.0 - uAmbient) * diffuse * uLightColor);
    float fog = 1.0 - exp(-length(toCamera) * uFogDensity);
    fragColor = vec4(mix(lit, uHorizon, fog), vColor.a);
}
)";

constexpr const char* kFullScreenVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float up = smoothstep(-0.05, 0.55, dir.y);
    fragColor = vec4(mix(uHorizon, uZenith, up), 1.0);
}
)";

constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
    vec4 view = uView * vec4(iPositionSize.xyz, 1.0);
    view.xy += corner * 0.5 * iPositionSize.w;
    vCorner = corner;
    vColor = iColor;
    gl_Position = uProjection * view;
}
)";

constexpr const char* kSpriteFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.55, 1.0, r)));
}
)";

Vec3 rgb(const engine::Color& c) { return {c.r, c.g, c.b}; }

struct IndexedMesh {
    std::vector<Vec3> positions;
    std::vector<GLuint> indices;
};

IndexedMesh indexMesh(const engine::MeshData& data) {
    IndexedMesh out;
    for (const Vec3& p : data.positions) {
        auto it = std::find(out.positions.begin(), out.positions.end(), p);
        out.indices.push_back(GLuint(it - out.positions.begin()));
        if (it == out.positions.end()) out.positions.push_back(p);
    }
    return out;
}

void addTriangle(engine::MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
    for (const Vec3& p : {a, b, c}) m.positions.push_back(p);
}

// Coarse unit spheres and cylinders, wound like the engine's (outward faces clockwise from outside).
engine::MeshData coarseSphere(int rings, int segments) {
    engine::MeshData m;
    auto at = [&](int ring, int seg) {
        const float theta = engine::math::kPi * ring / rings, phi = 2 * engine::math::kPi * seg / segments;
        return Vec3(0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta), 0.5f * std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            if (r > 0) addTriangle(m, a, b, c);
            if (r < rings - 1) addTriangle(m, a, c, d);
        }
    }
    return m;
}

engine::MeshData coarseCylinder(int segments) {
    engine::MeshData m;
    const float h = 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * engine::math::kPi * i / segments, a1 = 2 * engine::math::kPi * (i + 1) / segments;
        const Vec3 p0{h * std::cos(a0), 0, h * std::sin(a0)}, p1{h * std::cos(a1), 0, h * std::sin(a1)};
        const Vec3 top{0, h, 0}, bottom{0, -h, 0};
        addTriangle(m, p1 + bottom, p0 + bottom, p0 + top);
        addTriangle(m, p1 + bottom, p0 + top, p1 + top);
        addTriangle(m, top, p1 + top, p0 + top);
        addTriangle(m, bottom, p0 + bottom, p1 + bottom);
    }
    return m;
}

constexpr int kFarSphere = kPrimitiveKinds, kFarCylinder = kPrimitiveKinds + 1;
// Below this radius on screen a coarse mesh looks the same and costs a fraction.
constexpr float kFarPixels = 24;

// The six planes of the view volume, each as (normal, distance) with the inside positive.
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    std::array<Vec4, 6> planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
    return planes;
}

// A unit primitive reaches at most half the diagonal of the unit cube from its centre. `scale` is the
// largest of the model's axis lengths.
bool inView(const std::array<Vec4, 6>& planes, const Mat4& model, float& scale) {
    const Vec3 centre(model[3]);
    scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    const float radius = 0.8661f * scale;
    for (const Vec4& p : planes) {
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    }
    return true;
}

}  // namespace

SceneRenderer::SceneRenderer()
    : meshShader_(std::make_unique<ShaderProgram>("mesh", kMeshVertex, kMeshFragment)),
      skyShader_(std::make_unique<ShaderProgram>("sky", kFullScreenVertex, kSkyFragment)),
      spriteShader_(std::make_unique<ShaderProgram>("sprite", kSpriteVertex, kSpriteFragment)),
      opaqueInstances_(makeBuffer()),
      separateInstances_(makeBuffer()),
      emptyVao_(makeVertexArray()),
      spriteVao_(makeVertexArray()),
      spriteInstances_(makeBuffer()) {
    for (int k = 0; k < kSlots; ++k) {
        const IndexedMesh indexed =
            indexMesh(k == kFarSphere     ? coarseSphere(6, 12)
                      : k == kFarCylinder ? coarseCylinder(10)
                                          : engine::primitiveMesh(static_cast<engine::PrimitiveMesh>(k)));
        Mesh& m = meshes_[k];
        m.vao = makeVertexArray();
        m.vertices = makeBuffer();
        m.indices = makeBuffer();
        m.indexCount = static_cast<GLsizei>(indexed.indices.size());
        glBindVertexArray(m.vao.get());
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices.get());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(indexed.positions.size() * sizeof(Vec3)), indexed.positions.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.get());  // kept by the vertex array
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexed.indices.size() * sizeof(GLuint)),
                     indexed.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
        for (GLuint a = 1; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(spriteVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, spriteInstances_.get());
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                              reinterpret_cast<const void*>(a * sizeof(Vec4)));
    }
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::upload(const DrawList& list) {
    std::vector<MeshInstance> separate;
    separate.reserve(list.separate.size());
    for (const SeparateInstance& s : list.separate) separate.push_back(s.instance);
    glBindBuffer(GL_ARRAY_BUFFER, separateInstances_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(separate.size() * sizeof(MeshInstance)), separate.data(), GL_STREAM_DRAW);

    glBindBuffer(GL_ARRAY_BUFFER, spriteInstances_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.sprites.size() * sizeof(SpriteInstance)), list.sprites.data(),
                 GL_STREAM_DRAW);
}

void SceneRenderer::pointInstances(const Mesh& mesh, GLuint buffer, size_t firstInstance) const {
    // Without base-instance draws (GL 4.2) the instance attributes are pointed at the range instead.
    glBindVertexArray(mesh.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const size_t base = firstInstance * sizeof(MeshInstance);
    for (GLuint a = 0; a < 7; ++a) {
        glVertexAttribPointer(a + 1, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<const void*>(base + a * sizeof(Vec4)));
    }
}

void SceneRenderer::drawSky(const engine::Camera& camera, const Mat4& viewProj, Vec3 zenith, Vec3 horizon) {
    skyShader_->use();
    skyShader_->set("uInverseViewProj", glm::inverse(viewProj));
    skyShader_->set("uCameraPosition", camera.transform().position());
    skyShader_->set("uZenith", zenith);
    skyShader_->set("uHorizon", horizon);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

ViewStats SceneRenderer::drawView(const DrawList& list, const engine::Camera& camera, Vec2 size, bool withSky) {
    ViewStats stats;
    const Mat4 view = camera.viewMatrix();
    const Mat4 projection = camera.projectionMatrix(size.x / std::max(size.y, 1.0f));
    const Mat4 viewProj = projection * view;
    const Vec3 eye = camera.transform().position();
    const Vec3 zenith = rgb(camera.backgroundColor);
    const Vec3 horizon = glm::mix(zenith, Vec3(1.0f), 0.55f);

    glViewport(0, 0, GLsizei(size.x), GLsizei(size.y));
    glClear(GL_DEPTH_BUFFER_BIT);
    if (withSky) {
        drawSky(camera, viewProj, zenith, horizon);
        ++stats.drawCalls;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // +z forward and left-handed: outward faces wind clockwise on screen

    meshShader_->use();
    meshShader_->set("uViewProj", viewProj);
    meshShader_->set("uCameraPosition", eye);
    meshShader_->set("uLightDirection", list.light.direction);
    meshShader_->set("uLightColor", list.light.color * list.light.intensity);
    meshShader_->set("uAmbient", std::clamp(list.light.ambient, 0.0f, 1.0f));
    meshShader_->set("uHorizon", horizon);
    meshShader_->set("uFogDensity", 1.2f / std::max(camera.farClipPlane, 1.0f));

    const std::array<Vec4, 6> planes = frustumPlanes(viewProj);
    const float focalPixels = size.y * 0.5f / std::tan(camera.fieldOfView * engine::math::kDeg2Rad * 0.5f);
    for (auto& b : buckets_) b.clear();
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        const bool round = k == int(engine::PrimitiveMesh::Sphere) || k == int(engine::PrimitiveMesh::Cylinder);
        for (const MeshInstance& m : list.opaque[k]) {
            float scale = 0;
            if (!inView(planes, m.model, scale)) continue;
            int slot = k;
            if (round && 0.5f * scale * focalPixels < kFarPixels * glm::length(Vec3(m.model[3]) - eye)) {
                slot = k == int(engine::PrimitiveMesh::Sphere) ? kFarSphere : kFarCylinder;
            }
            buckets_[slot].push_back(m);
        }
    }
    visible_.clear();
    for (int k = 0; k < kSlots; ++k) {
        firstOpaque_[k] = visible_.size();
        visible_.insert(visible_.end(), buckets_[k].begin(), buckets_[k].end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, opaqueInstances_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(visible_.size() * sizeof(MeshInstance)), visible_.data(), GL_STREAM_DRAW);

    for (int k = 0; k < kSlots; ++k) {
        const auto count = buckets_[k].size();
        if (count == 0) continue;
        const Mesh& mesh = meshes_[k];
        // A flat plane is seen from both sides.
        if (k == static_cast<int>(engine::PrimitiveMesh::Plane)) glDisable(GL_CULL_FACE);
        if (instancing_) {
            pointInstances(mesh, opaqueInstances_.get(), firstOpaque_[k]);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
            ++stats.drawCalls;
        } else {
            for (size_t i = 0; i < count; ++i) {
                pointInstances(mesh, opaqueInstances_.get(), firstOpaque_[k] + i);
                glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
                ++stats.drawCalls;
            }
        }
        if (k == static_cast<int>(engine::PrimitiveMesh::Plane)) glEnable(GL_CULL_FACE);
        stats.meshes += int(count);
    }

    if (!list.separate.empty()) {
        // Far to near, so what is behind shows through what is in front.
        std::vector<size_t> order(list.separate.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::vector<float> distance(order.size());
        for (size_t i = 0; i < order.size(); ++i) distance[i] = glm::length(list.separate[i].centre - eye);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distance[a] > distance[b]; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i : order) {
            const SeparateInstance& s = list.separate[i];
            const bool seeThrough = s.instance.color.a < 0.999f;
            glDepthMask(seeThrough ? GL_FALSE : GL_TRUE);
            glFrontFace(s.mirrored ? GL_CCW : GL_CW);
            const Mesh& mesh = meshes_[static_cast<size_t>(s.kind)];
            pointInstances(mesh, separateInstances_.get(), i);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            ++stats.drawCalls;
            ++stats.meshes;
        }
        glFrontFace(GL_CW);
        glDepthMask(GL_TRUE);
    }

    if (!list.sprites.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        spriteShader_->use();
        spriteShader_->set("uView", view);
        spriteShader_->set("uProjection", projection);
        glBindVertexArray(spriteVao_.get());
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(list.sprites.size()));
        ++stats.drawCalls;
        stats.sprites = int(list.sprites.size());
        glDepthMask(GL_TRUE);
    }

    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    return stats;
}

}  // namespace app::desktop
