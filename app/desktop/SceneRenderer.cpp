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

// Flat shading from the face normal each corner carries: the light a face gets from the sun and where its
// pattern lies are the same over the whole face, so they are worked out per corner (flat) instead of per
// pixel; a software renderer shades several hundred times as many pixels as it transforms corners.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 iModel0;
layout(location = 2) in vec4 iModel1;
layout(location = 3) in vec4 iModel2;
layout(location = 4) in vec4 iModel3;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iChecker;
layout(location = 7) in vec4 iPattern;
layout(location = 8) in vec3 aNormal;
uniform mat4 uViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform float uRepeat;  // tiles a baked layer covers
uniform float uFogDensity;
// A baked pattern or water: they lie on the world's planes.
#define PATTERNED (SURFACE == 1 || SURFACE == 2)
#if SURFACE == 2 && DETAIL
out vec3 vWorld;  // for the water's highlight
#endif
#if SURFACE == 3
// The renderer's own picture lies on the mesh's faces: the corner and the face's normal in the mesh's
// own space (corners are shared between faces, so the face is told by the flat normal, per pixel).
out vec3 vLocal;
flat out vec3 vLocalNormal;
#endif
// The fog's exponent from the view depth, over the reach of the fragment's curve: the depth is linear
// across a triangle, so it interpolates exactly.
out float vFog;
flat out vec4 vColor;
flat out vec3 vChecker;
flat out vec3 vDirect;  // the sun's share of the light on the face, before shadows
flat out vec3 vNormal;
#if PATTERNED
out vec2 vPlane;  // the pattern's coordinates in layer repeats
#endif
#if SHADOW_TAPS > 0
// Where the point falls in the shadow map: the light's projection is orthographic, so this is linear
// across a triangle and is worked out per corner rather than per pixel.
uniform mat4 uLightViewProj;
uniform float uShadowBias;  // five texels of the map, in its depth's units
out vec3 vLight;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
#if SURFACE == 2 && DETAIL
    vWorld = world.xyz;
#endif
    // The cofactor matrix takes normals right under any scale; turned toward the eye, so a face seen
    // from behind (a plane) is lit as its front.
    vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
    vec3 n = normalize(mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal);
    if (dot(n, uCameraPosition - world.xyz) < 0.0) n = -n;
    vNormal = n;
    vDirect = (1.0 - uAmbient) * max(dot(n, -uLightDirection), 0.0) * uLightColor;
#if SURFACE == 3
    vLocal = aPosition;
    vLocalNormal = aNormal;
#endif
#if PATTERNED
    // Patterns lie on the face's own plane: the axis the face looks along is left out, so a floor at
    // y = 0 does not flicker between two rows.
    vec3 a = abs(n);
    vec2 p = a.y >= a.x && a.y >= a.z ? world.xz : (a.x >= a.z ? world.zy : world.xy);
    vPlane = p / (iChecker.a * uRepeat) + iPattern.yz * 2.0 / uRepeat;
#endif
#if SHADOW_TAPS > 0
    vLight = (uLightViewProj * world).xyz * 0.5 + 0.5;
    // Steeper faces to the light take a larger bias against acne.
    vLight.z -= uShadowBias * (1.0 + 2.0 * (1.0 - abs(dot(n, uLightDirection))));
#endif
    vColor = iColor;
    vChecker = iChecker.rgb;
    gl_Position = uViewProj * world;
    vFog = gl_Position.w * uFogDensity / 3.6;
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

