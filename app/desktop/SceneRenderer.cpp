#include "app/desktop/SceneRenderer.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "engine/base/Log.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"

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
layout(location = 7) in vec4 iPattern;
uniform mat4 uViewProj;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vChecker;
flat out float vPattern;
flat out vec2 vOffset;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = iColor;
    vChecker = iChecker;
    vPattern = iPattern.x;
    vOffset = iPattern.yz;
    gl_Position = uViewProj * world;
}
)";

// Depth only, from the light: the shadow map.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 iModel0;
layout(location = 2) in vec4 iModel1;
layout(location = 3) in vec4 iModel2;
layout(location = 4) in vec4 iModel3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0); }
)";

constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Value noise for the procedural surfaces and the clouds.
constexpr const char* kNoise = R"(
float hash21(vec2 p) { p = fract(p * vec2(233.34, 851.73)); p += dot(p, p + 23.45); return fract(p.x * p.y); }
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash21(i), hash21(i + vec2(1, 0)), u.x), mix(hash21(i + vec2(0, 1)), hash21(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 3; ++i) { v += a * vnoise(p); p = p * 2.03 + 17.1; a *= 0.5; }
    return v / 0.875;
}
)";

// The face normal comes from the screen derivatives of the world position: exactly flat shading, right
// under any scale, with no normal data to send.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vChecker;
flat in float vPattern;
flat in vec2 vOffset;  // the material's scroll, in periods of two tiles
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uHorizon;
uniform float uFogDensity;
uniform float uTime;
uniform float uShadowStrength;  // 0: no shadow map this frame
uniform mat4 uLightViewProj;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 fragColor;

