// The builder lays the twenty built-in levels as the Python course walker lays them: its piece lists are
// read off the walker by tools/contentgen/course_pieces.py, and what the builder makes is compared with
// what the walker laid and with the content files it wrote.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "course/CourseBuilder.h"
#include "course/CourseReader.h"

namespace {

using nlohmann::json;

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

const json& walkerLevels() {
    static const json levels = [] {
        const std::string tools = std::string(STUNTS_SOURCE_DIR) + "/tools/contentgen";
        const std::string out = run("cd '" + tools + "' && '" STUNTS_PYTHON "' course_pieces.py");
        return json::parse(out, nullptr, false);
    }();
    return levels;
}

json load(const std::string& relative) {
    std::ifstream in(std::string(STUNTS_SOURCE_DIR) + "/content/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

const json* child(const json& objects, const std::string& name) {
    for (const auto& o : objects) {
        if (o.value("name", "") == name) return &o;
    }
    return nullptr;
}

TEST(BuiltInCourses, BuilderLaysWhatTheWalkerLaid) {
    const json& levels = walkerLevels();
    ASSERT_TRUE(levels.is_array()) << "course_pieces.py gave no list";
    ASSERT_EQ(levels.size(), 20u);
    for (const auto& level : levels) {
        const std::string file = level["course"].dump();
        auto read = course::readCourse(file);
        ASSERT_TRUE(std::holds_alternative<course::Course>(read))
            << file.substr(0, 80) << ": " << std::get<course::CourseError>(read).text();
        const auto& c = std::get<course::Course>(read);
        SCOPED_TRACE(c.name);
        const course::BuiltCourse built = course::buildCourse(c);

        // The same road pieces, in the same order, in the same places.
        const json* road = child(built.environment["objects"], "Course");
        ASSERT_NE(road, nullptr);
        const json& laid = level["laid"];
        ASSERT_EQ((*road)["children"].size(), laid.size());
        for (size_t i = 0; i < laid.size(); ++i) {
            const json& piece = (*road)["children"][i];
            ASSERT_EQ(piece["name"], laid[i][0]) << "piece " << i;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(piece["position"][k].get<double>(), laid[i][k + 1].get<double>(), 1e-3)
                    << piece["name"] << " axis " << k;
            }
        }
        EXPECT_EQ(built.route.size(), level["route_points"].get<size_t>());
        const double walked = level["route_length"].get<double>();
        EXPECT_NEAR(built.routeLength(), walked, walked * 0.01);

        // And the documents the walker wrote: the road, the finish, the route, the gates and the run's
        // content come out the same (the props along the road are the generator's alone).
        const json env = load("scenes/Env" + std::to_string(c.level) + ".json");
        for (const char* name : {"Course", "Finish", "Ground", "Lake", "LakeBed", "CrashZones", "Sun", "Scenery"}) {
            const json* ours = child(built.environment["objects"], name);
            const json* theirs = child(env["objects"], name);
            ASSERT_EQ(ours == nullptr, theirs == nullptr) << name;
            if (ours) {
                EXPECT_TRUE(*ours == *theirs) << name << ": " << json::diff(*theirs, *ours).dump().substr(0, 600);
            }
        }
        const json level_template = load("templates/Level" + std::to_string(c.level) + ".json");
        const json& theirRoot = level_template["objects"][0];
        const json& ourRoot = built.level["objects"][0];
        for (const char* name : {"Start", "CheckPoints", "Markers", "Course", "Tutorial"}) {
            const json* ours = child(ourRoot["children"], name);
            json theirCopy;
            const json* theirs = child(theirRoot["children"], name);
            if (theirs && std::string(name) == "Course") {
                // The start area beside the first straight (a marshal, a gate, footballs) is the generator's.
                theirCopy = *theirs;
                auto& items = theirCopy["children"];
                items.erase(std::remove_if(items.begin(), items.end(),
                                           [](const json& o) { return o.value("name", "") == "StartArea"; }),
                            items.end());
                theirs = &theirCopy;
            }
            ASSERT_EQ(ours == nullptr, theirs == nullptr) << name;
            if (ours) {
                EXPECT_TRUE(*ours == *theirs) << name << ": " << json::diff(*theirs, *ours).dump().substr(0, 600);
            }
        }
        EXPECT_TRUE(ourRoot["components"][2] == theirRoot["components"][2]) << "the route";
    }
}

}  // namespace
