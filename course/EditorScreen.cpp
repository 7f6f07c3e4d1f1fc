#include "course/EditorScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "course/CourseBuilder.h"
#include "course/CourseContent.h"
#include "course/CourseEditor.h"
#include "course/CourseReader.h"
#include "course/EditorScene.h"
#include "course/EditorSession.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"

namespace course {

namespace {

using engine::Input;
using engine::KeyCode;

// What the preview draws of the environment: the ground and the road, not the sky or the crash volumes.
bool previewed(const std::string& name) {
    return name == "Course" || name == "Finish" || name == "Ground" || name == "Lake" || name == "LakeBed";
}

std::string describe(const Piece& p, int index) {
    char text[160];
    switch (p.type) {
        case PieceType::Straight: std::snprintf(text, sizeof text, "road %.0f m", p.length); break;
        case PieceType::Bend:
            std::snprintf(text, sizeof text, "bend %s %.0f deg, radius %.0f m%s", p.angle < 0 ? "left" : "right",
                          std::abs(p.angle), p.radius, p.bank > 0 ? ", banked" : "");
            break;
        case PieceType::Jump: std::snprintf(text, sizeof text, p.gap > 0 ? "jump over %.0f m" : "kicker", p.gap); break;
        case PieceType::Flight: std::snprintf(text, sizeof text, "flight over %.0f m", p.gap); break;
        case PieceType::Climb: std::snprintf(text, sizeof text, "climb %.0f m up", p.rise); break;
        case PieceType::Descend: std::snprintf(text, sizeof text, "descent %.0f m down", p.rise); break;
        case PieceType::Drop: std::snprintf(text, sizeof text, "drop %.0f m down", p.rise); break;
        case PieceType::Pickup: std::snprintf(text, sizeof text, "%s", p.item.c_str()); break;
        default: std::snprintf(text, sizeof text, "%s", pieceTypeName(p.type)); break;
    }
    return "piece " + std::to_string(index) + ": " + text;
}

}  // namespace

EditorSession& EditorSession::current() {
    static EditorSession session;
    return session;
}

std::filesystem::path EditorSession::folder() {
    return engine::Engine::current().application().persistentDataPath() / "courses";
}

void EditorScreen::reflect(engine::TypeBuilder<EditorScreen>& b) {
    using S = EditorScreen;
    b.op("Place", &S::Place)
        .op("Choose", &S::Choose)
        .op("Rotate", &S::Rotate)
        .op("Delete", &S::Delete)
        .op("Undo", &S::Undo)
        .op("Redo", &S::Redo)
        .op("SelectPrevious", &S::SelectPrevious)
        .op("SelectNext", &S::SelectNext)
        .op("ToggleView", &S::ToggleView)
        .op("DriveFromStart", &S::DriveFromStart)
        .op("DriveFromSelection", &S::DriveFromSelection)
        .op("Save", &S::Save)
        .op("Open", &S::Open)
        .op("Menu", &S::Menu);
}

void EditorDoor::reflect(engine::TypeBuilder<EditorDoor>& b) { b.op("Open", &EditorDoor::Open); }

void EditorDoor::Open() { openEditor(); }

CourseEditor& EditorScreen::editor() {
    auto& session = EditorSession::current();
    if (!session.editor) session.editor = std::make_unique<CourseEditor>("MyCourse");
    return *session.editor;
}

void EditorScreen::start() {
    preview_ = engine::findGameObject("Preview");
    marker_ = engine::findGameObject("Marker");
    camera_ = engine::findGameObject("EditorCamera");
    if (auto* o = engine::findGameObject("Status")) status_ = o->getComponent<engine::ui::Text>();
    if (auto* o = engine::findGameObject("Piece")) pieceText_ = o->getComponent<engine::ui::Text>();
    auto& session = EditorSession::current();
    show(session.status.empty() ? "EDITOR: pick a piece from the bar, Enter places it, T drives" : session.status);
    rebuild();
}

void EditorScreen::show(std::string status) {
    EditorSession::current().status = status;
    if (status != lastStatus_) engine::Log::info("editor: " + status);
    lastStatus_ = status;
    if (status_) status_->setText(std::move(status));
}

void EditorScreen::rebuild() {
    CourseEditor& e = editor();
    const BuiltCourse built = buildCourse(e.course());
    if (preview_) {
        auto& parent = preview_->transform();
        for (int k = 0; k < parent.childCount(); ++k) engine::destroy(&parent.child(k).gameObject());
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& o : built.environment["objects"]) {
            if (previewed(o.value("name", ""))) objects.push_back(o);
        }
        std::string error;
        nlohmann::json doc = {{"types", built.environment["types"]}, {"objects", objects}};
        auto document = engine::ContentDocument::parse(doc.dump(), "the editor's preview", error);
        std::vector<std::unique_ptr<engine::GameObject>> roots;
        if (document && document->build(roots, error)) {
            for (auto& root : roots) preview_->scene()->attach(std::move(root), &preview_->transform());
        } else {
            engine::Log::error("editor: " + error);
        }
    }
    if (marker_ && e.selected() < static_cast<int>(built.pieceEnd.size())) {
        const Point& p = built.pieceEnd[e.selected()];
        marker_->transform().setPosition({float(p[0]), float(p[1] + 3), float(p[2])});
    }
    const auto fault = e.check();
    std::string line = describe(e.course().pieces[e.selected()], e.selected()) + "   |   " +
                       std::to_string(e.course().pieces.size()) + " pieces, route " +
                       std::to_string(static_cast<int>(std::lround(built.routeLength()))) + " m   |   " +
                       (fault           ? "CANNOT BE DRIVEN: " + fault->text()
                        : e.validated() ? "VALIDATED"
                                        : "NOT VALIDATED: drive it to the finish");
    if (pieceText_) pieceText_->setText(line);
    placeCamera();
}

