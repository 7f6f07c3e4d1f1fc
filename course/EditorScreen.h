#pragma once
// The editor screen: the course drawn as it is built, a top-down and an orbit view around the selected
// piece, and the edits from the bar, the buttons and the keys:
//   Left/Right  select the piece before/after     Enter  place the bar's piece after the selection
//   1-9, 0      choose a piece of the bar          R      rotate          Delete/Backspace  delete
//   Z / Y       undo / redo                        V      top-down or orbit view
//   A/D, W/S    orbit around, zoom (orbit view)    T      drive from the start   G  drive from the selection
//   F5 / F9     save / open (the list of files)    Esc    back to the menu (or close the list)
//   F6 / F7     share the validated course / browse the shared ones (with a records server)
// and the mouse in the view: a left click places the bar's last piece after the piece whose end it is near,
// a right click selects that piece; the wheel zooms.

#include <filesystem>
#include <string>
#include <vector>

#include "course/Course.h"

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
namespace ui {
class Text;
}
}  // namespace engine

namespace course {

class CourseEditor;

class EditorScreen : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<EditorScreen>& b);

    void start() override;
    void update() override;

    // The bar and the buttons.
    void Place(int paletteIndex);
    void Choose(int paletteIndex);
    void Rotate();
    void Delete();
    void Undo();
    void Redo();
    void SelectPrevious();
    void SelectNext();
    void ToggleView();
    void DriveFromStart();
    void DriveFromSelection();
    void Save();
    void Open();  // shows the list of course files
    void OpenFile(int slot);
    void CloseList();
    void Share();        // uploads the validated course with its author's run
    void Browse();       // lists the courses others shared
    void BrowseOrder();  // newest or most driven
    void FetchShared(int slot);
    void Menu();

private:
    CourseEditor& editor();
    void rebuild();
    void placeCamera();
    void show(std::string status);
    void drive(int fromPiece);
    void clickInView(bool place);
    void pollSharing();
    void showListing(const std::vector<std::string>& labels);
    void openCourse(const std::filesystem::path& file);
    [[nodiscard]] bool listOpen() const;

    int chosen_ = 0;
    bool orbit_ = false;
    float orbitYaw_ = -30, orbitDistance_ = 60;
    std::string lastStatus_;
    std::vector<Point> pieceEnds_;              // of the course as last built
    std::vector<std::filesystem::path> files_;  // in the open list, by slot
    bool mostDriven_ = false;
    engine::Ref<engine::GameObject> preview_, marker_, camera_, openList_, sharedList_;
    engine::Ref<engine::ui::Text> status_, pieceText_;
};

// The menu's "EDITOR" button: opens the editor.
class EditorDoor : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<EditorDoor>& b);
    void Open();
};

void registerCourseTypes();

}  // namespace course
