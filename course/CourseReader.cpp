/*
 * Translates between a course and its JSON text and holds the rules a course must meet. Reading
 * goes from the outside in: size, JSON, the course's own fields, the author's run, then the pieces
 * in order, with a running height and checkpoint count for the rules that span several pieces. It
 * stops at the first fault and returns it with the piece and field it concerns. Writing applies no
 * rules, so a course edited in memory is judged by writing it and reading it back. The file
 * functions at the end wrap both directions and turn a fault into one line of text.
 */
#include "course/CourseReader.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/base/Files.h"
#include "engine/formats/Json.h"

namespace course {

namespace {

// Item names that both a bend and a pickup accept besides their own.
const char* const kTutorialOrbs[] = {"BackPickUp", "RightPickUp", "LeftPickUp", "BasicTutorialPickUp", "BoosterToPick"};

// A piece of -1 stands for the course as a whole, which is how text() then words it.
CourseError refusal(int piece, std::string field, std::string message) {
    CourseError error;
    error.piece = piece;
    error.field = std::move(field);
    error.message = std::move(message);
    return error;
}

// For rules that need more than one piece's fields: the piece has been read by then, so its type
// can be named as well.
CourseError refusalOf(const Piece& p, int index, std::string field, std::string message) {
    CourseError error = refusal(index, std::move(field), std::move(message));
    error.pieceType = pieceTypeName(p.type);
    return error;
}

bool isTutorialOrb(const std::string& item) {
    for (const char* orb : kTutorialOrbs) {
        if (item == orb) return true;
    }
    return false;
}

// Reads one piece's fields; the first fault wins.
class PieceReader {
public:
    // Keeps a reference to the object, so the JSON must outlive the reader.
    PieceReader(const nlohmann::json& object, int index, const char* typeName)
        : object_(object), index_(index), typeName_(typeName) {}

    // Only notes the names; finishFields() does the testing. "type" is always let through because
    // readPiece takes it before any other field.
    void allow(std::initializer_list<const char*> names) {
        allowed_.insert(names.begin(), names.end());
        allowed_.insert("type");
    }

    // Leaves out untouched when an optional field is absent, so the caller's default stands. Both
    // bounds are allowed values: with 1 to 300, 300 passes and 301 is refused.
    void number(const char* name, double& out, double min, double max, bool required) {
        if (failed()) return;
        auto it = object_.find(name);
        if (it == object_.end()) {
            if (required) fail(name, "is missing");
            return;
        }
        if (!it->is_number() || !std::isfinite(it->get<double>())) return fail(name, "must be a number");
        const double v = it->get<double>();
        if (v < min || v > max) {
            return fail(name, describe(v) + " is out of range (" + describe(min) + " to " + describe(max) + ")");
        }
        out = v;
    }

    // A number written with a fraction, even 4.0, is refused. The value is compared as a long long
    // before it is narrowed, so 4294967297 is reported as out of range and does not wrap to 1.
    void integer(const char* name, int& out, int min, int max) {
        if (failed()) return;
        auto it = object_.find(name);
        if (it == object_.end()) return;
        if (!it->is_number_integer()) return fail(name, "must be a whole number");
        const auto v = it->get<long long>();
        if (v < min || v > max) {
            return fail(name, std::to_string(v) + " is out of range (" + std::to_string(min) + " to " +
                                  std::to_string(max) + ")");
        }
        out = static_cast<int>(v);
    }

    void flag(const char* name, bool& out) {
        if (failed()) return;
        auto it = object_.find(name);
        if (it == object_.end()) return;
        if (!it->is_boolean()) return fail(name, "must be true or false");
        out = it->get<bool>();
    }

    // An absent field passes here, so a caller that requires one has to test for it separately.
    // The message quotes at most 40 characters of the value, which keeps a long one from swamping
    // it.
    void text(const char* name, std::string& out, bool (*valid)(const std::string&), const char* expected) {
        if (failed()) return;
        auto it = object_.find(name);
        if (it == object_.end()) return;
        if (!it->is_string()) return fail(name, "must be a string");
        const auto v = it->get<std::string>();
        if (!valid(v)) return fail(name, "\"" + v.substr(0, 40) + "\" is not " + expected);
        out = v;
    }