// Compiled once for each kind of surface, shadow lookup and detail (SURFACE, SHADOW_TAPS, DETAIL): a
// software renderer runs every branch of a shader on every pixel, so each pixel pays only for its own
// surface. SURFACE 1 reads the pattern's baked layer (one fetch), 2 is water: two ripple noises drifting
// apart, tilting the normal to catch the sun. Without DETAIL the water reads no texture (on a software
// renderer a filtered fetch costs a pixel more than the rest of its shading, and the water fills half the
// screen on some levels): it takes its layer's average look and no highlight.
constexpr const char* kMeshFragment = R"(
#define PATTERNED (SURFACE == 1 || SURFACE == 2)
#if SURFACE == 2 && DETAIL
in vec3 vWorld;
#endif
#if SURFACE == 3
in vec3 vLocal;
flat in vec3 vLocalNormal;
uniform sampler2D uPicture;  // rows top first: t = 0 is the picture's top
#endif
in float vFog;
flat in vec4 vColor;
flat in vec3 vChecker;
flat in vec3 vDirect;
flat in vec3 vNormal;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uHorizon;
uniform float uTime;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform sampler2D uSurface;  // the pattern's baked layer
// The layer's average weights of the colour and the second colour (for the water without DETAIL).
uniform vec2 uMean;
out vec4 fragColor;
#if PATTERNED
in vec2 vPlane;
#endif

#if SHADOW_TAPS > 0
in vec3 vLight;
// Share of the direct light that reaches the point; each hardware-compared tap is a 2x2 filter.
float sunlight() {
    vec3 p = vLight;
#if SHADOW_TAPS > 1
    float lit = texture(uShadowMap, p + vec3(-0.5, -0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(0.5, -0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(-0.5, 0.5, 0) * uShadowTexel);
    lit += texture(uShadowMap, p + vec3(0.5, 0.5, 0) * uShadowTexel);
    lit *= 0.25;
#else
    float lit = texture(uShadowMap, p);
#endif
    // Outside the map (or beyond its depth) is in the light.
    bool outside = any(lessThanEqual(p.xy, vec2(0.0))) || any(greaterThanEqual(p, vec3(1.0)));
    return outside ? 1.0 : 1.0 - uShadowStrength * (1.0 - lit);
}
#endif

void main() {
    vec3 albedo = vColor.rgb;
    vec3 direct = vDirect;
#if SURFACE == 2 && !DETAIL
    albedo = albedo * uMean.x + vChecker * uMean.y;
#elif SURFACE == 1
    vec2 t = texture(uSurface, vPlane).rg;
    albedo = mix(albedo, vChecker, t.r) * (t.g * 2.0);
#elif SURFACE == 2
    float w1 = texture(uSurface, vPlane + uTime * vec2(0.03, 0.0175)).r;
    float w2 = texture(uSurface, vPlane * 1.7 - uTime * vec2(0.0225, -0.0125)).g;
    albedo = mix(albedo, vChecker, smoothstep(0.3, 0.8, (w1 + w2) * 0.5));
    vec3 n = normalize(vNormal + vec3(w1 - 0.5, 0.0, w2 - 0.5) * 0.35);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    direct = (1.0 - uAmbient) * diffuse * uLightColor;
#elif SURFACE == 3
    // Each face shows the whole picture upright and unmirrored to one looking at it from outside; the
    // top and bottom faces have it with its top toward +z.
    vec3 a = abs(vLocalNormal);
    vec3 s = sign(vLocalNormal);
    vec2 uv = a.z >= a.x && a.z >= a.y ? vec2(0.5 - s.z * vLocal.x, 0.5 - vLocal.y)
            : a.x >= a.y               ? vec2(0.5 + s.x * vLocal.z, 0.5 - vLocal.y)
                                       : vec2(0.5 + vLocal.x, 0.5 - s.y * vLocal.z);
    vec4 picture = texture(uPicture, uv);
    albedo = mix(albedo, picture.rgb, picture.a);
#endif
#if SHADOW_TAPS > 0
    direct *= sunlight();
#endif
    vec3 lit = albedo * (uAmbient + direct);
#if SURFACE == 2 && DETAIL
    vec3 h = normalize(normalize(uCameraPosition - vWorld) - uLightDirection);
    // The 60th power by squaring (a pow is two polynomials a pixel).
    float s1 = max(dot(n, h), 0.0), s2 = s1 * s1, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    lit += 0.8 * (s16 * s16 * s16 * s8 * s4) * uLightColor * step(1e-4, diffuse);
#endif
    // 1 - (1 - x / 3.6)^3 stays within 0.05 of 1 - exp(-x) for three multiplies, where an exponential
    // is a polynomial a pixel.
    float clear = clamp(1.0 - vFog, 0.0, 1.0);
    fragColor = vec4(mix(lit, uHorizon, 1.0 - clear * clear * clear), vColor.a);
}
)";

// The sky is drawn over a grid of the screen: its gradient and the sun's wide glow change slowly across
// the view, so they are worked out per grid corner and the pixels only interpolate them (on a software
// renderer the sky's pixels cost far more than its corners). SKY 1 is the scene's Sky (with CLOUDS, a
// cloud layer whose noise is read per pixel); SKY 0 the plain gradient. The sun's disc and its tight halo
// are too sharp for the grid: drawn over the sky by kSunVertex/kSunFragment.
constexpr const char* kCloudCover = R"(
// Cover of the cloud layer 400 m up seen along `dir`, thinning toward the horizon where it would alias
// (and gone below it).
uniform float uCloudCover;
uniform vec2 uCloudOffset;  // metres the layer has drifted
uniform sampler2D uClouds;  // the clouds' noise
vec2 cloudUv(vec3 dir) { return (dir.xz / max(dir.y + 0.08, 0.02) * 400.0 + uCloudOffset) / 3600.0; }
float cloudFade(vec3 dir) { return smoothstep(0.0, 0.25, dir.y) * 0.9; }
float cloudCover(vec2 uv) { return smoothstep(1.0 - uCloudCover, 1.15 - uCloudCover * 0.6, texture(uClouds, uv).r); }
)";