// Share of the direct light that reaches the point: four hardware-compared taps (each a 2x2 filter).
float sunlight(vec3 n) {
    if (uShadowStrength <= 0.0) return 1.0;
    vec4 lp = uLightViewProj * vec4(vWorld, 1.0);
    vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - abs(dot(n, uLightDirection));
    p.z -= uShadowTexel * (1.5 + 3.0 * slope);
    float lit = 0.0;
    lit += texture(uShadowMap, p + vec3(-0.5, -0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(0.5, -0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(-0.5, 0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(0.5, 0.5, 0) * uShadowTexel);
    return 1.0 - uShadowStrength * (1.0 - lit * 0.25);
}

void main() {
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toCamera = uCameraPosition - vWorld;
    if (dot(n, toCamera) < 0.0) n = -n;
    vec3 albedo = vColor.rgb;
    float shine = 0.0;
    int pattern = int(vPattern + 0.5);
    if (pattern > 0 && vChecker.a > 0.0) {
        // Patterns lie on the face's own plane: the axis the face looks along is left out, so a floor at
        // y = 0 does not flicker between two rows.
        vec3 a = abs(n);
        vec2 p = a.y >= a.x && a.y >= a.z ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        p += vOffset * 2.0 * vChecker.a;
        vec3 second = vChecker.rgb;
        float tile = vChecker.a;
        if (pattern == 1) {
            vec2 cell = floor(p / tile);
            if (mod(cell.x + cell.y, 2.0) >= 1.0) albedo = second;
        } else if (pattern == 2) {  // asphalt
            float patches = fbm(p / tile);
            float grain = hash21(floor(p * 24.0));
            albedo = mix(albedo, second, smoothstep(0.35, 0.75, patches)) * (0.9 + 0.2 * grain);
        } else if (pattern == 3) {  // grass
            float tufts = fbm(p / tile);
            float blades = vnoise(p * 5.0);
            albedo = mix(albedo, second, smoothstep(0.3, 0.7, tufts)) * (0.82 + 0.3 * blades);
        } else if (pattern == 4) {  // sand
            float ripple = sin((p.x * 0.8 + p.y * 0.35 + fbm(p / (tile * 4.0)) * 3.0) * 6.2832 / tile);
            albedo = mix(albedo, second, 0.5 + 0.35 * ripple) * (0.92 + 0.16 * hash21(floor(p * 30.0)));
        } else if (pattern == 5) {  // water, drifting
            vec2 q = p / tile;
            float w1 = fbm(q + vec2(uTime * 0.12, uTime * 0.07));
            float w2 = fbm(q * 1.7 - vec2(uTime * 0.09, -uTime * 0.05));
            albedo = mix(albedo, second, smoothstep(0.3, 0.8, (w1 + w2) * 0.5));
            n = normalize(n + vec3(w1 - 0.5, 0.0, w2 - 0.5) * 0.35);
            shine = 0.8;
        } else if (pattern == 6) {  // stripes
            if (mod(floor((p.x + p.y) / tile), 2.0) >= 1.0) albedo = second;
        }
    }
    float diffuse = max(dot(n, -uLightDirection), 0.0) * sunlight(n);
    vec3 lit = albedo * (uAmbient + (1.0 - uAmbient) * diffuse * uLightColor);
    if (shine > 0.0) {
        vec3 h = normalize(normalize(toCamera) - uLightDirection);
        lit += shine * pow(max(dot(n, h), 0.0), 60.0) * uLightColor * (diffuse > 0.0 ? 1.0 : 0.0);
    }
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
uniform float uHasSky;
uniform vec3 uSunDirection;  // toward the sun
uniform vec3 uSunColor;
uniform float uSunCos;       // cosine of the disc's half angle
uniform float uCloudCover;
uniform vec3 uCloudColor;
uniform vec2 uCloudOffset;   // metres the layer has drifted
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float up = smoothstep(-0.05, 0.55, dir.y);
    vec3 c = mix(uHorizon, uZenith, up);
    if (uHasSky > 0.5) {
        float d = dot(dir, uSunDirection);
        c += uSunColor * (0.35 * pow(max(d, 0.0), 8.0) + 0.6 * pow(max(d, 0.0), 180.0));
        c = mix(c, uSunColor * 1.2, smoothstep(uSunCos - 0.0004, uSunCos + 0.0004, d));
        if (dir.y > 0.0) {
            // A cloud layer 400 m up, thinning toward the horizon where it would alias.
            vec2 uv = (dir.xz / (dir.y + 0.08) * 400.0 + uCloudOffset) / 900.0;
            float n = fbm(uv) * 0.7 + vnoise(uv * 6.0) * 0.3;
            float cover = smoothstep(1.0 - uCloudCover, 1.15 - uCloudCover * 0.6, n);
            float lightSide = 0.8 + 0.2 * max(dot(dir, uSunDirection), 0.0);
            c = mix(c, uCloudColor * lightSide, cover * smoothstep(0.0, 0.25, dir.y) * 0.9);
        }
    }
    fragColor = vec4(c, 1.0);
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

constexpr GLuint kInstanceAttributes = sizeof(MeshInstance) / sizeof(Vec4);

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
    : meshShader_(std::make_unique<ShaderProgram>("mesh", kMeshVertex, std::string(kNoise) + kMeshFragment)),
      skyShader_(std::make_unique<ShaderProgram>("sky", kFullScreenVertex, std::string(kNoise) + kSkyFragment)),
      spriteShader_(std::make_unique<ShaderProgram>("sprite", kSpriteVertex, kSpriteFragment)),
      shadowShader_(std::make_unique<ShaderProgram>("shadow", kShadowVertex, kShadowFragment)),
      shadowInstances_(makeBuffer()),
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
        for (GLuint a = 1; a <= kInstanceAttributes; ++a) {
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
    for (GLuint a = 0; a < kInstanceAttributes; ++a) {
        glVertexAttribPointer(a + 1, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<const void*>(base + a * sizeof(Vec4)));
    }
}

void SceneRenderer::drawSky(const DrawList& list, const engine::Camera& camera, const Mat4& viewProj, Vec3 zenith,
                            Vec3 horizon) {
    const SkyState& sky = list.sky;
    skyShader_->use();
    skyShader_->set("uInverseViewProj", glm::inverse(viewProj));
    skyShader_->set("uCameraPosition", camera.transform().position());
    skyShader_->set("uZenith", zenith);
    skyShader_->set("uHorizon", horizon);
    skyShader_->set("uHasSky", sky.present ? 1.0f : 0.0f);
    skyShader_->set("uSunDirection", -list.light.direction);
    skyShader_->set("uSunColor", sky.sunColor);
    skyShader_->set("uSunCos", std::cos(0.5f * sky.sunSize * engine::math::kDeg2Rad));
    skyShader_->set("uCloudCover", sky.cloudCover);
    skyShader_->set("uCloudColor", sky.cloudColor);
    skyShader_->set("uCloudOffset", engine::Vec2(1.0f, 0.4f) * sky.cloudSpeed * time_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void SceneRenderer::setShadowMapSize(int size) {
    size = std::max(0, size);
    if (size == shadowSize_) return;
    shadowSize_ = size;
    shadowDepth_.reset();
    shadowFbo_.reset();
    if (size == 0) return;
    shadowDepth_ = makeTexture();
    glBindTexture(GL_TEXTURE_2D, shadowDepth_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Compared in hardware: each tap is a 2x2 filtered lit share.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    shadowFbo_.reset(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_.get(), 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::warning("shadow map: the depth target is incomplete; shadows are off");
        shadowSize_ = 0;
        shadowDepth_.reset();
        shadowFbo_.reset();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int SceneRenderer::drawShadows(const DrawList& list, const engine::Camera& camera) {
    shadowsDrawn_ = false;
    if (shadowSize_ == 0 || !list.light.shadows) return 0;
    // An orthographic box from the light over the ground the camera sees best: centred a little ahead of
    // the camera, snapped to whole texels so the edges do not crawl as the camera moves.
    const Vec3 dir = list.light.direction;
    const Vec3 eye = camera.transform().position();
    Vec3 ahead = camera.transform().forward();
    ahead.y = 0;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3(0, 0, 1);
    const Vec3 centre = eye + ahead * (kShadowRadius * 0.6f);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 view = glm::lookAt(Vec3(0), dir, up);
    Vec4 c = view * Vec4(centre, 1.0f);
    const float texel = 2 * kShadowRadius / float(shadowSize_);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const Mat4 projection = glm::ortho(c.x - kShadowRadius, c.x + kShadowRadius, c.y - kShadowRadius,
                                       c.y + kShadowRadius, -c.z - kShadowDepth, -c.z + kShadowDepth);
    lightViewProj_ = projection * view;

    const std::array<Vec4, 6> planes = frustumPlanes(lightViewProj_);
    for (auto& b : buckets_) b.clear();
    float scale = 0;
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        for (const MeshInstance& m : list.opaque[k]) {
            if (inView(planes, m.model, scale)) buckets_[k].push_back(m);
        }
    }
    for (const SeparateInstance& sep : list.separate) {
        const auto k = static_cast<size_t>(sep.kind);
        if (sep.instance.color.a >= 0.999f && inView(planes, sep.instance.model, scale)) buckets_[k].push_back(sep.instance);
    }
    visible_.clear();
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        firstOpaque_[k] = visible_.size();
        visible_.insert(visible_.end(), buckets_[k].begin(), buckets_[k].end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstances_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(visible_.size() * sizeof(MeshInstance)), visible_.data(), GL_STREAM_DRAW);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.get());
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // both sides cast: planes, and the winding a mirror turns over
    shadowShader_->use();
    shadowShader_->set("uViewProj", lightViewProj_);
    int draws = 0;
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        const auto count = buckets_[k].size();
        if (count == 0) continue;
        pointInstances(meshes_[k], shadowInstances_.get(), firstOpaque_[k]);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[k].indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
        ++draws;
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowsDrawn_ = true;
    return draws;
}

ViewStats SceneRenderer::drawView(const DrawList& list, const engine::Camera& camera, Vec2 size, bool withSky) {
    ViewStats stats;
    const Mat4 view = camera.viewMatrix();
    const Mat4 projection = camera.projectionMatrix(size.x / std::max(size.y, 1.0f));
    const Mat4 viewProj = projection * view;
    const Vec3 eye = camera.transform().position();
    const Vec3 zenith = rgb(camera.backgroundColor);
    const Vec3 horizon = list.sky.present ? list.sky.horizon : glm::mix(zenith, Vec3(1.0f), 0.55f);

    glViewport(0, 0, GLsizei(size.x), GLsizei(size.y));
    glClear(GL_DEPTH_BUFFER_BIT);
    if (withSky) {
        drawSky(list, camera, viewProj, zenith, horizon);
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
    meshShader_->set("uFogDensity", (list.sky.present ? list.sky.fogDensity : 1.2f) / std::max(camera.farClipPlane, 1.0f));
    meshShader_->set("uTime", time_);
    const bool shadowed = shadowsDrawn_ && list.light.shadows;
    meshShader_->set("uShadowStrength", shadowed ? list.light.shadowStrength : 0.0f);
    meshShader_->set("uLightViewProj", lightViewProj_);
    meshShader_->set("uShadowTexel", shadowSize_ > 0 ? 1.0f / float(shadowSize_) : 0.0f);
    meshShader_->set("uShadowMap", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_.get());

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
