/*
 * Runs the course editor's screen: keys, clicks and button operations change the CourseEditor held
 * by the session, and rebuild then redraws everything from the course. The screen keeps only view
 * state and pointers to scene objects; the course, the last status and the links to test driving
 * and sharing live in EditorSession, so they outlast a scene change. An operation that alters the
 * course or the selection must end in rebuild, because the preview, the marker, the clickable
 * piece ends and the info line are refreshed there. Sharing answers later, through a poll made in
 * each update.
 */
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
#include "engine/render/Camera.h"
#include "engine/scene/Find.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace course {

namespace {

using engine::Input;
using engine::KeyCode;

// What the preview draws of the environment: the ground and the road, not the sky or the crash volumes.
bool previewed(const std::string& name) {
    return name == "Course" || name == "Finish" || name == "Ground" || name == "Lake" || name == "LakeBed";
}

// The index is added at the end, so a bend of angle -90 and radius 40 without bank at index 3
// reads "piece 3: bend left 90 deg, radius 40 m". Text longer than the buffer is cut off by
// snprintf.
std::string describe(const Piece& p, int index) {
    char text[160];
    switch (p.type) {
        case PieceType::Straight: std::snprintf(text, sizeof text, "road %.0f m", p.length); break;
        case PieceType::Bend:
            std::snprintf(text, sizeof text, "bend %s %.0f deg, radius %.0f m%s", p.angle < 0 ? "left" : "right",
                          std::abs(p.angle), p.radius, p.bank > 0 ? ", banked" : "");
            break;
        // With no gap the format is plain "kicker" and the extra argument is ignored, which printf
        // formatting allows.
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

// Made on the first call and kept until the program ends, which is what carries the course through
// a test drive or a visit to the menu.
EditorSession& EditorSession::current() {
    static EditorSession session;
    return session;
}

std::filesystem::path EditorSession::folder() {
    return engine::Engine::current().application().persistentDataPath() / "courses";
}

// These strings are what scene documents call, so they have to match the operation names in
// editorSceneDocument. The methods can be renamed freely, the strings cannot.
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
        .op("OpenFile", &S::OpenFile)
        .op("CloseList", &S::CloseList)
        .op("Share", &S::Share)
        .op("Browse", &S::Browse)
        .op("BrowseOrder", &S::BrowseOrder)
        .op("FetchShared", &S::FetchShared)
        .op("Menu", &S::Menu);
}

void EditorDoor::reflect(engine::TypeBuilder<EditorDoor>& b) { b.op("Open", &EditorDoor::Open); }

void EditorDoor::Open() { openEditor(); }

// Makes a new course on first use, so callers need no null check. The session owns the editor and
// openCourse replaces it, so a reference from here must not be kept across opening a file.
CourseEditor& EditorScreen::editor() {
    auto& session = EditorSession::current();
    if (!session.editor) session.editor = std::make_unique<CourseEditor>("MyCourse");
    return *session.editor;
}

// Each lookup may fail and leaves its pointer unset; the methods that use these pointers test them
// first. The two lists are reached as children of the canvas, as they start inactive.
void EditorScreen::start() {
    preview_ = engine::findGameObject("Preview");
    marker_ = engine::findGameObject("Marker");
    camera_ = engine::findGameObject("EditorCamera");
    if (auto* o = engine::findGameObject("Status")) status_ = o->getComponent<engine::ui::Text>();
    if (auto* o = engine::findGameObject("Piece")) pieceText_ = o->getComponent<engine::ui::Text>();
    if (auto* canvas = engine::findGameObject("EditorCanvas")) {
        if (auto* list = canvas->transform().find("OpenList")) openList_ = &list->gameObject();
        if (auto* list = canvas->transform().find("SharedList")) sharedList_ = &list->gameObject();
    }
    auto& session = EditorSession::current();
    // A status left in the session, such as the one set before a test drive, is shown again in
    // preference to the greeting.
    show(session.status.empty() ? "EDITOR: pick a piece from the bar, Enter places it, T drives" : session.status);
    rebuild();
}

// Logs only when the text differs from the last one, so a repeated message does not fill the log.
// The string is moved into the label last, after the session and lastStatus_ have taken their
// copies.
void EditorScreen::show(std::string status) {
    EditorSession::current().status = status;
    if (status != lastStatus_) engine::Log::info("editor: " + status);
    lastStatus_ = status;
    if (status_) status_->setText(std::move(status));
}

// Lays the whole course again instead of patching the old preview. The marker is moved before
// placeCamera runs, since the camera is placed from the marker's position.
void EditorScreen::rebuild() {
    CourseEditor& e = editor();
    const BuiltCourse built = buildCourse(e.course());
    if (preview_) {
        auto& parent = preview_->transform();
        // Counts upwards by index, so it relies on destroy leaving the child list unchanged while
        // the loop runs.
        for (int k = 0; k < parent.childCount(); ++k) engine::destroy(&parent.child(k).gameObject());
        nlohmann::json objects = nlohmann::json::array();
        // Objects without a name read as "" and are dropped along with the others that previewed
        // turns down. The list of types is passed on whole.
        for (const auto& o : built.environment["objects"]) {
            if (previewed(o.value("name", ""))) objects.push_back(o);
        }
        std::string error;
        nlohmann::json doc = {{"types", built.environment["types"]}, {"objects", objects}};
        auto document = engine::ContentDocument::parse(doc.dump(), "the editor's preview", error);
        std::vector<std::unique_ptr<engine::GameObject>> roots;
        // A failed parse skips the build, and either failure is logged with the text left in
        // `error`. On success the scene takes ownership of each root, placed under the preview
        // object so that the next rebuild can find and remove it.
        if (document && document->build(roots, error)) {
            for (auto& root : roots) preview_->scene()->attach(std::move(root), &preview_->transform());
        } else {
            engine::Log::error("editor: " + error);
        }
    }
    // Kept for clickInView, which picks a piece by these points; they are only as fresh as the
    // last rebuild.
    pieceEnds_ = built.pieceEnd;
    if (marker_ && e.selected() < static_cast<int>(built.pieceEnd.size())) {
        const Point& p = built.pieceEnd[e.selected()];
        marker_->transform().setPosition({float(p[0]), float(p[1] + 3), float(p[2])});
    }
    // A fault is reported ahead of the validation state, so a course that cannot be driven never
    // reads as validated. The line below indexes the pieces with selected(), which therefore has
    // to be a valid index here.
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
        // 0.8 and 0.6 are the sides of a right triangle with hypotenuse 1, so the eye is exactly
        // orbitDistance_ from the marker, and 36.87 degrees is the matching downward pitch. At
        // distance 100 and yaw 0 the camera sits 80 back along z and 60 up.
        const float back = orbitDistance_ * 0.8f, up = orbitDistance_ * 0.6f;
        camera_->transform().setPosition({at.x - std::sin(a) * back, at.y + up, at.z - std::cos(a) * back});
        camera_->transform().setEulerAngles({36.87f, orbitYaw_, 0});
    } else {
        // Straight above the marker, at 160 for a distance of 100. The yaw is not used here, but A
        // and D still change it for the next orbit view.
        camera_->transform().setPosition({at.x, at.y + orbitDistance_ * 1.6f, at.z});
        camera_->transform().setEulerAngles({90, 0, 0});
    }
}

void EditorScreen::update() {
    // Comes before the list check, so that news and downloads still arrive while a list is open.
    pollSharing();
    // An open list takes the keyboard: Escape closes it instead of leaving for the menu, and the
    // other keys and clicks in the view do nothing.
    if (listOpen()) {
        if (Input::getKeyDown(KeyCode::Escape)) CloseList();
        return;
    }
    const bool control = Input::getKey(KeyCode::LeftControl);
    for (int k = 0; k < 10; ++k) {
        // Follows the order of the keyboard row: 1 picks palette entry 0, 9 picks entry 8 and 0
        // picks entry 9. It counts on the digit key codes being consecutive; Choose ignores an
        // index past the palette's end.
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
    if (Input::getKeyDown(KeyCode::F6)) Share();
    if (Input::getKeyDown(KeyCode::F7)) Browse();
    if (Input::getKeyDown(KeyCode::Escape)) Menu();
    // A click on the bar or a button is theirs; one in the view picks the piece nearest under it.
    if (!engine::Engine::current().eventSystem().isPointerOverUi()) {
        // The left button places the chosen piece after the one clicked, the right button only
        // selects.
        if (Input::getMouseButtonDown(0)) clickInView(true);
        if (Input::getMouseButtonDown(1)) clickInView(false);
    }
    // The orbit: around the selection, nearer and farther.
    const float dt = engine::Engine::current().time().unscaledDeltaTime;
    bool moved = false;
    // The comma keeps both assignments under the one if. Speeds are per second of unscaled time,
    // 60 degrees here and 40 units of distance below, so neither frame rate nor time scale alters
    // them.
    if (Input::getKey(KeyCode::A)) orbitYaw_ -= 60 * dt, moved = true;
    if (Input::getKey(KeyCode::D)) orbitYaw_ += 60 * dt, moved = true;
    // All zooming stays within 15 to 400. From 16, a step of 4 would give 12 and is held at 15.
    if (Input::getKey(KeyCode::W)) orbitDistance_ = std::max(15.0f, orbitDistance_ - 40 * dt), moved = true;
    if (Input::getKey(KeyCode::S)) orbitDistance_ = std::min(400.0f, orbitDistance_ + 40 * dt), moved = true;
    const float scroll = Input::mouseScrollDelta().y;
    if (scroll != 0) orbitDistance_ = std::clamp(orbitDistance_ - scroll * 5, 15.0f, 400.0f), moved = true;
    // Moving the view changes nothing in the course, so the costly rebuild is not needed.
    if (moved) placeCamera();
}

void EditorScreen::clickInView(bool place) {
    const engine::Camera* eye = camera_ ? camera_->getComponent<engine::Camera>() : nullptr;
    if (!eye) return;
    const engine::Ray ray = eye->screenPointToRay(Input::mousePosition(), Input::screenSize());
    // Farther from the eye a click is less precise: the reach grows with the view's distance.
    const double reach = 4 + 0.05 * orbitDistance_;
    // A negative result means no piece end lies within reach. The reach runs from 4.75 at the
    // nearest distance, 15, to 24 at the farthest, 400.
    const int piece = pieceNearRay(pieceEnds_, {ray.origin.x, ray.origin.y, ray.origin.z},
                                   {ray.direction.x, ray.direction.y, ray.direction.z}, reach);
    if (piece < 0) return show("no piece there: click near where a piece ends (the road's joints)");
    // Selecting comes first because Place adds after the selection. Place also does its own
    // rebuild, so only the select-only path needs one here.
    editor().select(piece);
    if (!place) {
        show("selected piece " + std::to_string(piece));
        return rebuild();
    }
    Place(chosen_);
}

void EditorScreen::Choose(int paletteIndex) {
    if (paletteIndex < 0 || paletteIndex >= static_cast<int>(palette().size())) return;
    chosen_ = paletteIndex;
    show("chosen: " + palette()[chosen_].label + " (Enter places it after the selection)");
}

// The piece also becomes the chosen one, so Enter and a left click repeat whatever was last
// clicked on the bar. If the editor refuses, no message is set here, but the rebuild still shows a
// selection that clickInView has just changed.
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

// The step is not limited here: from piece 0 it asks for -1. Keeping the selection in range is
// left to CourseEditor::select, and rebuild depends on it when it indexes the pieces.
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

// A faulty course is refused before the test drive link is looked at. The status is set before the
// call, so it is already in the session when the drive takes over.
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

// A course with a fault is not written, while one that is merely not validated is, and the message
// says which it was. The file is named after the course, so saving "MyCourse" again replaces
// MyCourse.course.
void EditorScreen::Save() {
    const Course& c = editor().course();
    if (const auto fault = editor().check()) return show("cannot save: " + fault->text());
    const auto file = EditorSession::folder() / (c.name + ".course");
    std::string error;
    if (!writeCourseFile(file, c, error)) return show("not saved: " + error);
    show("saved " + file.string() + (c.author ? " (validated)" : " (not validated)"));
}

bool EditorScreen::listOpen() const {
    return (openList_ && openList_->activeSelf()) || (sharedList_ && sharedList_->activeSelf());
}

void EditorScreen::Open() {
    if (!openList_) return;
    files_.clear();
    std::error_code ec;
    // Given an error code, a missing or unreadable folder yields an empty range instead of an
    // exception, and the "no course saved yet" message follows. An entry whose kind cannot be read
    // counts as not regular and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(EditorSession::folder(), ec)) {
        std::error_code kind;
        if (entry.path().extension() == ".course" && entry.is_regular_file(kind)) files_.push_back(entry.path());
    }
    if (files_.empty()) return show("no course saved yet in " + EditorSession::folder().string());
    // The newest first: the one just saved is at the top.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> dated;
    // The times are read once, before sorting, so a file written meanwhile cannot upset the
    // comparison. A file whose time cannot be read gets the minimum time and sorts last; equal
    // times fall back to the path.
    for (const auto& f : files_) dated.emplace_back(std::filesystem::last_write_time(f, ec), f);
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    files_.clear();
    // From here files_ holds just the rows on show, in row order, because OpenFile uses the slot
    // number as an index into it. With 14 files, ten are listed and the status still says 14.
    for (size_t k = 0; k < dated.size() && k < static_cast<size_t>(kOpenListSlots); ++k)
        files_.push_back(dated[k].second);
    auto& list = openList_->transform();
    for (int k = 0; k < kOpenListSlots; ++k) {
        engine::Transform* slot = list.find("File" + std::to_string(k));
        if (!slot) continue;
        const bool used = k < static_cast<int>(files_.size());
        // Rows are switched both ways, since an earlier opening may have left a different number
        // of them showing.
        slot->gameObject().setActive(used);
        if (!used) continue;
        if (auto* text =
                slot->find("Label") ? slot->find("Label")->gameObject().getComponent<engine::ui::Text>() : nullptr)
            text->setText(files_[k].stem().string());
    }
    openList_->setActive(true);
    show("open: pick a course (" + std::to_string(dated.size()) + " in " + EditorSession::folder().string() + ")");
}

void EditorScreen::CloseList() {
    if (openList_) openList_->setActive(false);
    if (sharedList_) sharedList_->setActive(false);
}

void EditorScreen::OpenFile(int slot) {
    if (slot < 0 || slot >= static_cast<int>(files_.size())) return;
    const auto file = files_[slot];
    CloseList();
    std::string error;
    openCourse(file);
}

// On a read error the current course stays as it was. On success a new CourseEditor replaces the
// old one, whose undo steps go with it.
void EditorScreen::openCourse(const std::filesystem::path& file) {
    std::string error;
    auto opened = readCourseFile(file, error);
    if (!opened) return show(error);
    EditorSession::current().editor = std::make_unique<CourseEditor>(std::move(*opened));
    show("opened " + file.string());
    rebuild();
}

// Asks for more than Save does: the course must also have been driven to the finish. The text
// returned by share is shown at once, and later news comes through pollSharing.
void EditorScreen::Share() {
    CourseSharing* sharing = EditorSession::current().sharing;
    if (!sharing) return show("this program cannot share courses");
    if (const auto fault = editor().check()) return show("cannot share it: " + fault->text());
    if (!editor().validated()) return show("cannot share it yet: drive it from the start to the finish first (T)");
    show(sharing->share(editor().course()));
}

void EditorScreen::Browse() {
    CourseSharing* sharing = EditorSession::current().sharing;
    if (!sharing) return show("this program cannot share courses");
    show(sharing->browse(mostDriven_));
}

// Flips the order and asks again; the button's caption changes only when a listing arrives, in
// showListing.
void EditorScreen::BrowseOrder() {
    mostDriven_ = !mostDriven_;
    Browse();
}

// The slot is passed on unchecked, so it is for the sharing object to match it to its listing. The
// finished download comes back through pollSharing as a file path.
void EditorScreen::FetchShared(int slot) {
    if (CourseSharing* sharing = EditorSession::current().sharing) show(sharing->fetch(slot));
}

// One poll may bring several kinds of news. The download is handled last, so its "opened" or error
// message replaces a status from the same poll, and its list is closed before the course is shown.
void EditorScreen::pollSharing() {
    CourseSharing* sharing = EditorSession::current().sharing;
    if (!sharing) return;
    CourseSharing::News news = sharing->poll();
    if (news.status) show(*news.status);
    if (news.listing) showListing(*news.listing);
    if (news.downloaded) {
        CloseList();
        openCourse(*news.downloaded);
    }
}

// Hides the other list first, so the two do not overlap. Labels beyond the number of rows are not
// shown, and rows without a label are switched off.
void EditorScreen::showListing(const std::vector<std::string>& labels) {
    if (!sharedList_) return;
    if (openList_) openList_->setActive(false);
    auto& list = sharedList_->transform();
    if (engine::Transform* order = list.find("Order")) {
        if (auto* text =
                order->find("Label") ? order->find("Label")->gameObject().getComponent<engine::ui::Text>() : nullptr)
            text->setText(mostDriven_ ? "MOST DRIVEN (click: NEWEST)" : "NEWEST (click: MOST DRIVEN)");
    }
    for (int k = 0; k < kOpenListSlots; ++k) {
        engine::Transform* slot = list.find("Course" + std::to_string(k));
        if (!slot) continue;
        const bool used = k < static_cast<int>(labels.size());
        slot->gameObject().setActive(used);
        if (!used) continue;
        if (auto* text =
                slot->find("Label") ? slot->find("Label")->gameObject().getComponent<engine::ui::Text>() : nullptr)
            text->setText(labels[k]);
    }
    sharedList_->setActive(true);
}

// The course needs no saving first to survive this: it stays in the session, and start picks it up
// when the editor is opened again.
void EditorScreen::Menu() { engine::Engine::current().scenes().loadScene("menu"); }

// Has to run before the editor scene is loaded, as its document refers to "CourseEditorScreen" by
// this exact name.
void registerCourseTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<EditorScreen>("CourseEditorScreen");
    r.add<EditorDoor>("CourseEditorDoor");
    registerCourseContent();  // the built-in levels are courses laid when they are loaded
}

}  // namespace course