constexpr int kSkyColumns = 16, kSkyRows = 9;

constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDirection;  // toward the sun
uniform vec3 uSunColor;
uniform vec3 uCloudColor;
out vec3 vColor;
#if CLOUDS
out vec2 vCloudUv;
out float vCloudFade;
out vec3 vCloudLit;
#endif
void main() {
    // Two triangles a cell, six corners each.
    int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
    const ivec2 grid = ivec2(SKY_COLUMNS, SKY_ROWS);
    vec2 at = vec2(cell % grid.x, cell / grid.x);
    at += vec2(corner == 1 || corner == 2 || corner == 4 ? 1.0 : 0.0, corner == 2 || corner >= 4 ? 1.0 : 0.0);
    vec2 p = at / vec2(grid) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    vec3 c = mix(uHorizon, uZenith, smoothstep(-0.05, 0.55, dir.y));
#if SKY
    float d = max(dot(dir, uSunDirection), 0.0);
    float d2 = d * d, d4 = d2 * d2;
    c += uSunColor * 0.35 * d4 * d4;
#if CLOUDS
    vCloudUv = cloudUv(dir);
    vCloudFade = cloudFade(dir);
    vCloudLit = uCloudColor * (0.8 + 0.2 * d);
#endif
#endif
    vColor = c;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 vColor;
#if CLOUDS
in vec2 vCloudUv;
in float vCloudFade;
in vec3 vCloudLit;
#endif
out vec4 fragColor;
void main() {
#if CLOUDS
    fragColor = vec4(mix(vColor, vCloudLit, cloudCover(vCloudUv) * vCloudFade), 1.0);
#else
    fragColor = vec4(vColor, 1.0);
#endif
}
)";

// A square about the sun, 15 degrees each way (where its halo has faded), at the far plane.
constexpr const char* kSunVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uSunDirection;
out vec3 vDir;
void main() {
    vec3 s = uSunDirection;
    vec3 right = normalize(cross(abs(s.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), s));
    vec3 up = cross(s, right);
    vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
    vDir = s + (corner.x * right + corner.y * up) * 0.268;
    gl_Position = uViewProj * vec4(vDir, 0.0);  // a direction: the camera's position drops out
    gl_Position.z = gl_Position.w;
}
)";

