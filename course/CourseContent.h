#pragma once
// The built-in levels are courses: a level template's "course" holds its pieces, and its environment
// scene's "course" names that template. When either file is loaded the builder lays the course and the
// file's own objects are set into what it made: the template's level object is merged into the built one
// (components by type, their fields over the built ones; children by name; the rest after), and the
// scene's objects (what stands beside the road) follow the road. The same builder makes the editor's and
// the players' courses.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace course {

// Registers the composer for "course" with the engine's content loader; once per process.
void registerCourseContent();

// What the composer does to a document read from `file` (content/templates/NAME.json or
// content/scenes/NAME.json); false with `error` naming the piece and field, or what is missing.
// `text` is the file's text: a template's is kept with its course, so the scene that names it need not
// parse it again.
[[nodiscard]] bool composeCourseContent(nlohmann::json& document, const std::filesystem::path& file,
                                        std::string_view text, std::string& error);

}  // namespace course
