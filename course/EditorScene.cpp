/*
 * Builds the whole editor scene as one JSON text and hands it to the scene manager under
 * kEditorScene. Small helpers make the JSON for rects, labels and buttons; editorSceneDocument
 * lays them out on a canvas and adds the camera, light, preview root, marker and the "Editor"
 * object. Behaviour is tied in by strings alone: a button names an operation of the
 * CourseEditorScreen component, and that component looks up objects here by name. Renaming an
 * object or an operation therefore has to be done in EditorScreen.cpp as well.
 */
#include "course/EditorScene.h"

#include <nlohmann/json.hpp>

#include "course/CourseEditor.h"
#include "course/EditorSession.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"

namespace course {

namespace {

using nlohmann::json;

// The same point goes into both anchors, which pins the rect to one spot of its parent, with `at`
// as the offset from it and `size` given outright.
json rect(json anchor, json at, json size) {
    return {{"type", "RectTransform"},
            {"fields", {{"anchorMin", anchor}, {"anchorMax", anchor}, {"anchoredPosition", at}, {"sizeDelta", size}}}};
}

// Not a raycast target, so a caption lying over its button does not take the click meant for the
// button.
json label(const std::string& name, const std::string& text, json anchor, json at, json size, int font,
           const char* colour = "#ffffff") {
    return {
        {"name", name},
        {"components",
         {rect(anchor, at, size),
          {{"type", "Text"},
           {"fields",
            {{"text", text}, {"fontSize", font}, {"alignment", 4}, {"color", colour}, {"raycastTarget", false}}}}}}};
}

// The call goes to the object "Editor" of this same scene, and `op` has to be a name bound in
// EditorScreen::reflect. The caption becomes a child called "Label", the name the screen searches
// for when it rewrites a list row.
json button(const std::string& name, const std::string& caption, json anchor, json at, json size, const char* op,
            json arg = nullptr, const char* colour = "#2d6cdf") {
    json call = {{"target", "Editor"}, {"component", "CourseEditorScreen"}, {"operation", op}};
    // Only a null argument is left out. Index 0 is a number and not null, so the first piece or
    // row still sends its 0.
    if (!arg.is_null()) call["arg"] = arg;
    return {{"name", name},
            {"components",
             {rect(anchor, at, size),
              {{"type", "Image"}, {"fields", {{"color", colour}}}},
              {{"type", "Button"}, {"fields", {{"onClick", json::array({call})}}}}}},
            {"children", {label("Label", caption, {0.5, 0.5}, {0, 0}, size, 16)}}};
}

}  // namespace

std::string editorSceneDocument() {
    json canvasChildren = json::array();
    const auto& entries = palette();
    // The bar: two rows of pieces along the bottom.
    for (size_t k = 0; k < entries.size(); ++k) {
        // Nine to a row, the second row 50 lower. Entry 12 gives row 1, column 3, so x = 78 + 423
        // = 501 and y = 82 - 50 = 32. A 19th entry would start a third row at y = -18, below the
        // anchor at the bottom edge.
        const int row = static_cast<int>(k / 9), column = static_cast<int>(k % 9);
        canvasChildren.push_back(button("Piece" + std::to_string(k), entries[k].label, {0, 0},
                                        {78 + 141 * column, 82 - 50 * row}, {134, 44}, "Place", static_cast<int>(k),
                                        "#2e9d4a"));
    }
    // Caption first, operation second. The operation also makes the object's name, as in
    // "ToolRotate", so each may appear only once.
    const std::pair<const char*, const char*> tools[] = {{"ROTATE", "Rotate"},
                                                         {"DELETE", "Delete"},
                                                         {"UNDO", "Undo"},
                                                         {"REDO", "Redo"},
                                                         {"VIEW", "ToggleView"},
                                                         {"DRIVE", "DriveFromStart"},
                                                         {"DRIVE HERE", "DriveFromSelection"},
                                                         {"SAVE", "Save"},
                                                         {"OPEN", "Open"},
                                                         {"SHARE", "Share"},
                                                         {"BROWSE", "Browse"},
                                                         {"MENU", "Menu"}};
    for (size_t k = 0; k < std::size(tools); ++k) {
        // Colours go by position in the table: 5 and 6 are the two drive buttons, 9 and 10 are
        // SHARE and BROWSE. Inserting or moving a tool means changing these ranges too.
        const bool drive = k >= 5 && k <= 6, online = k >= 9 && k <= 10;
        canvasChildren.push_back(button(std::string("Tool") + tools[k].second, tools[k].first, {0, 1},
                                        {56 + 106 * static_cast<int>(k), -30}, {102, 44}, tools[k].second, nullptr,
                                        drive    ? "#e67e22"
                                        : online ? "#16a085"
                                                 : "#2d6cdf"));
    }
    canvasChildren.push_back(label("Status", "", {0.5, 1}, {0, -78}, {1240, 34}, 20, "#ffd23f"));
    canvasChildren.push_back(label("Piece", "", {0.5, 1}, {0, -108}, {1240, 30}, 18));
    // OPEN's list of the course files, newest first: filled in when it opens; drawn over everything else.
    json slots = json::array(
        {label("Title", "OPEN A COURSE (courses/ in the data folder)", {0.5, 1}, {0, -30}, {560, 40}, 20, "#ffd23f")});
    // A fixed set of rows with empty captions; the screen finds them as "File0", "File1" and so
    // on, fills them and hides the spare ones. The number k is also what OpenFile receives as its
    // slot.
    for (int k = 0; k < kOpenListSlots; ++k) {
        slots.push_back(
            button("File" + std::to_string(k), "", {0.5, 1}, {0, -80 - 46 * k}, {520, 40}, "OpenFile", k, "#2d6cdf"));
    }
    slots.push_back(button("Close", "CLOSE", {0.5, 0}, {0, 36}, {200, 44}, "CloseList", nullptr, "#8e44ad"));
    // Starts inactive, since an active list makes the screen ignore its editing keys. The height
    // follows the rows: 80 above the first, 46 for each slot and 70 for CLOSE, which is 610 with
    // ten slots.
    canvasChildren.push_back({{"name", "OpenList"},
                              {"active", false},
                              {"components",
                               {rect({0.5, 0.5}, {0, -40}, {600, 80 + 46 * kOpenListSlots + 70}),
                                {{"type", "Image"}, {"fields", {{"color", "#101820e8"}}}}}},
                              {"children", slots}});
    // BROWSE's list of the courses others shared, newest or most driven first: filled in as the listing arrives.
    json shared = json::array(
        {label("Title", "SHARED COURSES (a click downloads one)", {0.5, 1}, {0, -30}, {600, 40}, 20, "#ffd23f"),
         button("Order", "NEWEST / MOST DRIVEN", {0.5, 1}, {0, -76}, {300, 36}, "BrowseOrder", nullptr, "#16a085")});
    // The rows begin 46 lower than in the other list, at -126 instead of -80, to make room for the
    // order button. The panel's height starts from the same 126, so the two have to change
    // together.
    for (int k = 0; k < kOpenListSlots; ++k) {
        shared.push_back(button("Course" + std::to_string(k), "", {0.5, 1}, {0, -126 - 46 * k}, {560, 40},
                                "FetchShared", k, "#2d6cdf"));
    }
    shared.push_back(button("Close", "CLOSE", {0.5, 0}, {0, 36}, {200, 44}, "CloseList", nullptr, "#8e44ad"));
    canvasChildren.push_back({{"name", "SharedList"},
                              {"active", false},
                              {"components",
                               {rect({0.5, 0.5}, {0, -40}, {640, 126 + 46 * kOpenListSlots + 70}),
                                {{"type", "Image"}, {"fields", {{"color", "#101820e8"}}}}}},
                              {"children", shared}});
    json objects = json::array({
        {{"name", "EditorCamera"},
         {"tag", "MainCamera"},
         {"position", {0, 80, -20}},
         {"rotation", {90, 0, 0}},
         {"components", {{{"type", "Camera"}, {"fields", {{"fieldOfView", 55}, {"farClipPlane", 3000}}}}}}},
        {{"name", "Sun"},
         {"rotation", {50, -30, 0}},
         {"components",
          {{{"type", "Light"}, {"fields", {{"intensity", 1.1}, {"ambient", 0.45}, {"shadows", false}}}},
           {{"type", "Sky"}, {"fields", {{"horizonColor", "#c9dcec"}, {"cloudCover", 0.3}}}}}}},
        {{"name", "Preview"}},
        {{"name", "Marker"},
         {"scale", {2, 6, 2}},
         {"components", {{{"type", "MeshRenderer"}, {"fields", {{"mesh", 2}, {"color", "#ffd23f"}}}}}}},
        {{"name", "Editor"}, {"components", {{{"type", "CourseEditorScreen"}}}}},
        {{"name", "EditorCanvas"},
         {"components", {{{"type", "Canvas"}, {"fields", {{"sortingOrder", 2}}}}}},
         {"children", canvasChildren}},
    });
    // Names the component types used by the objects above; a component of a new type needs its
    // name added here.
    return json{{"types", json::array({"Camera", "Light", "Sky", "MeshRenderer", "CourseEditorScreen", "Canvas",
                                       "RectTransform", "Image", "Button", "Text"})},
                {"objects", objects}}
        .dump();
}

void openEditor() {
    auto& scenes = engine::Engine::current().scenes();
    // The document has to be provided under this name before the load asks for it. It is built
    // afresh on each opening, so it follows the current palette.
    scenes.provideScene(kEditorScene, editorSceneDocument());
    scenes.loadScene(kEditorScene);
}

}  // namespace course