    // Called after the known fields have been read, so a bad value among them is reported ahead of
    // an unknown name.
    void finishFields() {
        if (failed()) return;
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            if (!allowed_.count(it.key())) return fail(it.key(), "is not a field of this piece");
        }
    }

    // Keeps the first fault and ignores later ones. The reading methods return at once after a
    // fault, so callers can list their fields without testing after each.
    void fail(const std::string& field, const std::string& message) {
        if (!failed()) error_ = refusal(index_, field, std::string(message));
    }
    [[nodiscard]] bool failed() const { return error_.has_value(); }
    [[nodiscard]] const std::optional<CourseError>& error() const { return error_; }
    [[nodiscard]] const char* typeName() const { return typeName_; }

    // At most six significant digits and no trailing zeros: 0.5 gives "0.5", 300 gives "300" and
    // 1000000 gives "1e+06".
    static std::string describe(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

private:
    const nlohmann::json& object_;
    int index_;
    const char* typeName_;
    std::set<std::string> allowed_;
    std::optional<CourseError> error_;
};

bool isNone(const std::string& v) { return v.empty(); }
// Empty is accepted and means the road carries no item.
bool isStraightItem(const std::string& v) {
    return v.empty() || v == "boost" || v == "nitro" || v == "gun" || v == "health" || v == "oil" || v == "rocket" ||
           v == "canister";
}
bool isBendItem(const std::string& v) { return v.empty() || v == "star" || isTutorialOrb(v); }
// Unlike a road or a bend, a pickup has to hold something, so empty is not accepted.
bool isPickupItem(const std::string& v) {
    return v == "star" || v == "boost" || v == "nitro" || v == "gun" || isTutorialOrb(v);
}
// 1 to 48 characters. The cast matters: isalnum is undefined for a negative char, which a byte
// above 127 may be.
bool isName(const std::string& v) {
    if (v.empty() || v.size() > 48) return false;
    for (char c : v) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}
// Looks at the characters and the length only; nothing is decoded here.
bool isBase64(const std::string& v) {
    for (char c : v) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    }
    return v.size() % 4 == 0;
}

// Reads the type first, since it decides which fields are allowed and in what ranges. Returns
// nothing when the piece is sound. The rules here concern the piece alone; its place among the
// others is the caller's to judge.
std::optional<CourseError> readPiece(const nlohmann::json& value, int index, Piece& piece) {
    if (!value.is_object()) return refusal(index, "", "a piece must be an object");
    auto type = value.find("type");
    if (type == value.end()) return refusal(index, "type", "is missing");
    if (!type->is_string()) return refusal(index, "type", "must be a string");
    const auto name = type->get<std::string>();
    const auto kind = pieceTypeFromName(name);
    if (!kind) return refusal(index, "type", "\"" + name.substr(0, 40) + "\" is not a piece");
    // Set before the fields are read, so the caller can name the type when one of them is refused.
    piece.type = *kind;
    PieceReader r(value, index, pieceTypeName(*kind));
    switch (*kind) {
        case PieceType::Start:
        case PieceType::Shooting: r.allow({}); break;
        case PieceType::Straight:
            r.allow({"length", "stars", "item", "rails"});
            r.number("length", piece.length, 1, 300, true);
            r.integer("stars", piece.stars, 0, 8);
            r.text("item", piece.item, isStraightItem,
                   "\"boost\", \"nitro\", \"gun\", \"health\", \"oil\", \"rocket\" or \"canister\"");
            r.flag("rails", piece.rails);
            break;
        case PieceType::Bend:
            r.allow({"angle", "radius", "bank", "item"});
            r.number("angle", piece.angle, -180, 180, true);
            // Cuts a hole in the range around 0: -5 and 5 pass, 4.9 does not. Without the failed()
            // test, a missing angle would be compared by its default.
            if (!r.failed() && std::abs(piece.angle) < 5) r.fail("angle", "must turn at least 5 degrees");
            r.number("radius", piece.radius, 10, 300, true);
            r.number("bank", piece.bank, 0, 30, false);
            r.text("item", piece.item, isBendItem, "\"star\" or a tutorial orb");
            break;
        case PieceType::Climb:
        case PieceType::Descend:
            r.allow({"length", "rise"});
            r.number("length", piece.length, 4, 100, true);
            r.number("rise", piece.rise, 0.5, 20, true);
            break;
        case PieceType::Drop:
            r.allow({"gap", "rise"});
            r.number("gap", piece.gap, 1, 20, true);
            r.number("rise", piece.rise, 0.5, 20, true);
            break;
        case PieceType::Jump:
            r.allow({"length", "rise", "gap", "counted"});
            r.number("length", piece.length, 3, 30, true);
            r.number("rise", piece.rise, 0.3, 6, true);
            // The upper bound is deliberately loose, so that a gap that is merely too wide reaches
            // the next test and its more helpful message.
            r.number("gap", piece.gap, 0, 1e9, false);
            if (!r.failed() && piece.gap > kMaxJumpGap) {
                r.fail("gap", PieceReader::describe(piece.gap) + " m is too wide to jump (at most " +
                                  PieceReader::describe(kMaxJumpGap) + " m; a flight carries the vehicle farther)");
            }
            r.flag("counted", piece.counted);
            break;
        case PieceType::Flight:
            r.allow({"length", "rise", "gap", "full", "turn"});
            r.number("length", piece.length, 3, 30, true);
            r.number("rise", piece.rise, 0.3, 6, true);
            r.number("gap", piece.gap, 8, 40, true);
            r.flag("full", piece.full);
            r.flag("turn", piece.turn);
            if (!r.failed() && piece.full && piece.turn) r.fail("turn", "a full flight cannot also turn");
            break;
        case PieceType::Checkpoint: {
            r.allow({"order"});
            // -1 means no order was given; a stated one is at least 0, so the two cannot be
            // confused.
            int order = -1;
            r.integer("order", order, 0, 1000);
            piece.stars = order;  // checked against the gates before it by the caller
            break;
        }
        case PieceType::Pickup:
            r.allow({"item", "ahead"});
            // text() accepts an absent field, so the requirement is tested here. Once this fails,
            // the calls below do nothing.
            if (!value.contains("item")) r.fail("item", "is missing");
            r.text("item", piece.item, isPickupItem, "a star, \"boost\", \"nitro\", \"gun\" or a tutorial orb");
            r.number("ahead", piece.ahead, -100, 100, false);
            break;
        case PieceType::Finish:
            r.allow({"length"});
            // Set first, so that it stands when the file gives no length.
            piece.length = 50;
            r.number("length", piece.length, 10, 200, false);
            break;
    }
    (void)isNone;
    // Has to come last: it compares the object's keys with what the case above allowed.
    r.finishFields();
    return r.error();
}

}  // namespace

