/*
 * Turns a document that carries a "course" entry into full level content. A template holds the
 * course itself and a scene names the template that does, and either way the course becomes one
 * dumped text that serves as the key to the build. One build yields both the level and the
 * environment, kept behind a mutex so that the second document to load can take its half without
 * building again. The document's own types and objects are then set into the built ones, merged
 * for a template and inserted for a scene.
 */
#include "course/CourseContent.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "course/CourseBuilder.h"
#include "course/CourseReader.h"
#include "engine/base/Files.h"
#include "engine/content/ContentDocument.h"
#include "engine/formats/Json.h"

namespace course {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The last course built: its environment scene is loaded right after its template, and a level is the
// only one loaded at a time, so one is all that is worth keeping. Each document takes its part, once.
struct LastBuilt {
    // The key to both parts below: they belong to this text and to no other.
    std::string courseText;
    std::optional<json> environment, level;
    std::string templateText;  // the template file the scene named, and its course
    std::string templateCourse;
};

// Guards every field of last. It is not recursive, so a function holding it must not call another
// that locks it.
std::mutex lastMutex;
LastBuilt last;

// Hands over one half of the build for this course text, building first if need be. Loading a
// template builds both halves and takes the level; its scene then finds the environment waiting.
// Loading the template again finds the level gone, so both halves are built anew. The lock is held
// throughout, so a second caller waits for the build.
std::optional<json> takeBuilt(const std::string& courseText, bool environment, std::string& error) {
    std::lock_guard lock(lastMutex);
    auto part = [&]() -> std::optional<json>& { return environment ? last.environment : last.level; };
    if (last.courseText != courseText || !part()) {
        auto read = readCourse(courseText);
        if (const auto* refused = std::get_if<CourseError>(&read)) {
            error = refused->text();
            return std::nullopt;
        }
        // Reached only once the course has been read, so a refused course leaves the previous
        // build as it was.
        BuiltCourse built = buildCourse(std::get<Course>(read));
        last.courseText = courseText;
        last.environment = std::move(built.environment);
        last.level = std::move(built.level);
    }
    // Moving out of an optional leaves it holding an emptied value; the reset below is what marks
    // the part as taken.
    std::optional<json> taken = std::move(part());
    part().reset();
    return taken;
}

// The course of the template a scene names, read beside the scene (content/templates/NAME.json).
bool courseOfTemplate(const std::string& name, const fs::path& sceneFile, std::string& courseText, std::string& error) {
    // With only letters, digits, '_' and '-', the name cannot bring a folder or a dot into the
    // path made below.
    const bool plain = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) return error = "expected the name of a level template, got \"" + name + "\"", false;
    if (sceneFile.empty()) return error = "a scene made in code cannot name a template's course", false;
    // Two steps up from the scene: content/scenes/A.json naming "B" leads to
    // content/templates/B.json.
    const fs::path file = sceneFile.parent_path().parent_path() / "templates" / (name + ".json");
    engine::FileRead read = engine::readFileBounded(file, engine::kContentLimits.maxBytes, "level template");
    if (!read) return error = read.error, false;
    {
        std::lock_guard lock(lastMutex);
        // Before any template is remembered the kept text is empty, and without the first test an
        // empty file would match it.
        if (!last.templateText.empty() && last.templateText == read.bytes) {
            courseText = last.templateCourse;
            return true;
        }
    }
    std::string why;
    const auto tree = engine::parseJsonTree(read.bytes, &why, engine::kContentLimits);
    if (!tree) return error = "templates/" + name + ".json: " + why, false;
    const auto course = tree->is_object() ? tree->find("course") : tree->end();
    if (!tree->is_object() || course == tree->end() || !course->is_object())
        return error = "templates/" + name + ".json holds no course", false;
    // Dumped the same way as composeCourseContent does for a template, so both arrive at the same
    // key whatever the file's spacing.
    courseText = course->dump();
    std::lock_guard lock(lastMutex);
    last.templateText = std::move(read.bytes);
    last.templateCourse = courseText;
    return true;
}

