// The builder lays the twenty built-in levels as the Python course walker lays them: its piece lists are
// read off the walker by tools/contentgen/course_pieces.py, and what the builder makes, and the level files
// as the game loads them (their courses laid from their pieces), are compared with what the walker made.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "course/CourseBuilder.h"
#include "course/CourseContent.h"
#include "course/CourseReader.h"
#include "engine/content/ContentDocument.h"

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
    course::registerCourseContent();
    const std::filesystem::path content = std::string(STUNTS_SOURCE_DIR) + "/content";
    for (const auto& level : levels) {
        const std::string file = level["course"].dump();
        auto read = course::readCourse(file);
        ASSERT_TRUE(std::holds_alternative<course::Course>(read))
            << file.substr(0, 80) << ": " << std::get<course::CourseError>(read).text();
        const auto& c = std::get<course::Course>(read);
        SCOPED_TRACE(c.name);
        const course::BuiltCourse built = course::buildCourse(c);

        // The same road pieces, in the same order, in the same places, and the same route.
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

        // The level as the game loads it, its course laid from the pieces in its template, is the whole of
        // what the walker made, object for object.
        const std::string index = std::to_string(c.level);
        for (const auto& [relative, walker] : {std::pair{"templates/Level" + index + ".json", level["template"]},
                                               std::pair{"scenes/Env" + index + ".json", level["environment"]}}) {
            std::string error;
            const auto loaded = engine::ContentDocument::read(content / relative, relative, error);
            ASSERT_TRUE(loaded) << error;
            EXPECT_TRUE(loaded->objects() == walker["objects"])
                << relative << ": " << json::diff(walker["objects"], loaded->objects()).dump().substr(0, 600);
            std::set<std::string> types(loaded->types().begin(), loaded->types().end());
            EXPECT_EQ(types, walker["types"].get<std::set<std::string>>()) << relative;
        }
    }
}

// A level file whose course cannot be laid is refused at load with the piece and field at fault.
TEST(BuiltInCourses, ABrokenCourseInALevelFileIsRefusedNamingThePiece) {
    course::registerCourseContent();
    const std::string level = R"({"types": [], "course": {"version": 1, "name": "Level1", "level": 1, "pieces": [
        {"type": "start"}, {"type": "jump", "length": 8, "rise": 1.6, "gap": 20}, {"type": "finish", "length": 50}]},
        "objects": [{"name": "Level1"}]})";
    std::string error;
    EXPECT_FALSE(engine::ContentDocument::parse(level, "templates/Level1.json", error));
    EXPECT_NE(error.find("templates/Level1.json: \"course\": piece 1 (jump), field \"gap\""), std::string::npos)
        << error;

    const std::string misnamed = R"({"types": [], "course": {"version": 1, "name": "Level1", "level": 1, "pieces": [
        {"type": "start"}, {"type": "finish", "length": 50}]}, "objects": [{"name": "Level2"}]})";
    EXPECT_FALSE(engine::ContentDocument::parse(misnamed, "templates/Level1.json", error));
    EXPECT_NE(error.find("named Level1"), std::string::npos) << error;

    const std::string scene = R"({"types": [], "course": "../secret", "objects": []})";
    EXPECT_FALSE(engine::ContentDocument::parse(scene, "scenes/Env1.json", error, "/nowhere/scenes/Env1.json"));
    EXPECT_NE(error.find("expected the name of a level template"), std::string::npos) << error;
}

}  // namespace
