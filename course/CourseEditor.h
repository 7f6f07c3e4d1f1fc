#pragma once
// The editor's model of a course: the pieces between the start and the finish, one of them selected, and
// every edit undoable. The desktop editor and the tests drive it the same way; it knows nothing of input
// or drawing.

#include <optional>
#include <string>
#include <vector>

#include "course/Course.h"
#include "course/CourseReader.h"

namespace course {

// A piece as the editor's bar offers it.
struct PaletteEntry {
    std::string label;  // "BEND R" ...
    Piece piece;
};
[[nodiscard]] const std::vector<PaletteEntry>& palette();

// The piece whose end (where the road has reached once it is laid) lies nearest a ray from the eye and
// within `reach` metres of it, the nearer to the eye the better on a tie: what a click in the view picks.
// -1 when no end is that near. `direction` need not be of unit length.
[[nodiscard]] int pieceNearRay(const std::vector<Point>& pieceEnds, const Point& origin, const Point& direction,
                               double reach);

class CourseEditor {
public:
    // A new course: its start and its finish, the start selected.
    explicit CourseEditor(std::string name);
    explicit CourseEditor(Course course);

    [[nodiscard]] const Course& course() const noexcept { return course_; }
    [[nodiscard]] int selected() const noexcept { return selected_; }
    void select(int index);

    // Each edit is one undo step, and clears the author's run (the course it proved is gone). False when
    // the edit does nothing (nothing selected to act on, the start or finish kept).
    bool place(const Piece& piece);  // after the selected piece (before the finish), then selected
    bool rotate();                   // the selected bend turns the other way, a ramp swaps jump and kicker
    bool remove();                   // the selected piece; the one before it is selected
    bool undo();
    bool redo();
    [[nodiscard]] bool canUndo() const noexcept { return !undo_.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !redo_.empty(); }

    // Whether the course as it stands may be driven and saved: what the course file reader would say.
    [[nodiscard]] std::optional<CourseError> check() const;
    // Validated: its author drove it from the start to the finish.
    void setAuthorRun(AuthorRun run);
    [[nodiscard]] bool validated() const noexcept { return course_.author.has_value(); }

private:
    struct Step {
        Course course;
        int selected;
    };
    void remember();

    Course course_;
    int selected_ = 0;
    std::vector<Step> undo_, redo_;
};

}  // namespace course
