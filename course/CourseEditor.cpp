/*
 * Holds a course as a list of pieces with one of them selected, and changes it in undoable steps.
 * An edit first tests whether it applies, then stores the whole course and selection through
 * remember(), and only then changes the list, so a refused edit leaves no step behind. Undo and
 * redo pass such snapshots between two stacks. The rules of a course are not repeated here:
 * check() writes the course out and lets the reader judge it.
 */
#include "course/CourseEditor.h"

#include <algorithm>
#include <cmath>

namespace course {

namespace {

Piece make(PieceType type) {
    Piece p;
    p.type = type;
    return p;
}

Piece straight(double length, int stars = 0, const char* item = "") {
    Piece p = make(PieceType::Straight);
    p.length = length;
    p.stars = stars;
    p.item = item;
    return p;
}

Piece bend(double angle, double radius, double bank = 0) {
    Piece p = make(PieceType::Bend);
    p.angle = angle;
    p.radius = radius;
    p.bank = bank;
    return p;
}

Piece ramp(PieceType type, double length, double rise, double gap) {
    Piece p = make(type);
    p.length = length;
    p.rise = rise;
    p.gap = gap;
    return p;
}

Piece slope(PieceType type, double length, double rise) {
    Piece p = make(type);
    p.length = length;
    p.rise = rise;
    return p;
}

Piece item(const char* what) {
    Piece p = make(PieceType::Pickup);
    p.item = what;
    p.ahead = -6;  // on the road just laid, where the vehicle passes
    return p;
}

}  // namespace

const std::vector<PaletteEntry>& palette() {
    static const std::vector<PaletteEntry> entries = {
        {"ROAD", straight(20)},
        {"LONG ROAD", straight(40, 2)},
        {"BEND R", bend(45, 40)},
        {"TIGHT R", bend(90, 25)},
        {"BEND L", bend(-45, 40)},
        {"TIGHT L", bend(-90, 25)},
        {"BANKED", bend(90, 35, 12)},
        {"CLIMB", slope(PieceType::Climb, 20, 3)},
        {"DESCENT", slope(PieceType::Descend, 20, 3)},
        {"DROP",
         [] {
             Piece p = make(PieceType::Drop);
             p.gap = 6;
             p.rise = 3;
             return p;
         }()},
        {"KICKER", ramp(PieceType::Jump, 8, 1.2, 0)},
        {"JUMP", ramp(PieceType::Jump, 8, 1.6, 6)},
        {"FLIGHT", ramp(PieceType::Flight, 9, 2, 18)},
        {"CHECKPOINT", make(PieceType::Checkpoint)},
        {"BOOST", straight(30, 0, "boost")},
        {"NITRO", straight(30, 0, "nitro")},
        {"STAR", item("star")},
    };
    return entries;
}

CourseEditor::CourseEditor(std::string name) {
    course_.name = std::move(name);
    course_.pieces.push_back(make(PieceType::Start));
    Piece finish = make(PieceType::Finish);
    // The same length the reader gives to a finish that states none.
    finish.length = 50;
    course_.pieces.push_back(finish);
}

// The course needs its start and finish already: the edits index the list at the selection without
// testing for an empty one.
CourseEditor::CourseEditor(Course course) : course_(std::move(course)) {}

// An index off either end goes to the nearest piece: among 5 pieces, -3 selects 0 and 9 selects 4.
void CourseEditor::select(int index) { selected_ = std::clamp(index, 0, static_cast<int>(course_.pieces.size()) - 1); }

// Must run before the change it records. The author's run is cleared after the snapshot is taken,
// so undoing the edit brings the run back, and a new edit drops whatever could be redone.
void CourseEditor::remember() {
    undo_.push_back({course_, selected_});
    redo_.clear();
    course_.author.reset();
}

bool CourseEditor::place(const Piece& piece) {
    if (piece.type == PieceType::Start || piece.type == PieceType::Finish) return false;
    remember();
    // Keeps the finish last. With 5 pieces and the finish (4) selected, min(5, 4) puts the new
    // piece at 4 and moves the finish to 5.
    const int at = std::min(selected_ + 1, static_cast<int>(course_.pieces.size()) - 1);
    course_.pieces.insert(course_.pieces.begin() + at, piece);
    selected_ = at;
    return true;
}

bool CourseEditor::rotate() {
    Piece& p = course_.pieces[selected_];
    if (p.type != PieceType::Bend && p.type != PieceType::Jump) return false;
    remember();
    if (p.type == PieceType::Bend) {
        p.angle = -p.angle;
    } else {
        // The old width is not kept: a 4 m gap goes to 0 and then to 6. Only undo restores the 4.
        p.gap = p.gap > 0 ? 0 : 6;
    }
    return true;
}

bool CourseEditor::remove() {
    const PieceType type = course_.pieces[selected_].type;
    if (type == PieceType::Start || type == PieceType::Finish) return false;
    remember();
    course_.pieces.erase(course_.pieces.begin() + selected_);
    // The start cannot be removed, so the selection was at least 1 and a piece stands before it.
    selected_ -= 1;
    return true;
}

bool CourseEditor::undo() {
    if (undo_.empty()) return false;
    // The present state must be saved before the next line overwrites it.
    redo_.push_back({course_, selected_});
    course_ = std::move(undo_.back().course);
    selected_ = undo_.back().selected;
    undo_.pop_back();
    return true;
}

bool CourseEditor::redo() {
    if (redo_.empty()) return false;
    undo_.push_back({course_, selected_});
    course_ = std::move(redo_.back().course);
    selected_ = redo_.back().selected;
    redo_.pop_back();
    return true;
}

std::optional<CourseError> CourseEditor::check() const {
    // Judged without the author's run, so a long replay does not count towards the reader's size
    // limit.
    Course bare = course_;
    bare.author.reset();
    auto result = readCourse(writeCourse(bare));
    if (auto* error = std::get_if<CourseError>(&result)) return *error;
    return std::nullopt;
}

// Not an undo step of its own; the next edit clears it.
void CourseEditor::setAuthorRun(AuthorRun run) { course_.author = std::move(run); }

int pieceNearRay(const std::vector<Point>& pieceEnds, const Point& origin, const Point& direction, double reach) {
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (length <= 0) return -1;
    int best = -1;
    double bestOff = reach, bestAlong = 0;
    for (size_t i = 0; i < pieceEnds.size(); ++i) {
        double to[3], along = 0;
        for (int k = 0; k < 3; ++k) {
            to[k] = pieceEnds[i][k] - origin[k];
            // How far along the ray the point nearest this end lies. From the origin along (0, 0,
            // 2), an end at (3, 0, 10) gives 10 * 2 / 2 = 10, and what is left across the ray is
            // (3, 0, 0), so it is 3 m off.
            along += to[k] * direction[k] / length;
        }
        if (along <= 0) continue;  // behind the eye
        double off2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double d = to[k] - direction[k] / length * along;
            off2 += d * d;
        }
        const double off = std::sqrt(off2);
        // Offsets within 1e-9 of each other count as equal, and then the end nearer the eye wins.
        // The best >= 0 test keeps the starting value, which is no piece's, out of such a tie.
        if (off < bestOff - 1e-9 || (best >= 0 && std::abs(off - bestOff) <= 1e-9 && along < bestAlong)) {
            best = static_cast<int>(i);
            bestOff = off;
            bestAlong = along;
        }
    }
    return best;
}

}  // namespace course