// The first object of that name, or null. The pointer leads into the list, so it holds only until
// the list grows.
json* named(json& list, const json& name) {
    for (auto& o : list) {
        if (o.is_object() && o.contains("name") && o["name"] == name) return &o;
    }
    return nullptr;
}

// Fields are replaced one by one: built fields {a: 1, b: 2} under own fields {b: 3} become {a: 1,
// b: 3}. A component whose type the built object lacks is added whole.
void mergeComponents(json& into, const json& own) {
    for (const auto& c : own) {
        json* match = nullptr;
        for (auto& mine : into) {
            if (c.is_object() && mine.value("type", "") == c.value("type", "")) match = &mine;
        }
        if (!match) {
            into.push_back(c);
            continue;
        }
        for (const auto& [key, value] : c.items()) {
            if (key != "fields" || !value.is_object() || !match->contains("fields")) {
                (*match)[key] = value;
                continue;
            }
            for (const auto& [field, v] : value.items()) (*match)["fields"][field] = v;
        }
    }
}

// The file's object over the built one of the same name.
void mergeObject(json& into, const json& own) {
    // Only components and children are merged as lists. Another key, or one the built object
    // lacks, takes the file's value whole.
    for (const auto& [key, value] : own.items()) {
        if (key == "name") continue;
        if (!into.contains(key) || !value.is_array() || (key != "components" && key != "children")) {
            into[key] = value;
        } else if (key == "components") {
            mergeComponents(into[key], value);
        } else {
            for (const auto& child : value) {
                json* match = child.is_object() && child.contains("name") ? named(into[key], child["name"]) : nullptr;
                if (match)
                    mergeObject(*match, child);
                else
                    into[key].push_back(child);
            }
        }
    }
}

// The built types keep their order, and the file's follow, each one only if it is not listed yet.
json typesOf(const json& built, const json& own) {
    json types = built.value("types", json::array());
    for (const auto& t : own) {
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    }
    return types;
}

}  // namespace

bool composeCourseContent(json& document, const fs::path& file, std::string_view text, std::string& error) {
    // The course and the objects are moved out here and the objects put back only at the end, so
    // after a false return the document is incomplete and should be dropped.
    const json courseEntry = std::move(document["course"]);
    document.erase("course");
    const json own = document.contains("objects") ? std::move(document["objects"]) : json::array();
    if (!own.is_array()) return error = "\"objects\" should be a list", false;

    std::string courseText;
    const bool isScene = courseEntry.is_string();
    if (isScene) {
        if (!courseOfTemplate(courseEntry.get<std::string>(), file, courseText, error)) return false;
    } else if (courseEntry.is_object()) {
        courseText = courseEntry.dump();
        if (!file.empty()) {
            std::lock_guard lock(lastMutex);
            last.templateText.assign(text);
            last.templateCourse = courseText;
        }
    } else {
        return error = "expected a course or the name of the template that holds it", false;
    }
    auto built = takeBuilt(courseText, isScene, error);
    if (!built) return false;
    json types = typesOf(*built, document.value("types", json::array()));
    json& objects = (*built)["objects"];

    if (isScene) {
        // What stands beside the road comes right after it.
        auto road =
            std::find_if(objects.begin(), objects.end(), [](const json& o) { return o.value("name", "") == "Course"; });
        // With built objects [X, Course, Y] and own objects [P, Q] the result is [X, Course, P, Q,
        // Y]. Without a road they go to the end.
        objects.insert(road == objects.end() ? objects.end() : road + 1, own.begin(), own.end());
        document["types"] = std::move(types);
        document["objects"] = std::move(objects);
        return true;
    }
    json& level = objects[0];
    if (own.size() != 1 || !own[0].is_object() || own[0].value("name", "") != level.value("name", "")) {
        return error =
                   "a course's template holds its level object, named " + level.value("name", "") + " as its course is",
               false;
    }
    mergeObject(level, own[0]);
    document["types"] = std::move(types);
    document["objects"] = std::move(objects);
    return true;
}

void registerCourseContent() { engine::ContentDocument::registerComposer("course", &composeCourseContent); }

}  // namespace course
