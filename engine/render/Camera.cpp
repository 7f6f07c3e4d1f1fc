/*
 * Picks the camera to view through and converts between world space and screen pixels. Both
 * matrices are computed from the transform and the public fields at each call, so nothing cached
 * can go stale. screenPointToRay undoes the projection with its own trigonometry, so a change to
 * the projection must be made there too.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"

namespace engine {

void Camera::reflect(TypeBuilder<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("backgroundColor", &Camera::backgroundColor);
}

namespace {
// Searches depth-first, parent before children. An inactive object rules out its whole subtree,
// but a disabled or untagged camera is only passed over and its children are still searched.
Camera* findCamera(Transform& t, bool wantMain) {
    GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return nullptr;
    if (auto* c = o.getComponent<Camera>(); c && c->enabled() && (!wantMain || o.compareTag("MainCamera"))) return c;
    for (int i = 0; i < t.childCount(); ++i) {
        if (Camera* c = findCamera(t.child(i), wantMain)) return c;
    }
    return nullptr;
}
}  // namespace

Camera* Camera::main() {
    for (bool wantMain : {true, false}) {
        for (Scene* s : Engine::current().scenes().allScenes()) {
            for (const auto& root : s->roots()) {
                if (Camera* c = findCamera(root->transform(), wantMain)) return c;
            }
        }
    }
    return nullptr;
}

Mat4 Camera::viewMatrix() const {
    // Camera space keeps the engine's axes: +x right, +y up, +z forward.
    return glm::inverse(glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation()));
}

Mat4 Camera::projectionMatrix(float aspect) const {
    // Left-handed (+z forward) perspective, clip z in -1..1.
    return glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, aspect, nearClipPlane, farClipPlane);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screen) const {
    Vec4 view = viewMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix(screen.x / screen.y) * view;
    // clip.w equals the depth along the forward axis, so points level with the camera stop here
    // before the division. Points behind it continue and come back with a negative z.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, view.z};
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y, view.z};
}

Ray Camera::screenPointToRay(Vec2 p, Vec2 screen) const {
    float aspect = screen.x / screen.y;
    float tanHalf = std::tan(fieldOfView * math::kDeg2Rad * 0.5f);
    // At 60 degrees on a 1600x900 screen, the right edge gives 1 * 0.577 * 1.78 = 1.03 and the
    // centre gives 0.
    float x = (p.x / screen.x * 2.0f - 1.0f) * tanHalf * aspect;
    float y = (p.y / screen.y * 2.0f - 1.0f) * tanHalf;
    Vec3 dirCS = glm::normalize(Vec3(x, y, 1.0f));
    return {transform().position(), glm::normalize(transform().rotation() * dirCS)};
}

}  // namespace engine
