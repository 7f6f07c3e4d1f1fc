#pragma once
// Lays a course's pieces one after another and makes the two documents the game loads for a level: the
// environment scene (the ground or the lake, the road, ramps and pillars, the crash volumes, the finish)
// and the level template (the start, the route for the autopilot, the checkpoints, and what the vehicle
// picks up or sets off on the way). Both in the content layout of docs/content.md, so the engine loads
// them the usual way.
//
// Frame: the level root stands at the origin; heading 0 is +z, 90 is +x; every road top is at the
// walker's height.

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "course/Course.h"

namespace course {

struct BuiltCourse {
    std::string levelName;        // the template's name ("LevelN" for a built-in level)
    std::string environmentName;  // the environment scene's name
    nlohmann::json environment;
    nlohmann::json level;
    std::vector<Point> route;           // the autopilot's points
    std::vector<size_t> pieceRouteEnd;  // per piece: the route's size once it is laid
    std::vector<Point> pieceEnd;        // per piece: where the road has reached (x, height, z)
    std::vector<double> pieceYaw;       // per piece: the heading there
    [[nodiscard]] double routeLength() const;
};

// The course must have been read (course/CourseReader.h) or made piece by piece within the same rules.
[[nodiscard]] BuiltCourse buildCourse(const Course& course);

}  // namespace course
