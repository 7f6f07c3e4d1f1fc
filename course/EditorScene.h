#pragma once
// The editor's scene, made in code: its camera and light, the screen behaviour, and its canvas (the bar of
// pieces, the edit and view buttons, the status line).

#include <string>

namespace course {

// How many course files OPEN's list shows (the newest).
inline constexpr int kOpenListSlots = 10;

[[nodiscard]] std::string editorSceneDocument();
// Opens the editor (from the menu's "EDITOR" button, or back from a test drive): provides its scene and
// loads it at the end of the frame.
void openEditor();

}  // namespace course