// For example: piece 3, field "type": is missing. A fault of the whole course begins with "course"
// instead, and the type's name is added in brackets when it is known.
std::string CourseError::text() const {
    std::string where = piece < 0 ? "course" : "piece " + std::to_string(piece);
    if (piece >= 0 && !pieceType.empty()) where += " (" + pieceType + ")";
    if (!field.empty()) where += ", field \"" + field + "\"";
    return where + ": " + message;
}

CourseResult readCourse(std::string_view text, const CourseLimits& limits) {
    // Tested before parsing, so an oversized text costs no more than this comparison.
    if (text.size() > limits.maxBytes) {
        return refusal(-1, "",
                       "the file is " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(limits.maxBytes) + " a course may have");
    }
    std::string parseError;
    auto tree = engine::parseJsonTree(text, &parseError, {limits.maxBytes, limits.maxDepth});
    if (!tree) return refusal(-1, "", "not a course file: " + parseError);
    if (!tree->is_object()) return refusal(-1, "", "a course must be a JSON object");
    const auto& root = *tree;
    static const std::set<std::string> fields = {"version", "name", "level", "width", "water", "pieces", "author"};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!fields.count(it.key())) return refusal(-1, it.key(), "is not a field of a course");
    }
    auto version = root.find("version");
    if (version == root.end()) return refusal(-1, "version", "is missing");
    // Compared as a long long, so a huge number cannot shrink into the right version.
    if (!version->is_number_integer() || version->get<long long>() != Course::kVersion) {
        return refusal(
            -1, "version",
            version->dump() + " is not a version this game reads (" + std::to_string(Course::kVersion) + ")");
    }

    Course course;
    // The same reader serves the course's own fields, with -1 in place of a piece's index.
    PieceReader top(root, -1, "course");
    top.allow({"version", "name", "level", "width", "water", "pieces", "author"});
    if (!root.contains("name")) top.fail("name", "is missing");
    top.text("name", course.name, isName, "a name of letters, digits, '-' and '_' (at most 48)");
    top.integer("level", course.level, 0, 19);
    top.number("width", course.width, 6, 20, false);
    top.flag("water", course.water);
    // One test covers all the calls above, because the first fault is kept.
    if (top.error()) return *top.error();

    if (auto author = root.find("author"); author != root.end()) {
        if (!author->is_object()) return refusal(-1, "author", "must be an object");
        AuthorRun run;
        PieceReader a(*author, -1, "author");
        a.allow({"time", "replay"});
        a.number("time", run.time, 0.001, 1e6, true);
        if (!author->contains("replay")) a.fail("replay", "is missing");
        a.text("replay", run.replay, isBase64, "base64");
        a.finishFields();
        if (a.error()) {
            auto e = *a.error();
            // Shows which object the field is in: a bad time is reported as "author.time".
            e.field = "author." + e.field;
            return e;
        }
        course.author = run;
    }

    auto pieces = root.find("pieces");
    if (pieces == root.end()) return refusal(-1, "pieces", "is missing");
    if (!pieces->is_array()) return refusal(-1, "pieces", "must be a list");
    // Counted before any piece is read, so a list that is too long is refused without going
    // through it.
    if (static_cast<int>(pieces->size()) > limits.maxPieces) {
        return refusal(-1, "pieces",
                       std::to_string(pieces->size()) + " pieces are more than the " +
                           std::to_string(limits.maxPieces) + " a course may have");
    }
    int checkpoints = 0;
    // Height of the road above the ground, to which only climbs, descents and drops contribute;
    // the rise of a jump or a flight does not. After a climb of 3 and a descent of 2 it is 1, so a
    // drop of 3 is refused as going 2 m below the ground.
    double height = 0;
    for (size_t i = 0; i < pieces->size(); ++i) {
        const int index = static_cast<int>(i);
        Piece piece;
        if (auto error = readPiece((*pieces)[i], index, piece)) {
            if (error->field != "type") error->pieceType = pieceTypeName(piece.type);
            return *error;
        }
        const bool first = i == 0;
        // One comparison catches both faults: a first piece that is not a start, and a start
        // anywhere later.
        if (first != (piece.type == PieceType::Start)) {
            return refusal(index, "type", first ? "a course begins with its start" : "a course has one start");
        }
        if (piece.type == PieceType::Finish && i + 1 != pieces->size()) {
            // The fault is put on the piece after the finish, the one that should not be there.
            return refusal(index + 1, "type", "nothing may follow the finish");
        }
        if (piece.type == PieceType::Checkpoint) {
            // readPiece left the stated order in stars, or -1 for none. It must equal the number
            // of checkpoints before this one, so the first is 0.
            if (piece.stars >= 0 && piece.stars != checkpoints) {
                return refusalOf(piece, index, "order",
                                 "checkpoint " + std::to_string(piece.stars) + " is out of order (this is checkpoint " +
                                     std::to_string(checkpoints) + ")");
            }
            // The order was only borrowing this field; a checkpoint leaves here with no stars.
            piece.stars = 0;
            ++checkpoints;
        }
        if (piece.type == PieceType::Climb) height += piece.rise;
        if (piece.type == PieceType::Descend || piece.type == PieceType::Drop) {
            // The small allowance lets a road return to the ground even when adding decimal rises
            // has left a rounding error.
            if (piece.rise > height + 1e-6) {
                return refusalOf(piece, index, "rise",
                                 "goes " + PieceReader::describe(piece.rise - height) + " m below the ground");
            }
            height -= piece.rise;
        }
        course.pieces.push_back(piece);
    }
    // Must precede the test below, since back() on an empty list is undefined.
    if (course.pieces.empty()) return refusal(-1, "pieces", "a course begins with its start");
    if (course.pieces.back().type != PieceType::Finish) {
        return refusal(static_cast<int>(course.pieces.size()) - 1, "type",
                       "the finish is not connected: a course ends with its finish");
    }
    return course;
}

