#pragma once
// What the editor keeps while its scene is closed for a test drive: the course being edited, its selection
// and history, the file it came from, and the program's way of driving it (set by the front-end that can).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "course/CourseEditor.h"

namespace course {

// Sharing courses through a records server, from a program that has one (app/desktop/EditorSharing.h):
// SHARE uploads a validated course with its author's run, BROWSE lists the ones others shared, a pick
// downloads one into the folder. Each call returns the line to show now; the rest arrives through poll().
class CourseSharing {
public:
    struct News {
        std::optional<std::string> status;
        std::optional<std::vector<std::string>> listing;  // a label per shared course, as listed
        std::optional<std::filesystem::path> downloaded;  // a course file now in the folder, to open
    };
    virtual ~CourseSharing() = default;
    virtual std::string share(const Course& course) = 0;
    virtual std::string browse(bool mostDriven) = 0;
    virtual std::string fetch(int listed) = 0;  // one of the last listing, by place
    virtual News poll() = 0;
};

struct EditorSession {
    // The editing of this process; made on the first visit to the editor.
    static EditorSession& current();

    std::unique_ptr<CourseEditor> editor;
    std::string status;  // the editor's last word to the player ("SAVED courses/A.course")

    // Drives the course from a piece (0: the start). The editor scene is closed meanwhile and opened again
    // when the drive ends; a drive from the start to the finish gives the author's run. Empty when this
    // program cannot drive (no gameplay linked): the editor then says so.
    std::function<void(const Course&, int fromPiece)> testDrive;
    // Empty in a program without a records client: SHARE and BROWSE then say so.
    CourseSharing* sharing = nullptr;

    // The folder of course files: courses/ in the player's data folder.
    [[nodiscard]] static std::filesystem::path folder();
};

// The editor scene's name; the scene is made in code (course/EditorScene.h).
inline constexpr const char* kEditorScene = "Editor";

}  // namespace course