// The disc and the halo over the sky (premultiplied: one plus the sky times one minus alpha), behind the
// clouds.
constexpr const char* kSunFragment = R"(
in vec3 vDir;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uSunCos;  // cosine of the disc's half angle
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vDir);
    float d = max(dot(dir, uSunDirection), 0.0);
    // d^180 by squaring: a pow is two polynomials a pixel.
    float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8, d32 = d16 * d16, d128 = d32 * d32 * d32 * d32;
    vec3 halo = uSunColor * 0.6 * d128 * d32 * d16 * d4;
    float disc = smoothstep(uSunCos - 0.0004, uSunCos + 0.0004, d);
    float clear = 1.0;
#if CLOUDS
    clear = 1.0 - cloudCover(cloudUv(dir)) * cloudFade(dir);
#endif
    fragColor = vec4(clear * mix(halo, uSunColor * 1.2, disc), clear * disc);
}
)";

std::unique_ptr<ShaderProgram> skyProgram(const char* name, const std::string& defines) {
    const std::string grid =
        "#define SKY_COLUMNS " + std::to_string(kSkyColumns) + "\n#define SKY_ROWS " + std::to_string(kSkyRows) + "\n";
    return std::make_unique<ShaderProgram>(name, defines + grid + kCloudCover + kSkyVertex,
                                           defines + kCloudCover + kSkyFragment);
}

// A round sprite facing the camera, or with a streak a soft line from the particle back along its motion
// (the streak in view space), as wide as the particle.
constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iStreak;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
    vec4 view = uView * vec4(iPositionSize.xyz, 1.0);
    vec3 streak = mat3(uView) * iStreak.xyz;
    float radius = 0.5 * iPositionSize.w;
    float len = length(streak.xy);
    if (len > radius) {
        vec2 along = streak.xy / len;
        vec2 across = vec2(-along.y, along.x);
        view.xyz -= streak * 0.5;
        view.xy += corner.x * across * radius + corner.y * along * (0.5 * len + radius);
    } else {
        view.xy += corner * radius;
    }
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

// A corner and the normal of its face: corners are shared only within a face, so every corner of a
// triangle carries the triangle's own normal.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    bool operator==(const MeshVertex&) const = default;
};

struct IndexedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<GLuint> indices;
};

IndexedMesh indexMesh(const engine::MeshData& data) {
    IndexedMesh out;
    for (size_t t = 0; t + 2 < data.positions.size(); t += 3) {
        const Vec3 a = data.positions[t], b = data.positions[t + 1], c = data.positions[t + 2];
        const Vec3 cross = glm::cross(b - a, c - a);
        const Vec3 normal = glm::length(cross) > 0 ? glm::normalize(cross) : Vec3(0, 1, 0);
        for (const Vec3& p : {a, b, c}) {
            // The same face normal to the rounding of a float, so a quad's two halves share corners.
            const MeshVertex v{p, glm::round(normal * 4096.0f) / 4096.0f};
            auto it = std::find(out.vertices.begin(), out.vertices.end(), v);
            out.indices.push_back(GLuint(it - out.vertices.begin()));
            if (it == out.vertices.end()) out.vertices.push_back(v);
        }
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
        return Vec3(0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta),
                    0.5f * std::sin(theta) * std::sin(phi));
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
constexpr GLuint kNormalAttribute = 8;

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

// Which mesh program draws an instance: plain, a baked pattern or water.
int surfaceLayer(const MeshInstance& m) { return std::clamp(int(m.pattern.x + 0.5f), 0, kSurfaceLayers - 1); }

// The mesh program a baked layer is drawn with: 0 plain, 1 a pattern, 2 water.
int kindOfLayer(int layer) { return layer == 0 ? 0 : layer == int(engine::SurfacePattern::Water) ? 2 : 1; }

// How far the eye is from the nearest point of a unit primitive's box under `model`.
float nearestDistance(const Mat4& model, Vec3 eye) {
    const Vec3 local = glm::clamp(Vec3(glm::inverse(model) * Vec4(eye, 1.0f)), Vec3(-0.5f), Vec3(0.5f));
    return glm::length(Vec3(model * Vec4(local, 1.0f)) - eye);
}

}  // namespace

