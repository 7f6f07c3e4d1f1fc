/*
 * Translates piece types to their text names and back by searching one shared table, so both
 * directions agree.
 */
#include "course/Course.h"

#include <utility>

namespace course {

namespace {
// A type without a row here is named "?", which does not translate back.
const std::pair<PieceType, const char*> kNames[] = {
    {PieceType::Start, "start"},       {PieceType::Straight, "straight"}, {PieceType::Bend, "bend"},
    {PieceType::Climb, "climb"},       {PieceType::Descend, "descend"},   {PieceType::Drop, "drop"},
    {PieceType::Jump, "jump"},         {PieceType::Flight, "flight"},     {PieceType::Checkpoint, "checkpoint"},
    {PieceType::Shooting, "shooting"}, {PieceType::Pickup, "pickup"},     {PieceType::Finish, "finish"},
};
}  // namespace

const char* pieceTypeName(PieceType type) {
    for (const auto& [t, name] : kNames) {
        if (t == type) return name;
    }
    return "?";
}

std::optional<PieceType> pieceTypeFromName(const std::string& name) {
    for (const auto& [t, n] : kNames) {
        // Compares the text, not the pointers, and is case-sensitive: "Start" finds nothing.
        if (name == n) return t;
    }
    return std::nullopt;
}

}  // namespace course