// Writes the fields in the order they are set here, which ordered_json preserves. Several are
// written only when they say something, such as rails when it is false or bank when it is not 0.
std::string writeCourse(const Course& course) {
    nlohmann::ordered_json root;
    root["version"] = Course::kVersion;
    root["name"] = course.name;
    // A negative level means none is set; the reader accepts only 0 to 19, so it is left out.
    if (course.level >= 0) root["level"] = course.level;
    root["width"] = course.width;
    root["water"] = course.water;
    // ordered_json keeps its members in a vector, so adding another key to root may move this list
    // and leave the reference dangling. The author is therefore added after the last use of it.
    auto& pieces = root["pieces"] = nlohmann::ordered_json::array();
    int checkpoints = 0;
    for (const auto& p : course.pieces) {
        nlohmann::ordered_json o;
        o["type"] = pieceTypeName(p.type);
        switch (p.type) {
            case PieceType::Start:
            case PieceType::Shooting: break;
            case PieceType::Straight:
                o["length"] = p.length;
                if (p.stars) o["stars"] = p.stars;
                if (!p.item.empty()) o["item"] = p.item;
                if (!p.rails) o["rails"] = false;
                break;
            case PieceType::Bend:
                o["angle"] = p.angle;
                o["radius"] = p.radius;
                if (p.bank) o["bank"] = p.bank;
                if (!p.item.empty()) o["item"] = p.item;
                break;
            case PieceType::Climb:
            case PieceType::Descend:
                o["length"] = p.length;
                o["rise"] = p.rise;
                break;
            case PieceType::Drop:
                o["gap"] = p.gap;
                o["rise"] = p.rise;
                break;
            case PieceType::Jump:
                o["length"] = p.length;
                o["rise"] = p.rise;
                o["gap"] = p.gap;
                if (!p.counted) o["counted"] = false;
                break;
            case PieceType::Flight:
                o["length"] = p.length;
                o["rise"] = p.rise;
                o["gap"] = p.gap;
                if (p.full) o["full"] = true;
                if (p.turn) o["turn"] = true;
                break;
            // Numbered afresh by position. When the middle one of checkpoints 0, 1 and 2 is
            // removed, the rest are written as 0 and 1, which is the order the reader demands.
            case PieceType::Checkpoint: o["order"] = checkpoints++; break;
            case PieceType::Pickup:
                o["item"] = p.item;
                if (p.ahead) o["ahead"] = p.ahead;
                break;
            case PieceType::Finish: o["length"] = p.length; break;
        }
        pieces.push_back(std::move(o));
    }
    if (course.author) root["author"] = {{"time", course.author->time}, {"replay", course.author->replay}};
    return root.dump(1) + "\n";
}

// The size limit applies twice, to the file as it is read and to the text in readCourse. A fault
// in the content is prefixed with the file's path; a failure to read is passed on as it came.
std::optional<Course> readCourseFile(const std::filesystem::path& file, std::string& error,
                                     const CourseLimits& limits) {
    engine::FileRead read = engine::readFileBounded(file, limits.maxBytes, "course");
    if (!read) {
        error = read.error;
        return std::nullopt;
    }
    auto result = readCourse(read.bytes, limits);
    if (auto* refusal = std::get_if<CourseError>(&result)) {
        error = file.string() + ": " + refusal->text();
        return std::nullopt;
    }
    return std::get<Course>(std::move(result));
}

// Writes whatever course it is given, so a caller that wants a readable file has to check the
// course first. The error is set only on failure.
bool writeCourseFile(const std::filesystem::path& file, const Course& course, std::string& error) {
    std::string why;
    if (engine::writeFileAtomically(file, writeCourse(course), &why)) return true;
    error = file.string() + ": " + why;
    return false;
}

}  // namespace course