void EditorScreen::placeCamera() {
    if (!camera_ || !marker_) return;
    const auto at = marker_->transform().position();
    if (orbit_) {
        const float a = orbitYaw_ * 3.14159265f / 180.0f;
        const float back = orbitDistance_ * 0.8f, up = orbitDistance_ * 0.6f;
        camera_->transform().setPosition({at.x - std::sin(a) * back, at.y + up, at.z - std::cos(a) * back});
        camera_->transform().setEulerAngles({36.87f, orbitYaw_, 0});
    } else {
        camera_->transform().setPosition({at.x, at.y + orbitDistance_ * 1.6f, at.z});
        camera_->transform().setEulerAngles({90, 0, 0});
    }
}

void EditorScreen::update() {
    const bool control = Input::getKey(KeyCode::LeftControl);
    for (int k = 0; k < 10; ++k) {
        if (Input::getKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + k))) Choose(k == 0 ? 9 : k - 1);
    }
    if (Input::getKeyDown(KeyCode::Return)) Place(chosen_);
    if (Input::getKeyDown(KeyCode::LeftArrow)) SelectPrevious();
    if (Input::getKeyDown(KeyCode::RightArrow)) SelectNext();
    if (Input::getKeyDown(KeyCode::R)) Rotate();
    if (Input::getKeyDown(KeyCode::Delete) || Input::getKeyDown(KeyCode::Backspace)) Delete();
    if (Input::getKeyDown(KeyCode::Z)) Undo();
    if (Input::getKeyDown(KeyCode::Y) || (control && Input::getKeyDown(KeyCode::Y))) Redo();
    if (Input::getKeyDown(KeyCode::V)) ToggleView();
    if (Input::getKeyDown(KeyCode::T)) DriveFromStart();
    if (Input::getKeyDown(KeyCode::G)) DriveFromSelection();
    if (Input::getKeyDown(KeyCode::F5)) Save();
    if (Input::getKeyDown(KeyCode::F9)) Open();
    if (Input::getKeyDown(KeyCode::Escape)) Menu();
    // The orbit: around the selection, nearer and farther.
    const float dt = engine::Engine::current().time().unscaledDeltaTime;
    bool moved = false;
    if (Input::getKey(KeyCode::A)) orbitYaw_ -= 60 * dt, moved = true;
    if (Input::getKey(KeyCode::D)) orbitYaw_ += 60 * dt, moved = true;
    if (Input::getKey(KeyCode::W)) orbitDistance_ = std::max(15.0f, orbitDistance_ - 40 * dt), moved = true;
    if (Input::getKey(KeyCode::S)) orbitDistance_ = std::min(400.0f, orbitDistance_ + 40 * dt), moved = true;
    const float scroll = Input::mouseScrollDelta().y;
    if (scroll != 0) orbitDistance_ = std::clamp(orbitDistance_ - scroll * 5, 15.0f, 400.0f), moved = true;
    if (moved) placeCamera();
}

