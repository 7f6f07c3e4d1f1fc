#pragma once
// What the editor keeps while its scene is closed for a test drive: the course being edited, its selection
// and history, the file it came from, and the program's way of driving it (set by the front-end that can).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "course/CourseEditor.h"

namespace course {

struct EditorSession {
    // The editing of this process; made on the first visit to the editor.
    static EditorSession& current();

    std::unique_ptr<CourseEditor> editor;
    std::string status;  // the editor's last word to the player ("SAVED courses/A.course")

    // Drives the course from a piece (0: the start). The editor scene is closed meanwhile and opened again
    // when the drive ends; a drive from the start to the finish gives the author's run. Empty when this
    // program cannot drive (no gameplay linked): the editor then says so.
    std::function<void(const Course&, int fromPiece)> testDrive;

    // The folder of course files: courses/ in the player's data folder.
    [[nodiscard]] static std::filesystem::path folder();
};

// The editor scene's name; the scene is made in code (course/EditorScene.h).
inline constexpr const char* kEditorScene = "Editor";

}  // namespace course
