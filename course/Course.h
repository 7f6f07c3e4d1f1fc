#pragma once
// A course: a list of pieces laid one after another from the start, each where the last one ended.
// Written to and read from a small versioned JSON file (course/CourseReader.h); built into the environment
// scene and the level template the game loads (course/CourseBuilder.h).

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace course {

using Point = std::array<double, 3>;  // x, height, z

enum class PieceType {
    Start,       // the first piece: where the vehicle stands
    Straight,    // road, with stars and a pickup spread along it
    Bend,        // a bend left (negative angle) or right, optionally banked
    Climb,       // a slope up onto a plateau
    Descend,     // a slope down from it
    Drop,        // the road ends in the air and goes on lower
    Jump,        // a ramp and a gap; gap 0 makes it a kicker onto the road that goes on
    Flight,      // a ramp into a gap too long to jump: the vehicle is carried over it
    Checkpoint,  // a gate across the road
    Shooting,    // a gun on the approach, then balloons to shoot from a held stop
    Pickup,      // one item on the road here: a star, a boost or nitro pad, or a tutorial orb
    Finish,      // the finish line and the run-out after it; the last piece
};

struct Piece {
    PieceType type = PieceType::Straight;
    double length = 0;    // straight, climb, descend, finish (run-out); ramp length for jump and flight
    double angle = 0;     // bend, degrees (negative: left)
    double radius = 0;    // bend
    double bank = 0;      // bend, degrees the road leans into it
    double rise = 0;      // climb, jump, flight; drop height for descend and drop
    double gap = 0;       // jump, flight, drop
    double ahead = 0;     // pickup: metres ahead of where the road has reached (negative: behind)
    int stars = 0;        // straight
    bool rails = true;    // straight
    bool counted = true;  // jump: scores the air time
    bool full = false;    // flight: carried all the way to its point
    bool turn = false;    // flight: straightened onto the road's heading on the way
    std::string item;     // straight: "boost", "nitro" or "gun"; bend: "star" or a tutorial orb; pickup: what
};

struct AuthorRun {
    double time = 0;     // seconds from the start to the finish
    std::string replay;  // the replay file's bytes, base64
};

struct Course {
    static constexpr int kVersion = 1;
    std::string name;  // file and template name; a built-in level is "LevelN"
    int level = -1;    // a built-in level's index (its environment "EnvN", its look), or -1
    double width = 13;
    bool water = false;  // over a lake: a plunge costs a life
    std::vector<Piece> pieces;
    std::optional<AuthorRun> author;  // present once the author has driven it to the finish
};

const char* pieceTypeName(PieceType type);
std::optional<PieceType> pieceTypeFromName(const std::string& name);

}  // namespace course