void EditorScreen::Choose(int paletteIndex) {
    if (paletteIndex < 0 || paletteIndex >= static_cast<int>(palette().size())) return;
    chosen_ = paletteIndex;
    show("chosen: " + palette()[chosen_].label + " (Enter places it after the selection)");
}

void EditorScreen::Place(int paletteIndex) {
    if (paletteIndex < 0 || paletteIndex >= static_cast<int>(palette().size())) return;
    chosen_ = paletteIndex;
    if (editor().place(palette()[paletteIndex].piece)) show("placed " + palette()[paletteIndex].label);
    rebuild();
}

void EditorScreen::Rotate() {
    show(editor().rotate() ? "rotated" : "only a bend or a ramp turns");
    rebuild();
}

void EditorScreen::Delete() {
    show(editor().remove() ? "deleted" : "the start and the finish stay");
    rebuild();
}

void EditorScreen::Undo() {
    show(editor().undo() ? "undone" : "nothing to undo");
    rebuild();
}

void EditorScreen::Redo() {
    show(editor().redo() ? "redone" : "nothing to redo");
    rebuild();
}

void EditorScreen::SelectPrevious() {
    editor().select(editor().selected() - 1);
    rebuild();
}

void EditorScreen::SelectNext() {
    editor().select(editor().selected() + 1);
    rebuild();
}

void EditorScreen::ToggleView() {
    orbit_ = !orbit_;
    show(orbit_ ? "orbit view (A/D around, W/S nearer and farther)" : "top-down view");
    placeCamera();
}

void EditorScreen::drive(int fromPiece) {
    auto& session = EditorSession::current();
    if (const auto fault = editor().check()) return show("cannot drive it: " + fault->text());
    if (!session.testDrive) return show("this program cannot drive a course");
    show(fromPiece == 0 ? "driving from the start (Esc: back to the editor)"
                        : "driving from piece " + std::to_string(fromPiece) + " (Esc: back to the editor)");
    session.testDrive(editor().course(), fromPiece);
}

void EditorScreen::DriveFromStart() { drive(0); }
void EditorScreen::DriveFromSelection() { drive(editor().selected()); }

void EditorScreen::Save() {
    const Course& c = editor().course();
    if (const auto fault = editor().check()) return show("cannot save: " + fault->text());
    const auto file = EditorSession::folder() / (c.name + ".course");
    std::string error;
    if (!writeCourseFile(file, c, error)) return show("not saved: " + error);
    show("saved " + file.string() + (c.author ? " (validated)" : " (not validated)"));
}

void EditorScreen::Open() {
    const auto file = EditorSession::folder() / (editor().course().name + ".course");
    std::string error;
    auto opened = readCourseFile(file, error);
    if (!opened) return show(error);
    EditorSession::current().editor = std::make_unique<CourseEditor>(std::move(*opened));
    show("opened " + file.string());
    rebuild();
}

void EditorScreen::Menu() { engine::Engine::current().scenes().loadScene("menu"); }

void registerCourseTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<EditorScreen>("CourseEditorScreen");
    r.add<EditorDoor>("CourseEditorDoor");
    registerCourseContent();  // the built-in levels are courses laid when they are loaded
}

}  // namespace course