void SceneRenderer::sortNearToFar(std::vector<MeshInstance>& instances, Vec3 eye) {
    if (instances.size() < 2) return;
    keyed_.clear();
    for (size_t i = 0; i < instances.size(); ++i) keyed_.emplace_back(nearestDistance(instances[i].model, eye), i);
    std::sort(keyed_.begin(), keyed_.end());
    sorted_.clear();
    for (const auto& [distance, i] : keyed_) sorted_.push_back(instances[i]);
    instances.swap(sorted_);
}

SceneRenderer::SceneRenderer()
    : skyShader_(skyProgram("sky", "#define SKY 1\n#define CLOUDS 1\n")),
      clearSkyShader_(skyProgram("clear sky", "#define SKY 1\n#define CLOUDS 0\n")),
      plainSkyShader_(skyProgram("plain sky", "#define SKY 0\n#define CLOUDS 0\n")),
      sunShader_(std::make_unique<ShaderProgram>("sun", kSunVertex,
                                                 std::string("#define CLOUDS 0\n") + kCloudCover + kSunFragment)),
      cloudySunShader_(std::make_unique<ShaderProgram>("sun behind clouds", kSunVertex,
                                                       std::string("#define CLOUDS 1\n") + kCloudCover + kSunFragment)),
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
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(indexed.vertices.size() * sizeof(MeshVertex)), indexed.vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.get());  // kept by the vertex array
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexed.indices.size() * sizeof(GLuint)),
                     indexed.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(kNormalAttribute);
        glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        for (GLuint a = 1; a <= kInstanceAttributes; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(spriteVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, spriteInstances_.get());
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                              reinterpret_cast<const void*>(a * sizeof(Vec4)));
    }
    glBindVertexArray(0);
    bakeSurfaces();
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::bakeSurfaces() {
    // One plain 2D texture a layer, of the channels it uses (the clouds red, the patterns red and green):
    // the software renderer samples a 2D texture in about two thirds of the time of an array layer.
    const auto baked = takeBakedSurfaces();
    glActiveTexture(GL_TEXTURE1);
    for (int layer = 0; layer < kSurfaceLayers; ++layer) {
        surfaces_[size_t(layer)] = makeTexture();
        glBindTexture(GL_TEXTURE_2D, surfaces_[size_t(layer)].get());
        const BakedSurface& surface = baked[size_t(layer)];
        surfaceMeans_[size_t(layer)] = Vec2(surface.firstShare, surface.secondShare);
        // The mip levels made with the bake: the driver's own generation compiles shaders first, which on
        // the software renderer took longer than the rest of the start.
        for (size_t level = 0, side = kSurfaceSize; level < surface.levels.size(); ++level, side /= 2) {
            glTexImage2D(GL_TEXTURE_2D, GLint(level), layer == 0 ? GL_R8 : GL_RG8, GLsizei(side), GLsizei(side), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, surface.levels[level].data());
        }
        // The nearest mip level, filtered within it: half the texels of blending two levels, and the
        // noise hides the step between levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glActiveTexture(GL_TEXTURE0);
    coarseSampler_ = makeSampler();
    glSamplerParameteri(coarseSampler_.get(), GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(coarseSampler_.get(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(coarseSampler_.get(), GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(coarseSampler_.get(), GL_TEXTURE_WRAP_T, GL_REPEAT);
}

ShaderProgram& SceneRenderer::meshProgram(int surface, int taps, bool detail) {
    const int shadow = taps <= 0 ? 0 : taps == 1 ? 1 : 2;
    std::unique_ptr<ShaderProgram>& program = meshPrograms_[size_t((surface * 3 + shadow) * 2 + (detail ? 1 : 0))];
    if (!program) {
        constexpr int kTaps[] = {0, 1, 4};
        const std::string defines = "#define SURFACE " + std::to_string(surface) + "\n#define SHADOW_TAPS " +
                                    std::to_string(kTaps[shadow]) + "\n#define DETAIL " + (detail ? "1" : "0") + "\n";
        program = std::make_unique<ShaderProgram>("mesh", defines + kMeshVertex, defines + kMeshFragment);
    }
    return *program;
}

void SceneRenderer::useSurface(ShaderProgram& program, int layer) {
    program.use();
    program.set("uMean", surfaceMeans_[size_t(layer)]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, surfaces_[size_t(layer)].get());
    glActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::uploadPictures(const DrawList& list) {
    for (auto& [key, picture] : pictures_) picture.used = false;
    for (const SeparateInstance& s : list.separate) {
        const engine::Image* image = s.picture.get();
        if (!image) continue;
        Picture& picture = pictures_[image];
        picture.used = true;
        if (picture.texture && picture.image.lock() == s.picture) continue;
        picture.image = s.picture;
        picture.texture = makeTexture();
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, picture.texture.get());
        const bool whole = image->rgba.size() == size_t(image->width) * size_t(image->height) * 4;
        // A picture short of its pixels is drawn white rather than read past its end.
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, whole ? image->width : 1, whole ? image->height : 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, whole ? image->rgba.data() : kWhite);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glActiveTexture(GL_TEXTURE0);
    }
    std::erase_if(pictures_, [](const auto& entry) { return !entry.second.used; });
}

void SceneRenderer::upload(const DrawList& list) {
    uploadPictures(list);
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
    const bool clouds = sky.present && detail_;
    auto setCommon = [&](ShaderProgram& shader) {
        shader.use();
        shader.set("uSunDirection", -list.light.direction);
        shader.set("uSunColor", sky.sunColor);
        shader.set("uCloudCover", sky.cloudCover);
        shader.set("uCloudOffset", engine::Vec2(1.0f, 0.4f) * sky.cloudSpeed * time_);
        shader.set("uClouds", 1);
    };
    ShaderProgram& shader = !sky.present ? *plainSkyShader_ : clouds ? *skyShader_ : *clearSkyShader_;
    setCommon(shader);
    shader.set("uInverseViewProj", glm::inverse(viewProj));
    shader.set("uCameraPosition", camera.transform().position());
    shader.set("uZenith", zenith);
    shader.set("uHorizon", horizon);
    shader.set("uCloudColor", sky.cloudColor);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, surfaces_[0].get());
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao_.get());
    glDrawArrays(GL_TRIANGLES, 0, 6 * kSkyColumns * kSkyRows);
    if (sky.present) {
        ShaderProgram& sun = clouds ? *cloudySunShader_ : *sunShader_;
        setCommon(sun);
        sun.set("uViewProj", viewProj);
        sun.set("uSunCos", std::cos(0.5f * sky.sunSize * engine::math::kDeg2Rad));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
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
    const Vec3 centre = eye + ahead * (shadowReach_ * 0.6f);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 view = glm::lookAt(Vec3(0), dir, up);
    Vec4 c = view * Vec4(centre, 1.0f);
    const float texel = 2 * shadowReach_ / float(shadowSize_);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const Mat4 projection = glm::ortho(c.x - shadowReach_, c.x + shadowReach_, c.y - shadowReach_, c.y + shadowReach_,
                                       -c.z - kShadowDepth, -c.z + kShadowDepth);
    lightViewProj_ = projection * view;

    // What stands in the light's box and casts: the ground and lakes say they do not.
    lightPlanes_ = frustumPlanes(lightViewProj_);
    const std::array<Vec4, 6>& planes = lightPlanes_;
    for (auto& b : casters_) b.clear();
    float scale = 0;
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        for (const MeshInstance& m : list.opaque[k]) {
            if (m.pattern.w < 0.5f && inView(planes, m.model, scale)) casters_[k].push_back(m);
        }
    }
    for (const SeparateInstance& sep : list.separate) {
        const auto k = static_cast<size_t>(sep.kind);
        const MeshInstance& m = sep.instance;
        if (m.color.a >= 0.999f && m.pattern.w < 0.5f && inView(planes, m.model, scale)) casters_[k].push_back(m);
    }
    visible_.clear();
    std::array<size_t, kPrimitiveKinds> first{};
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        first[k] = visible_.size();
        visible_.insert(visible_.end(), casters_[k].begin(), casters_[k].end());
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
        const auto count = casters_[k].size();
        if (count == 0) continue;
        pointInstances(meshes_[k], shadowInstances_.get(), first[k]);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[k].indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
        ++draws;
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowsDrawn_ = true;
    return draws;
}

void SceneRenderer::setViewUniforms(ShaderProgram& program, const ViewUniforms& u) {
    program.use();
    program.set("uViewProj", u.viewProj);
    program.set("uCameraPosition", u.eye);
    program.set("uLightDirection", u.lightDirection);
    program.set("uLightColor", u.lightColor);
    program.set("uAmbient", u.ambient);
    program.set("uHorizon", u.horizon);
    program.set("uFogDensity", u.fogDensity);
    program.set("uTime", time_);
    program.set("uShadowStrength", u.shadowStrength);
    program.set("uLightViewProj", lightViewProj_);
    program.set("uShadowTexel", shadowSize_ > 0 ? 1.0f / float(shadowSize_) : 0.0f);
    // The bias follows the texel's size on the ground, whatever the map's reach and size.
    program.set("uShadowBias",
                shadowSize_ > 0 ? 5.0f * (2 * shadowReach_ / float(shadowSize_)) / (2 * kShadowDepth) : 0.0f);
    program.set("uShadowMap", 0);
    program.set("uSurface", 1);
    program.set("uPicture", 2);
    program.set("uRepeat", float(kTilesPerRepeat));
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

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // +z forward and left-handed: outward faces wind clockwise on screen

    ViewUniforms u;
    u.viewProj = viewProj;
    u.eye = eye;
    u.lightDirection = list.light.direction;
    u.lightColor = list.light.color * list.light.intensity;
    u.ambient = std::clamp(list.light.ambient, 0.0f, 1.0f);
    u.horizon = horizon;
    u.fogDensity = (list.sky.present ? list.sky.fogDensity : 1.2f) / std::max(camera.farClipPlane, 1.0f);
    const bool shadowed = shadowsDrawn_ && list.light.shadows;
    u.shadowStrength = shadowed ? list.light.shadowStrength : 0.0f;
    const int taps = shadowed ? shadowTaps_ : 0;
    // By kind of surface, without and with the shadow lookup.
    std::array<std::array<ShaderProgram*, 2>, kSurfaceKinds> programs{};
    for (int kind = 0; kind < kSurfaceKinds; ++kind) {
        // A view without pictures neither compiles nor sets up their program.
        if (kind == kPictureSurface && pictures_.empty()) continue;
        for (int lookup = 0; lookup < 2; ++lookup) {
            programs[kind][lookup] = &meshProgram(kind, lookup ? taps : 0, detail_);
            setViewUniforms(*programs[kind][lookup], u);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowDepth_.get());

    const std::array<Vec4, 6> planes = frustumPlanes(viewProj);
    const float focalPixels = size.y * 0.5f / std::tan(camera.fieldOfView * engine::math::kDeg2Rad * 0.5f);
    for (auto& slot : buckets_) {
        for (auto& b : slot) b.clear();
    }
    for (int k = 0; k < kPrimitiveKinds; ++k) {
        const bool round = k == int(engine::PrimitiveMesh::Sphere) || k == int(engine::PrimitiveMesh::Cylinder);
        for (const MeshInstance& m : list.opaque[k]) {
            float scale = 0;
            if (!inView(planes, m.model, scale)) continue;
            int slot = k;
            if (round && 0.5f * scale * focalPixels < kFarPixels * glm::length(Vec3(m.model[3]) - eye)) {
                slot = k == int(engine::PrimitiveMesh::Sphere) ? kFarSphere : kFarCylinder;
            }
            // Wholly outside the light's box, a mesh is in the light all over: no lookup.
            const bool lookup = shadowed && inView(lightPlanes_, m.model, scale);
            buckets_[slot][surfaceLayer(m) * 2 + (lookup ? 1 : 0)].push_back(m);
        }
    }
    // Near to far by the distance to each mesh's nearest point, so the depth test rejects what is hidden
    // before it is shaded (a lake bed under the water, the ground behind the road).
    visible_.clear();
    for (int k = 0; k < kSlots; ++k) {
        for (size_t b = 0; b < kBuckets; ++b) {
            sortNearToFar(buckets_[k][b], eye);
            firstOpaque_[k][b] = visible_.size();
            visible_.insert(visible_.end(), buckets_[k][b].begin(), buckets_[k][b].end());
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, opaqueInstances_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(visible_.size() * sizeof(MeshInstance)), visible_.data(), GL_STREAM_DRAW);

    // By baked layer (its program with it), then by mesh. What stands on the ground is drawn first and the
    // ground and the water last, as they lie under everything else: the depth test then rejects most of
    // their hidden pixels before they are shaded.
    using P = engine::SurfacePattern;
    static constexpr std::array<P, kSurfaceLayers> kLayerOrder = {P::Stripes, P::Checker, P::Plain, P::Asphalt,
                                                                  P::Sand,    P::Grass,   P::Water};
    glBindSampler(1, coarsePatterns_ ? coarseSampler_.get() : 0);
    for (size_t b = 0; b < kBuckets; ++b) {
        const int layer = static_cast<int>(kLayerOrder[b / 2]);
        const int lookup = 1 - int(b % 2);
        const size_t bucket = size_t(layer * 2 + lookup);
        bool used = false;
        for (int k = 0; k < kSlots; ++k) {
            const auto count = buckets_[k][bucket].size();
            if (count == 0) continue;
            if (!used) useSurface(*programs[kindOfLayer(layer)][lookup], layer);
            used = true;
            const Mesh& mesh = meshes_[k];
            // A flat plane is seen from both sides.
            if (k == static_cast<int>(engine::PrimitiveMesh::Plane)) glDisable(GL_CULL_FACE);
            if (instancing_) {
                pointInstances(mesh, opaqueInstances_.get(), firstOpaque_[k][bucket]);
                glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
                ++stats.drawCalls;
            } else {
                for (size_t i = 0; i < count; ++i) {
                    pointInstances(mesh, opaqueInstances_.get(), firstOpaque_[k][bucket] + i);
                    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
                    ++stats.drawCalls;
                }
            }
            if (k == static_cast<int>(engine::PrimitiveMesh::Plane)) glEnable(GL_CULL_FACE);
            stats.meshes += int(count);
        }
    }

    glBindSampler(1, 0);

    if (withSky) {
        // After the opaque meshes, so only the sky that shows is painted: at the far plane, where the
        // depth buffer is still clear.
        drawSky(list, camera, viewProj, zenith, horizon);
        ++stats.drawCalls;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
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
            if (s.picture) {
                programs[kPictureSurface][1]->use();
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, pictures_.at(s.picture.get()).texture.get());
                glActiveTexture(GL_TEXTURE0);
            } else {
                const int layer = surfaceLayer(s.instance);
                useSurface(*programs[kindOfLayer(layer)][1], layer);
            }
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
