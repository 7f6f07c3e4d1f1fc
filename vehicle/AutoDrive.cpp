/*
 * Registers the route's points by name and turns one into world space; a bad index throws.
 */
#include "vehicle/AutoDrive.h"

#include "engine/object/Transform.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void AutoDrive::reflect(engine::TypeBuilder<AutoDrive>& b) { b.field("Points", &AutoDrive::Points); }

engine::Vec3 AutoDrive::worldPoint(size_t i) const { return transform().transformPoint(Points.at(i)); }

}  // namespace game
