/*
 * Lays a course out piece by piece and turns it into two JSON documents, the environment scene and
 * the level template, plus the route as a line of points. buildCourse feeds each piece to one
 * Walker, which keeps the road's current position, height and heading; a piece is laid ahead of
 * that pose, and those that lengthen the road then move it on. On the way the road parts, run
 * items, checkpoints, route points and ground extent pile up in the walker. Only after the last
 * piece may result() assemble the documents, since it moves the piles out and sizes ground and
 * water from the final extent. Objects refer to each other by path strings, so a name or a parent
 * can't change without the paths built from it.
 */
#include "course/CourseBuilder.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace course {

namespace {

using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
// Road boxes are centred half of this below the road height, so that height is the driving surface
// and a road at height 0 has its underside at -1.
constexpr double kRoadThickness = 1.0;
constexpr double kDryGroundTop = -1.0;  // the roads of a dry course lie on the ground
constexpr double kWaterTop = -1.6;      // just under the road boxes of a lake course
constexpr double kLakeBedTop = -6.0;
// Basic thickness of the crash volume over dry ground; crashZones adds 0.4 and sinks it a little,
// giving a layer from -1.4 to -0.4.
constexpr double kCrashLayer = 0.6;
// Centre of the catch-all volume under everything. It is 10 high, so it spans -35 to -25.
constexpr double kFallDepth = -30.0;
// Where the vehicle's root rides above the road, and how far behind its nose: a trigger across the road
// meets the nose first.
constexpr double kRideHeight = 0.6;
// Subtracted from a trigger's distance to find where the root is when the nose touches it.
constexpr double kNose = 2.5;
// A forced move that lets go after a second has covered this share of the way.
const double kAutoShare = 1 - std::exp(-1.0);
// A flight lets go this far before the far edge of the gap, at kReleaseHeight above the road the
// ramp started from, so the vehicle comes down onto the next road instead of into its edge.
constexpr double kReleaseShort = 6.0;
constexpr double kReleaseHeight = 4.0;

// These five are written as the "action" number of an OnTriggerReation component. They are stored
// in the documents as plain integers, so they must stay equal to what that component reads.
constexpr int kEnableTarget = 0;
constexpr int kAssignPosition = 3;
constexpr int kCallEvent = 4;
constexpr int kAssignPositionAndRotation = 5;
constexpr int kShootInArea = 9;
constexpr int kTargetHealth = 30;
constexpr int kDrumHealth = 20;

// Shared by every star that star() lays.
const char* const kStarColour = "#ffd23f";

// Numbers as the content files hold them: three places (a half to the even one, as the generator
// rounds), whole values without a fraction, no -0.
json num(double v) {
    // nearbyint follows the current rounding mode, by default half to even: 0.0625 becomes 62.5,
    // then 62, and is written as 0.062. A tiny negative such as -0.0002 rounds to -0 and leaves
    // through the next line as a plain 0.
    double r = std::nearbyint(v * 1000.0) / 1000.0;
    if (r == 0) return 0;
    // Beyond 1e9 the value stays floating point, which keeps the cast well inside the integer
    // range.
    if (r == std::floor(r) && std::abs(r) < 1e9) return static_cast<long long>(r);
    return r;
}

// Rounds each number through num(), so positions and sizes built here follow one format.
json vec(std::initializer_list<double> values) {
    json out = json::array();
    for (double v : values) out.push_back(num(v));
    return out;
}

json vec3(const Point& p) { return vec({p[0], p[1], p[2]}); }

// A scene object under construction. The setters can be chained in any order, and the object
// becomes JSON only when it is converted, which happens implicitly when it is passed where json is
// expected. After that the JSON is independent: later changes to the Obj don't reach it.
struct Obj {
    std::string name;
    // Start as arrays, not null, so an object without parts can be tested with empty() and
    // assigned whole from another array.
    json components = json::array();
    json children = json::array();
    std::optional<Point> position, rotation, scale;
    std::string tag;
    bool active = true;

    Obj(std::string n) : name(std::move(n)) {}
    // Each setter on a temporary hands the temporary on, so a chain ends in a move, not a copy: the
    // documents are built of thousands of these.
#define STUNTS_OBJ_SETTER(NAME, ARG, BODY) \
    Obj& NAME(ARG)& {                      \
        BODY;                              \
        return *this;                      \
    }                                      \
    Obj&& NAME(ARG)&& {                    \
        BODY;                              \
        return std::move(*this);           \
    }
    STUNTS_OBJ_SETTER(comp, json c, components.push_back(std::move(c)))
    STUNTS_OBJ_SETTER(child, json c, children.push_back(std::move(c)))
    STUNTS_OBJ_SETTER(at, Point p, position = p)
    STUNTS_OBJ_SETTER(turned, Point r, rotation = r)
    STUNTS_OBJ_SETTER(sized, Point s, scale = s)
    STUNTS_OBJ_SETTER(tagged, std::string t, tag = std::move(t))
#undef STUNTS_OBJ_SETTER
    Obj& inactive() & {
        active = false;
        return *this;
    }
    Obj&& inactive() && {
        active = false;
        return std::move(*this);
    }
    // A named Obj is converted by copying its parts and stays usable; a temporary, or one passed
    // through std::move, gives its arrays away. Use std::move for large groups.
    operator json() const& { return toJson(components, children); }
    operator json() && { return toJson(std::move(components), std::move(children)); }

private:
    // Takes both arrays by value so that each conversion above decides between copy and move.
    // Fields left at their defaults are not written at all: no tag, active true, no transform, no
    // components, no children.
    json toJson(json c, json k) const {
        json o = {{"name", name}};
        if (!tag.empty()) o["tag"] = tag;
        if (!active) o["active"] = false;
        if (position) o["position"] = vec3(*position);
        if (rotation) o["rotation"] = vec3(*rotation);
        if (scale) o["scale"] = vec3(*scale);
        if (!c.empty()) o["components"] = std::move(c);
        if (!k.empty()) o["children"] = std::move(k);
        return o;
    }
};

// Leaves "fields" out for null as well as for an empty object, so a component without settings is
// only its type.
json comp(const char* type, json fields = nullptr) {
    json c = {{"type", type}};
    if (!fields.is_null() && !fields.empty()) c["fields"] = std::move(fields);
    return c;
}

// Describes one operation for an event listener's response list. Without a component the operation
// is addressed to the target object itself, as with SetActive; a null argument is left out,
// whereas false is kept.
json call(const std::string& target, const char* operation, const char* component = nullptr, json arg = nullptr) {
    json c = {{"target", target}};
    if (component) c["component"] = component;
    c["operation"] = operation;
    if (!arg.is_null()) c["arg"] = std::move(arg);
    return c;
}

// The size is the full width, height and length, centred on the object, so a volume meant to stand
// on the road has to be raised by half its height.
json trigger(double x, double y, double z) {
    return comp("BoxCollider", {{"isTrigger", true}, {"size", vec({x, y, z})}});
}

// A child that carries only a mesh, without a collider, so the parent's trigger or collider alone
// decides contact. Its position and scale are relative to the parent. Where one parent has two
// looks, the second is given a name of its own.
json look(int mesh, const char* colour, Point scale, Point position = {0, 0, 0}, std::optional<Point> rotation = {},
          const char* name = "Look") {
    Obj o(name);
    o.comp(comp("MeshRenderer", {{"mesh", mesh}, {"color", colour}})).at(position).sized(scale);
    if (rotation) o.turned(*rotation);
    return o;
}

json raiserAction(const std::string& channel) {
    return comp("OnTriggerReation", {{"action", kCallEvent}, {"eventToCall", channel}});
}

// Depth first: an object's own components are noted before those of its children. The linear
// search keeps the order of first use, which a set would lose, and the list of distinct types
// stays short.
void walkTypes(const json& o, json& types) {
    if (auto it = o.find("components"); it != o.end()) {
        for (const auto& c : *it) {
            const auto& t = c["type"];
            if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
        }
    }
    if (auto it = o.find("children"); it != o.end()) {
        for (const auto& child : *it) walkTypes(child, types);
    }
}

// A scene or template document; "types" lists every component type used, in first-use order.
json document(json objects) {
    // The types are gathered before the objects are moved into the result; the other way round
    // there would be nothing left to walk.
    json types = json::array();
    for (const auto& o : objects) walkTypes(o, types);
    return {{"types", std::move(types)}, {"objects", std::move(objects)}};
}

// The event raised by each tutorial orb. The keys also decide in lay() which pickup items are
// tutorial objects; BoosterToPick is missing here because it carries a boost component and is
// tested for separately.
const std::map<std::string, std::string> kTutorialChannels = {{"BackPickUp", "TutorialBackPicked"},
                                                              {"RightPickUp", "TutorialRightPicked"},
                                                              {"LeftPickUp", "TutorialLeftPicked"},
                                                              {"BasicTutorialPickUp", "TutorialBasicPicked"}};

// The walker: where the road has reached, and everything laid so far.
class Walker {
public:
    // Keeps a reference to the course, which must outlive the walker. A level index of 0 or more
    // decides both names, so level 3 gives "Level3" and "Env3"; otherwise a course named "Lake"
    // gives "Lake" and "LakeEnv". The route starts with the origin, so it holds one point before
    // any piece is laid.
    Walker(const Course& course) : course_(course), w_(course.width) {
        name_ = course.level >= 0 ? "Level" + std::to_string(course.level) : course.name;
        environmentName_ = course.level >= 0 ? "Env" + std::to_string(course.level) : course.name + "Env";
        route_.push_back({0, 0, 0});
    }

    // Every piece starts at the pose the one before it left. Start, Checkpoint and Pickup leave
    // that pose and the route alone; the others move it to their far end, so the order of the
    // pieces is the shape of the road.
    void lay(const Piece& p) {
        switch (p.type) {
            case PieceType::Start: break;
            case PieceType::Straight: straight(p.length, p.rails, p.stars, p.item); break;
            case PieceType::Bend: bend(p.angle, p.radius, p.bank, p.item); break;
            case PieceType::Climb: climb(p.length, p.rise); break;
            case PieceType::Descend: descend(p.length, p.rise); break;
            case PieceType::Drop: dropOff(p.gap, p.rise); break;
            case PieceType::Jump: jump(p.length, p.rise, p.gap, p.counted); break;
            case PieceType::Flight: flight(p.length, p.rise, p.gap, p.full, p.turn); break;
            // Only the pose is noted here; levelTemplate() builds the gate, because its number and
            // paths come from its place in the list.
            case PieceType::Checkpoint: checkpoints_.push_back({{x_, y_, z_}, yaw_}); break;
            case PieceType::Shooting: shootingArea(); break;
            case PieceType::Pickup: {
                // Measured along the present heading and at the present height, 1.0 above the
                // road. A negative distance after a bend therefore goes straight back along the
                // new heading, not back around the curve.
                const Point position = spot(p.ahead, y_ + kRideHeight + 0.4);
                if (kTutorialChannels.count(p.item) || p.item == "BoosterToPick") {
                    tutorialPickup(p.item, position);
                } else {
                    pickup(p.item, position);
                }
                break;
            }
            case PieceType::Finish:
                // Noted before the run-out is laid, so the line stands where the run-out begins.
                // Laying another Finish would replace this pose.
                finish_ = {{x_, y_, z_}, yaw_};
                straight(p.length, true, 0, "");
                break;
        }
    }

    // Once, when every piece is laid: the documents take what was laid.
    BuiltCourse result() {
        // environment() empties the road parts and levelTemplate() empties the items and tutorial
        // objects. The route is only read by both, so it is still whole when it is copied out at
        // the end.
        BuiltCourse out;
        out.levelName = name_;
        out.environmentName = environmentName_;
        out.environment = environment();
        out.level = levelTemplate();
        out.route = route_;
        return out;
    }

    // With here() and yaw(), lets buildCourse note after each piece how far the road has come.
    [[nodiscard]] size_t routeSize() const { return route_.size(); }
    [[nodiscard]] Point here() const { return {x_, y_, z_}; }
    [[nodiscard]] double yaw() const { return yaw_; }

private:
    bool water() const { return course_.water; }

    std::string nextName(const std::string& kind) {
        // A kind seen for the first time starts at 0, so names run Star0, Star1 and so on.
        // Separate counters per kind keep names unique under one parent, which the paths rely on.
        int& n = counts_[kind];
        return kind + std::to_string(n++);
    }

    // Turns a distance ahead and a distance to the right into world x and z. Yaw is in degrees, 0
    // looks along +z and positive turns toward +x: at yaw 90, 10 ahead adds 10 to x, and 2 to the
    // side takes 2 from z. A negative side is to the left.
    std::pair<double, double> at(double ahead, double side = 0) const {
        const double a = yaw_ * kPi / 180.0;
        const double fx = std::sin(a), fz = std::cos(a), rx = std::cos(a), rz = -std::sin(a);
        return {x_ + fx * ahead + rx * side, z_ + fz * ahead + rz * side};
    }
    // The height is absolute, not measured from the road, so callers add y_ themselves.
    Point spot(double ahead, double height, double side = 0) const {
        auto [x, z] = at(ahead, side);
        return {x, height, z};
    }
    // Valid only for objects pushed straight into items_, since levelTemplate() hangs those under
    // the level's "Course" child. Anything deeper appends its own part to this path.
    std::string path(const std::string& name) const { return name_ + "/Course/" + name; }

    // Widens the ground rectangle to take in a point and a margin around it. The rectangle starts
    // as the origin alone, so the start is always inside.
    void grow(double x, double z, double margin) {
        extent_[0] = std::min(extent_[0], x - margin);
        extent_[1] = std::max(extent_[1], x + margin);
        extent_[2] = std::min(extent_[2], z - margin);
        extent_[3] = std::max(extent_[3], z + margin);
    }
    // Moves the pose along the heading only; height and route are the caller's business. at()
    // returns both coordinates as a finished pair, so assigning x_ can't disturb the computation
    // of z_.
    void advance(double length) {
        std::tie(x_, z_) = at(length);
        grow(x_, z_, w_);
    }
    // Adds a route point relative to the present pose without moving it. Without a height the
    // point lies on the road; a given height is absolute.
    void point(double ahead, std::optional<double> height = {}) {
        auto [x, z] = at(ahead);
        route_.push_back({x, height ? *height : y_, z});
    }

    // `ahead` and `heightCentre` place the middle of the box, and the size is width, height and
    // length along the heading. Nothing here moves the pose, so a piece can lay several boxes from
    // the same start.
    void box(const std::string& kind, const char* material, double ahead, double heightCentre, Point size,
             double side = 0, bool collider = true, double roll = 0) {
        auto [x, z] = at(ahead, side);
        Obj o(nextName(kind));
        o.comp(comp("MeshRenderer", {{"mesh", 0}, {"material", material}}));
        if (collider) o.comp(comp("BoxCollider"));
        pieces_.push_back(o.at({x, heightCentre, z}).turned({0, yaw_, roll}).sized(size));
    }

    // `bottom` is the height of the low edge, and the object's centre sits half the rise above it.
    // Reverse turns the wedge half round, so its high end faces back toward the road already laid,
    // as a descent needs.
    void wedge(const std::string& kind, double ahead, double length, double bottom, double rise, bool reverse = false) {
        auto [x, z] = at(ahead);
        Obj o(nextName(kind));
        o.comp(comp("MeshRenderer", {{"mesh", 1}, {"material", "Ramp"}})).comp(comp("MeshCollider"));
        pieces_.push_back(
            o.at({x, bottom + rise / 2, z}).turned({0, yaw_ + (reverse ? 180 : 0), 0}).sized({w_, rise, length}));
    }

    // ---- run content --------------------------------------------------------------------------------

    std::string item(const std::string& kind, json comps, Point position, json children = json::array(),
                     std::string tag = {}) {
        // The name is fixed before the object is built and handed back, because a caller may need
        // it for a path. The item takes the road's heading, so its trigger lies square across the
        // road.
        const std::string name = nextName(kind);
        Obj o(name);
        o.components = std::move(comps);
        o.children = std::move(children);
        items_.push_back(o.at(position).turned({0, yaw_, 0}).tagged(std::move(tag)));
        return name;
    }

    void star(Point position) {
        item("Star", {trigger(3, 3, 2.5), comp("PickUp_Class", {{"eventToCall", "StarPicked"}})}, position,
             {look(2, kStarColour, {1.3, 0.18, 1.3}, {0, 0.3, 0}, Point{90, 0, 0})});
    }

    // An item name that matches none of the branches lays nothing.
    void pickup(const std::string& kind, Point position) {
        if (kind == "star") {
            star(position);
        } else if (kind == "nitro") {
            // The vehicle's nitro fills up from it; the course's first is tagged "AutoNitro" (in kids mode it
            // also fires the nitro by itself).
            const char* tag = counts_.count("Nitro") ? "Nitor" : "AutoNitro";
            // The tag has to be settled before this call: item() asks nextName for a "Nitro" name,
            // which creates the very counter the test above looks for.
            item("Nitro", {trigger(3, 3, 2)}, position,
                 {look(2, "#e53935", {0.8, 1.4, 0.8}, {0, 0.2, 0}),
                  look(2, "#f4f4f4", {0.82, 0.3, 0.82}, {0, 0.5, 0}, {}, "Band")},
                 tag);
        } else if (kind == "health" || kind == "oil" || kind == "rocket") {
            // Raises its channel once and goes: "GamePlay" shows its effect (health gives health back).
            const bool health = kind == "health", oil = kind == "oil";
            item(health ? "Health"
                 : oil  ? "Oil"
                        : "Rocket",
                 {trigger(3, 3, 2.5), comp("PickUp_Class", {{"eventToCall", health ? "HealthPicked"
                                                                            : oil  ? "OilPicked"
                                                                                   : "RocketPicked"}})},
                 position,
                 {look(0,
                       health ? "#43a047"
                       : oil  ? "#5d4037"
                              : "#f0a020",
                       {1.1, 1.1, 1.1}, {0, 0.2, 0}),
                  look(0, "#f4f4f4", {1.14, 0.25, 0.4}, {0, 0.2, 0}, {}, "Cross")});
        } else if (kind == "canister") {
            // Tagged "Nos": driven through, it greys out and the meter's picture fills.
            item("Canister", {trigger(3, 3, 2), comp("MeshRenderer", {{"mesh", 2}, {"color", "#36c5f0"}})}, position,
                 json::array(), "Nos");
        } else if (kind == "boost") {
            // A boost raises its event through its own component, unlike the items that use
            // PickUp_Class.
            item("Boost", {trigger(3, 3, 2), comp("BoostPickUP", {{"boostPickUp", "BoostPicked"}})}, position,
                 {look(1, "#36c5f0", {1.6, 0.5, 1.2}, {0, -0.3, 0}),
                  look(1, "#36c5f0", {1.6, 0.5, 1.2}, {0, 0.4, 0}, {}, "Chevron")});
        } else if (kind == "gun") {
            item("Gun",
                 {trigger(3, 3, 2),
                  comp("Gun", {{"eventToTrigger", "GunPicked"}, {"gunNo", 0}, {"tagToDetect", "Player"}})},
                 position,
                 {look(0, "#2a2a2a", {0.7, 0.6, 1.2}),
                  look(2, "#2a2a2a", {0.25, 1.2, 0.25}, {0, 0.1, 1.0}, Point{90, 0, 0}, "Barrel")});
        }
    }

    // A volume across the road `ahead`, from `base` (the road) up.
    std::string roadTrigger(const std::string& kind, double ahead, json comps, std::optional<double> base = {},
                            double depth = 1.5, double height = 4.0) {
        // Without a base the volume stands on the road at y_. On a ramp the callers pass the
        // slope's height at that spot less 0.5, which sinks the volume slightly into the surface
        // so there is no gap under it.
        const double bottom = base ? *base : y_;
        json all = json::array({trigger(w_, height, depth)});
        for (auto& c : comps) all.push_back(c);
        return item(kind, std::move(all), spot(ahead, bottom + height / 2));
    }

    // The components of a trigger that raises one event; roadTrigger puts the volume itself in
    // front of them.
    json raiser(const char* channel) { return json::array({raiserAction(channel), comp("EventRaiser")}); }

    void spread(double length, int stars, const std::string& pickupKind) {
        // The pickup counts as one more slot after the stars, and the slots are spaced evenly with
        // both ends left free. A length of 60 with 2 stars and a pickup gives 3 slots: stars at 15
        // and 30, the pickup at 45. With no slots the loop doesn't run.
        const int slots = stars + (pickupKind.empty() ? 0 : 1);
        for (int k = 0; k < slots; ++k) {
            const Point position = spot(length * (k + 1) / (slots + 1), y_ + kRideHeight + 0.4);
            if (k < stars) {
                star(position);
            } else {
                pickup(pickupKind, position);
            }
        }
    }

    // ---- pieces -------------------------------------------------------------------------------------

    void straight(double length, bool rails, int stars, const std::string& pickupKind, double roll = 0) {
        // Everything in this method is measured from the start of the stretch, so advance() has to
        // stay last.
        spread(length, stars, pickupKind);
        // The extra 0.05 lets neighbouring boxes overlap by a hair, so no seam opens between two
        // pieces.
        box("Road", "Asphalt", length / 2, y_ - kRoadThickness / 2, {w_, kRoadThickness, length + 0.05}, 0, true, roll);
        if (rails) {
            for (int side : {-1, 1}) {
                // With a width of 13 the rail's centre is 6.7 from the middle; it is 0.4 wide, so
                // its inner face stands on the road's edge at 6.5 and takes no driving width.
                box("Rail", "Rail", length / 2, y_ + 0.4, {0.4, 0.8, length}, side * (w_ / 2 + 0.2));
            }
        }
        if (y_ > 0.5) pillars(length);
        // Route points at most 10 apart: a length of 25 gives 3 steps, at 8.33, 16.67 and 25. The
        // last one always falls on the end of the stretch, and the minimum of 1 keeps that end
        // point for very short ones.
        const int steps = std::max(1, static_cast<int>(std::ceil(length / 10.0)));
        for (int k = 1; k <= steps; ++k) point(length * k / steps);
        advance(length);
    }

    // Looks only: the elevated road stands on them.
    void pillars(double length) {
        // Pillars reach from the ground, or the lake bed, to the underside of the road. On dry
        // land a road at height 8 gets pillars 8 high, centred at 3.
        const double bottom = water() ? kLakeBedTop : kDryGroundTop;
        const double height = y_ - kRoadThickness - bottom;
        // One pillar every 15, beginning 1 from the start. A length of 30 gives three, at 1, 16
        // and 29: the third would stand at 31, and the minimum pulls it back to 1 before the end.
        for (int k = 0; k < static_cast<int>(std::floor(length / 15)) + 1; ++k) {
            box("Pillar", "Pillar", std::min(length - 1, 1.0 + k * 15), bottom + height / 2, {w_ * 0.4, height, 1.2}, 0,
                false);
        }
    }

    // Chords of at most 10 degrees; the item sits on the middle joint, where the vehicle passes.
    void bend(double angle, double radius, double bank, const std::string& itemKind) {
        // A bend of 45 degrees becomes 5 chords of 9 degrees each. At least two are laid, so there
        // is always an inner joint to carry the item.
        const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(angle) / 10.0)));
        const double turn = angle / steps;
        // The straight line between two points on the arc, so the joints lie exactly on the given
        // radius: at radius 40 and 9 degrees it is 80 * sin(4.5 degrees), about 6.28. The absolute
        // value keeps it positive for left bends.
        const double chord = 2 * radius * std::sin(std::abs(turn) * kPi / 180.0 / 2);
        // The road leans into the bend: its outer edge rises.
        const double roll = angle > 0 ? -bank : bank;
        for (int k = 0; k < steps; ++k) {
            // Half of the turn is made before the chord and half after it, so the chord points
            // midway between the headings at its two ends. The headings at the joints then follow
            // the arc, and the halves add up to exactly the whole angle.
            yaw_ += turn / 2;
            straight(chord, true, 0, "", roll);
            yaw_ += turn / 2;
            // A square pad over each joint closes the notch on the outside of the bend.
            box("Pad", "Asphalt", 0, y_ - kRoadThickness / 2 - 0.01, {w_, kRoadThickness, w_}, 0, true, roll);
            // By now the pose is at the end of chord k with its turn complete, so distance 0 is
            // the joint itself. With 10 chords this is after the fifth; with 5, integer division
            // picks the joint after the second.
            if (!itemKind.empty() && k == steps / 2 - 1) {
                const Point position = spot(0, y_ + kRideHeight + 0.4);
                if (itemKind == "star") {
                    star(position);
                } else {
                    tutorialPickup(itemKind, position);
                }
            }
        }
    }

    // The road's height stays as it was: the rise belongs to the ramp only, and the landing is
    // level with the foot of the ramp. Use a drop to land lower.
    void jump(double ramp, double rise, double gap, bool counted) {
        wedge("Ramp", ramp / 2, ramp, y_, rise);
        ramps_.push_back({x_, z_, yaw_});
        // Halfway up the ramp, so the air score is already running when the wheels leave its end.
        if (counted) roadTrigger("AirStart", ramp * 0.5, raiser("AirScoreStart"), y_ + rise * 0.5 - 0.5);
        point(ramp / 2, y_ + rise / 2);
        point(ramp, y_ + rise);
        if (gap > 0) {
            // The route crosses the gap at the height of the ramp's end and comes back to road
            // height at the landing, once advance() has moved the pose there.
            point(ramp + gap / 2, y_ + rise);
            advance(ramp + gap);
            point(0);
        } else {
            // A kicker has no gap, so an ordinary road slab runs under the ramp and the next piece
            // starts at the ramp's high end.
            box("Road", "Asphalt", ramp / 2, y_ - kRoadThickness / 2, {w_, kRoadThickness, ramp});
            advance(ramp);
        }
        // The pose is already past the ramp and any gap, so this stands 16 beyond the landing.
        if (counted) roadTrigger("AirStop", 16, raiser("AirScoreStop"));
    }

    // A trigger on the ramp carries the vehicle, in slow motion, toward a point over the gap; from there it
    // flies on and lands on the far side.
    void flight(double ramp, double rise, double gap, bool full, bool turn) {
        // The height at the foot of the ramp. All heights below count from it, and the road goes
        // on at the same level beyond the gap.
        const double y0 = y_;
        wedge("Ramp", ramp / 2, ramp, y0, rise);
        ramps_.push_back({x_, z_, yaw_});
        roadTrigger("AirStart", ramp * 0.35, raiser("AirScoreStart"), y0 + rise * 0.35 - 0.5);
        // The pairs below are distance ahead and absolute height. With ramp 20, rise 5, gap 60 and
        // y0 0, the trigger is at 15, so the root is at 12.5 when the nose meets it, at height
        // 3.125 + 0.6 = 3.725. The release point is 74 ahead, at 4.6.
        const double entry = ramp * 0.75;
        const double start[2] = {entry - kNose, y0 + rise * (entry - kNose) / ramp + kRideHeight};
        const double release[2] = {ramp + gap - kReleaseShort, y0 + kReleaseHeight + kRideHeight};
        // A full flight is carried to its target, so target and release point are the same.
        // Otherwise the move covers only about 0.632 of the way before it lets go, so the target
        // is set further out: 12.5 + 61.5 / 0.632 is about 109.8, and the vehicle is let go near
        // 74.
        const double share = full ? 1.0 : kAutoShare;
        const double target[2] = {start[0] + (release[0] - start[0]) / share,
                                  start[1] + (release[1] - start[1]) / share};
        // An object with nothing but a position and heading. It is pushed straight into items_, so
        // that path(name) below finds it.
        const std::string name = nextName("FlightTarget");
        items_.push_back(Obj(name).at(spot(target[0], target[1])).turned({0, yaw_, 0}));
        // Laid before the trigger because the trigger needs the camera's name, both for its path
        // and for the event that starts its timer.
        const std::string camera = actionCamera(ramp + gap / 2, y0);
        roadTrigger("Flight", entry,
                    {comp("OnTriggerReation", {{"action", turn ? kAssignPositionAndRotation : kAssignPosition},
                                               {"target", path(name)},
                                               {"doDisableAuto", !full}}),
                     raiserAction("DownforceOff"),
                     comp("OnTriggerReation", {{"action", kEnableTarget}, {"target", path(camera)}}),
                     raiserAction(name_ + camera)},
                    y0 + rise * entry / ramp - 0.5);
        // Shares of the part really flown, not of the way to the target. Multiplying by `share`
        // undoes the stretching above, so the star at 0.3 hangs at 12.5 + 61.5 * 0.3 = 30.95 in
        // either kind of flight; a full one has room for a third star near its end.
        const std::vector<double> ways = full ? std::vector<double>{0.3, 0.6, 0.9} : std::vector<double>{0.3, 0.55};
        for (double shareOfWay : ways) {
            const double way = shareOfWay * share;
            star(spot(start[0] + (target[0] - start[0]) * way, start[1] + (target[1] - start[1]) * way));
        }
        // The route goes up the ramp, passes the middle of the gap at release height and comes
        // down at the start of the next road. These points are measured from the foot of the ramp,
        // so they come before advance().
        point(ramp / 2, y0 + rise / 2);
        point(ramp, y0 + rise);
        point(ramp + gap / 2, release[1]);
        advance(ramp + gap);
        point(0);
        // Further beyond the landing than for a jump: 40 instead of 16.
        roadTrigger("AirStop", 40, raiser("AirScoreStop"));
    }

    // Lays the camera 7 above the given height and to the left of the road, 20.5 from its middle
    // for a width of 13, turned 60 degrees toward the road. It is laid switched off; the flight
    // trigger enables it.
    std::string actionCamera(double ahead, double height) {
        const std::string name = nextName("ActionCamera");
        items_.push_back(Obj(name)
                             .comp(comp("Camera", {{"depth", 1}, {"fieldOfView", 55}, {"farClipPlane", 1500}}))
                             .comp(comp("LookAtActionCameraToTargetedObject", {{"actionCameraTime", 2.5}}))
                             // Each time it switches on, its constraint is pointed at the vehicle.
                             .comp(comp("LookAtConstraint"))
                             .comp(comp("AssignPlayerToActionCamera"))
                             .at(spot(ahead, height + 7, -(w_ / 2 + 14)))
                             .turned({15, yaw_ + 60, 0})
                             .inactive());
        // The listener sits on an object of its own that is active from the start, beside the
        // camera that isn't. Its event is the level name followed by the camera's name, and
        // flight() must raise exactly that string.
        items_.push_back(Obj(name + "Timer")
                             .comp(comp("GameEventListener",
                                        {{"gameEvent", name_ + name},
                                         {"response", json::array({call(path(name), "CheckForCoroutineStack",
                                                                        "LookAtActionCameraToTargetedObject")})}})));
        return name;
    }

    // `path` has to be the full path the drum will have once it is attached, because the drum
    // names itself as what to destroy. Its name is fixed, so one parent can hold only one.
    json drum(const std::string& path, Point position) {
        return Obj("Drum")
            .comp(comp("CapsuleCollider", {{"radius", 0.6}, {"height", 1.4}}))
            .comp(comp("Explosion", {{"settings", {{"fragmentsPerAxis", 2}, {"explosionForce", 10}}}}))
            .comp(comp("HealthManagerDrum", {{"health", kDrumHealth}, {"destroyOnDeath", path}}))
            .comp(comp("MeshRenderer", {{"mesh", 2}, {"color", "#c0392b"}}))
            .child(look(2, "#f1c40f", {1.22, 0.12, 1.22}, {0, 0.2, 0}, {}, "Band"))
            .at(position)
            .sized({1.2, 1.4, 1.2})
            .tagged("Enemy");
    }

    // A gun on the approach, then a stretch where the vehicle is held to shoot at balloons over the road.
    void shootingArea() {
        // Lays the approach first: over 35 metres the star is at 11.67 and the gun at 23.33, so
        // the gun comes before the area that needs it. Everything below is placed from the end of
        // this stretch.
        straight(35, true, 1, "gun");
        const std::string group = nextName("Shooting");
        // Every path in the group starts with this. The child names used below (Targets,
        // Waypoints, Hold, Timer, Drum) must match the strings appended to it.
        const std::string base = path(group);
        // Sideways, height above the road and distance ahead, relative to the group. The group is
        // turned with the road, so the same numbers serve at any heading.
        const double waypointSpots[6][3] = {{-7, 6, 34}, {6, 8, 40}, {-3, 10, 48}, {7, 6, 54}, {0, 7, 44}, {-6, 9, 58}};
        json waypoints = json::array();
        for (int k = 0; k < 6; ++k) {
            const auto& s = waypointSpots[k];
            waypoints.push_back(Obj("Point" + std::to_string(k)).at({s[0], s[1], s[2]}));
        }
        const double balloonSpots[4][3] = {{-4, 7, 38}, {4, 8, 46}, {0, 6, 52}, {-5, 9, 56}};
        const char* colours[4] = {"#e53935", "#ffd23f", "#1e88e5", "#43a047"};
        json targets = json::array();
        for (int k = 0; k < 4; ++k) {
            const std::string balloon = base + "/Targets/Balloon" + std::to_string(k);
            // Laid switched off with playOnAwake set, so the burst comes when the balloon's health
            // component switches it on. With no steady emission, the 18 particles at time 0 are
            // the whole effect.
            json pop = Obj("Pop")
                           .comp(comp("ParticleSystem", {{"duration", 0.4},
                                                         {"loop", false},
                                                         {"playOnAwake", true},
                                                         {"startLifetime", 0.6},
                                                         {"startSpeed", 6},
                                                         {"startSize", 0.35},
                                                         {"startColor", colours[k]},
                                                         {"rateOverTime", 0},
                                                         {"bursts", json::array({{{"time", 0}, {"count", 18}}})},
                                                         {"maxParticles", 18},
                                                         {"shape", {{"shape", 0}, {"radius", 0.5}}},
                                                         {"simulationSpace", 1}}))
                           .inactive();
            const auto& s = balloonSpots[k];
            // Each balloon starts switched off and is shown by the ShootingStart event. It is
            // kinematic and without gravity, so its movement between the waypoints isn't disturbed
            // by physics.
            targets.push_back(Obj("Balloon" + std::to_string(k))
                                  .comp(comp("Rigidbody", {{"mass", 1}, {"isKinematic", true}, {"useGravity", false}}))
                                  .comp(comp("SphereCollider", {{"radius", 0.9}}))
                                  .comp(comp("Balloons", {{"waypoints", base + "/Targets/Waypoints"}, {"speed", 4}}))
                                  .comp(comp("EnemyHealthManager", {{"health", kTargetHealth},
                                                                    {"damageEvent", "EnemyKilled"},
                                                                    {"destroyEffect", balloon + "/Pop"}}))
                                  .child(look(3, colours[k], {1.8, 2.1, 1.8}))
                                  .child(look(2, "#f4f4f4", {0.05, 1.6, 0.05}, {0, -1.8, 0}, {}, "String"))
                                  .child(pop)
                                  .at({s[0], s[1], s[2]})
                                  .tagged("Enemy")
                                  .inactive());
        }
        // Must equal the number of balloons laid above, as it ends up in the level's
        // enemiesToKill. The drum is tagged "Enemy" too but isn't counted.
        enemies_ += 4;
        Obj waypointGroup("Waypoints");
        waypointGroup.children = waypoints;
        targets.push_back(waypointGroup);
        Obj targetGroup("Targets");
        targetGroup.children = targets;
        // The answer to ShootingStart: the timer and each balloon are switched on one by one,
        // because each was laid inactive.
        json onStart = json::array({call(base + "/Timer", "SetActive", nullptr, true)});
        for (int k = 0; k < 4; ++k) {
            onStart.push_back(call(base + "/Targets/Balloon" + std::to_string(k), "SetActive", nullptr, true));
        }
        Obj area("Area");
        area.comp(trigger(w_, 4, 2))
            .comp(comp("OnTriggerReation", {{"action", kShootInArea},
                                            {"eventToCall", "ShootingStart"},
                                            {"target", base + "/Targets"},
                                            {"positionAssign", base + "/Hold"}}))
            .comp(comp("AreaTriggerHandler"))
            .at({0, 2, 0});
        // Driving into Area raises ShootingStart, which OnStart answers. ShootingEnd is named by
        // two objects, Timer and the End volume 62 ahead, and OnEnd answers it by hiding the
        // targets and passing the Hold pose to the game manager as a checkpoint. Hold is therefore
        // both the place to stop and the place to come back to.
        Obj group_(group);
        group_.child(area)
            .child(Obj("Hold").at({0, kRideHeight, 14}))
            // Driving on from the shooting place brings the steering buttons back.
            .child(Obj("HoldZone").comp(trigger(w_, 4, 4)).comp(comp("OnTriggerExitReaction")).at({0, 2, 14}))
            .child(targetGroup)
            .child(Obj("Timer")
                       .comp(comp("Animator", {{"controller", "ShootingWindow"}}))
                       .comp(raiserAction("ShootingEnd"))
                       .inactive())
            .child(
                Obj("OnStart").comp(comp("GameEventListener", {{"gameEvent", "ShootingStart"}, {"response", onStart}})))
            .child(Obj("OnEnd").comp(comp(
                "GameEventListener",
                {{"gameEvent", "ShootingEnd"},
                 {"response", json::array({call(base + "/Targets", "SetActive", nullptr, false),
                                           call("@GameManager", "CheckPointEnter", "GameManager", base + "/Hold")})}})))
            .child(Obj("End")
                       .comp(trigger(w_, 4, 2))
                       .comp(raiserAction("ShootingEnd"))
                       .comp(comp("EventRaiser"))
                       .at({0, 2, 62}))
            .child(drum(base + "/Drum", {w_ / 2 - 2.2, 0.7, 24}));
        // Negative distances put the spikes back on the approach, 12 and 20 before the area: the
        // first on the left, the second on the right. For a width of 13 they stand 5.6 from the
        // middle, which leaves the centre of the road free.
        for (int k = 0; k < 2; ++k) {
            const int side = k == 0 ? -1 : 1;
            group_.child(Obj("Spikes" + std::to_string(k))
                             .comp(comp("BoxCollider"))
                             .comp(comp("ObstaclePlayerDamager"))
                             .comp(comp("MeshRenderer", {{"mesh", 0}, {"color", "#5b5f66"}}))
                             .child(look(1, "#c9ccd1", {1, 0.5, 0.8}, {0, 0.7, 0}, {}, "Spike"))
                             .at({side * (w_ / 2 - 0.9), 0.4, -12.0 - 8 * k})
                             .sized({1, 0.8, 1.6})
                             // A vehicle that hits one throws sparks.
                             .tagged("Pickup"));
        }
        // Must come before the two stretches below, which move the pose away from the area's
        // start.
        items_.push_back(group_.at(spot(0, y_)).turned({0, yaw_, 0}));
        // Past the targets, health back for what the spikes took, and rockets.
        straight(75, true, 0, "health");
        // Ends the piece 130 metres from where it began: 35 + 75 + 20. The rocket lies in the
        // middle of this last stretch.
        straight(20, true, 0, "rocket");
    }

    // The object keeps the plain item name without a number, so each item should appear once in a
    // course. Unlike the other run items it isn't turned with the road.
    void tutorialPickup(const std::string& name, Point position) {
        Obj o(name);
        if (name == "BoosterToPick") {
            o.comp(trigger(3, 3, 2)).comp(comp("BoostPickUP", {{"boostPickUp", "BoostPicked"}}));
            o.child(look(1, "#36c5f0", {1.6, 0.6, 1.4}));
        } else {
            // at() throws std::out_of_range for a name that isn't in the table. lay() checks
            // before it calls, but bend() passes on any item other than "star", so a bend's item
            // must be one of the known names.
            o.comp(trigger(3.5, 3, 2.5)).comp(comp("PickUp_Class", {{"eventToCall", kTutorialChannels.at(name)}}));
            o.child(look(3, "#43a047", {1.1, 1.1, 1.1}, {0, 0.2, 0}));
        }
        // Only the first shows at the start; each step of the tutorial reveals the next.
        if (name != "BackPickUp") o.inactive();
        // Kept apart from items_, because these objects go under the level's "Tutorial" child and
        // not under "Course".
        tutorial_.push_back(o.at(position));
    }

    // The wedge and the middle route point use the old height, so y_ is raised only after them.
    // The last point comes after both the move and the rise, which puts it on the plateau's edge.
    void climb(double length, double rise) {
        wedge("Climb", length / 2, length, y_, rise);
        point(length / 2, y_ + rise / 2);
        advance(length);
        y_ += rise;
        point(0);
    }

    void descend(double length, double drop) {
        // The low edge is at the height the road goes down to, and the wedge is reversed so its
        // high end meets the road that arrives.
        wedge("Descent", length / 2, length, y_ - drop, drop, true);
        point(length / 2, y_ - drop / 2);
        advance(length);
        y_ -= drop;
        point(0);
    }

    // Lays nothing to drive on, only the route through the air: from height 8 with a gap of 10 and
    // a drop of 3, it passes 6.5 halfway and reaches 5 where the next road starts.
    void dropOff(double gap, double drop) {
        point(gap / 2, y_ - drop / 2);
        advance(gap);
        y_ -= drop;
        point(0);
    }

    // ---- documents ----------------------------------------------------------------------------------

    json crashZones(double cx, double cz, double sx, double sz) const {
        // Builds one volume that raises GroundCrash when entered; the position is its centre.
        auto zone = [](const char* name, Point position, Point size) -> json {
            return Obj(name)
                .comp(trigger(size[0], size[1], size[2]))
                .comp(raiserAction("GroundCrash"))
                .comp(comp("EventRaiser"))
                .at(position);
        };
        Obj zones("CrashZones");
        // Dry courses only. The layer runs from -1.4 to -0.4: it stands out of the ground at -1,
        // yet stays 0.4 under the surface of a road at height 0, so driving on that road doesn't
        // touch it. Over water the lake's own trigger takes this place.
        if (!water()) {
            zones.child(zone("Grass", {cx, kDryGroundTop + kCrashLayer / 2 - 0.2, cz}, {sx, kCrashLayer + 0.4, sz}));
        }
        // Reaches 400 beyond the ground on each side, so a vehicle that leaves the edge of the
        // world still falls into it.
        zones.child(zone("Fall", {cx, kFallDepth, cz}, {sx + 800, 10, sz + 800}));
        return zones;
    }

    // Stands at a fixed place beside the start, whatever the course does later: with a width of 13
    // the windmill is at x -36.5 and z 70.
    json scenery() const {
        const double ground = water() ? kWaterTop : kDryGroundTop;
        const double x = -(w_ / 2 + 14);
        Obj blades("Blades");
        // At the top of the tower, which is 13 high and centred at 6.5, and slightly in front of
        // it so the blades clear it as they turn.
        blades.comp(comp("rotator", {{"speed", 4}})).at({0, 13, -1.2});
        for (int k = 0; k < 2; ++k) {
            blades.child(Obj("Blade" + std::to_string(k))
                             .comp(comp("MeshRenderer", {{"mesh", 0}, {"color", "#f4f4f4"}}))
                             .turned({0, 0, 90.0 * k})
                             .sized({0.8, 11, 0.2}));
        }
        json tower = Obj("Tower")
                         .comp(comp("MeshRenderer", {{"mesh", 2}, {"color", "#b0a089"}}))
                         .at({0, 6.5, 0})
                         .sized({1.6, 13, 1.6});
        json windmill = Obj("Windmill").child(tower).child(blades).at({x - 16, ground, 70});
        json birds = Obj("Birds")
                         .comp(comp("AudioSource", {{"playOnAwake", false}, {"volume", 0.12}}))
                         .comp(comp("GP_RandomSounds",
                                    {{"audioSource", "Scenery/Birds"}, {"audioClips", {"Bird0", "Bird1", "Bird2"}}}));
        return Obj("Scenery").child(windmill).child(birds);
    }

    // Must run after the last piece, as the ground, the water and the crash zones all take their
    // size from the finished extent.
    json environment() {
        json objects = json::array();
        objects.push_back(Obj("Sun")
                              .comp(comp("Light", {{"intensity", 1.1}, {"ambient", 0.4}, {"shadows", true}}))
                              .comp(comp("Sky", {{"horizonColor", "#c9dcec"},
                                                 {"sunColor", "#fff2d0"},
                                                 {"sunSize", 3},
                                                 {"cloudCover", 0.45},
                                                 {"cloudColor", "#ffffff"},
                                                 {"cloudSpeed", 3},
                                                 {"fogDensity", 1.6}}))
                              .turned({50, -30, 0}));
        const auto& e = extent_;
        const double cx = (e[0] + e[1]) / 2, cz = (e[2] + e[3]) / 2;
        // Adds 60 on each side beyond the widened extent of the road.
        const double sx = e[1] - e[0] + 120, sz = e[3] - e[2] + 120;
        if (water()) {
            // Fills the space from the lake bed at -6 to the surface at -1.6, so it is 4.4 high
            // and centred at -3.8. It is a trigger, so a vehicle sinks into it; the solid bed lies
            // below.
            objects.push_back(
                Obj("Lake")
                    .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Water"}, {"castShadows", false}}))
                    .comp(comp("BoxCollider", {{"isTrigger", true}}))
                    .comp(comp("ScrollUV", {{"scrollSpeed_X", 0.03}, {"scrollSpeed_Y", 0.015}}))
                    .at({cx, (kWaterTop + kLakeBedTop) / 2, cz})
                    .sized({sx, kWaterTop - kLakeBedTop, sz})
                    .tagged("Water"));
            objects.push_back(
                Obj("LakeBed")
                    .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Sand"}, {"castShadows", false}}))
                    .comp(comp("BoxCollider"))
                    .at({cx, kLakeBedTop - 1, cz})
                    .sized({sx, 2, sz}));
        } else {
            // Two thick and centred 1 below its surface, so the top is at -1, flush with the
            // underside of a road at height 0.
            objects.push_back(
                Obj("Ground")
                    .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Grass"}, {"castShadows", false}}))
                    .comp(comp("BoxCollider"))
                    .at({cx, kDryGroundTop - 1, cz})
                    .sized({sx, 2, sz}));
        }
        Obj road("Course");
        road.comp(comp("wall"));  // marks what the course is built of
        road.children = std::move(pieces_);
        objects.push_back(std::move(road));
        objects.push_back(crashZones(cx, cz, sx, sz));
        objects.push_back(scenery());
        // Without a Finish piece the scene simply has no finish line.
        if (finish_) {
            const auto& [p, fyaw] = *finish_;
            // The gate's origin is 2.5 above the road and its trigger 5 high, so the volume begins
            // at the road surface. It is 2 wider than the road, and the posts stand outside the
            // edges.
            objects.push_back(Obj("Finish")
                                  .comp(trigger(w_ + 2, 5, 2))
                                  .comp(comp("FinishEntrance"))
                                  .child(Obj("Banner")
                                             .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Finish"}}))
                                             .at({0, 3.2, 0})
                                             .sized({w_ + 2, 1.2, 0.4}))
                                  .child(Obj("PostL")
                                             .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Finish"}}))
                                             .at({-(w_ / 2 + 1), 0.2, 0})
                                             .sized({0.5, 5.4, 0.5}))
                                  .child(Obj("PostR")
                                             .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "Finish"}}))
                                             .at({w_ / 2 + 1, 0.2, 0})
                                             .sized({0.5, 5.4, 0.5}))
                                  .at({p[0], p[1] + 2.5, p[2]})
                                  .turned({0, fyaw, 0})
                                  .tagged("EndPoint"));
        }
        return document(std::move(objects));
    }

    // Everything that belongs to the run hangs under one root named after the level. The paths
    // used throughout start with that name, so root and child names have to stay as they are.
    json levelTemplate() {
        const std::string& name = name_;
        Obj gates("CheckPoints"), markers("Markers");
        gates.comp(comp("detectection"));
        markers.comp(comp("waypointno"));
        // Gates are numbered in the order they were laid, which is the order they are driven
        // through. Gate and marker share a number.
        for (size_t k = 0; k < checkpoints_.size(); ++k) {
            const auto& [p, yaw] = checkpoints_[k];
            const std::string n = std::to_string(k);
            // The gate's own path, needed because its component points at its Pose child. Pose is
            // 1.3 below the gate's origin, so 1.2 above the road, the same height as the start.
            const std::string gate = name + "/CheckPoints/CheckPoint" + n;
            gates.child(Obj("CheckPoint" + n)
                            .comp(trigger(w_ + 2, 5, 1.5))
                            // Driving through makes the first child the point a reset returns to.
                            .comp(comp("CheckpointTrigger", {{"targetPos", gate + "/Pose"}}))
                            .child(Obj("Pose").at({0, -1.3, 0}))
                            .child(Obj("PostL")
                                       .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "CheckPoint"}}))
                                       .at({-(w_ / 2 + 1), 0, 0})
                                       .sized({0.4, 5, 0.4}))
                            .child(Obj("PostR")
                                       .comp(comp("MeshRenderer", {{"mesh", 0}, {"material", "CheckPoint"}}))
                                       .at({w_ / 2 + 1, 0, 0})
                                       .sized({0.4, 5, 0.4}))
                            .at({p[0], p[1] + 2.5, p[2]})
                            .turned({0, yaw, 0})
                            .tagged("CheckPoint"));
            // Invisible markers on the reset poses (their renderers go on the first frame).
            markers.child(Obj("Marker" + n)
                              .comp(comp("MeshRenderer", {{"mesh", 0}, {"color", "#ff00ff"}}))
                              .comp(comp("Waypoint"))
                              .at({p[0], p[1] + 0.5, p[2]})
                              .sized({0.5, 0.5, 0.5}));
        }
        // This name is the middle part of what path() returns.
        Obj items("Course");
        items.children = std::move(items_);
        Obj root(name);
        json points = json::array();
        for (const auto& p : route_) points.push_back(vec3(p));
        // A built-in level's reward grows with its index: level 3 gives 100 + 150 = 250. The
        // maximum turns the -1 of other courses into 0, so they give 100.
        root.comp(comp("LevelInfo", {{"vehiclePos", name + "/Start"},
                                     {"checkPoints", name + "/CheckPoints"},
                                     {"levelReward", 100 + 50 * std::max(0, course_.level)},
                                     {"EnvironmentToLoad", environmentName_},
                                     {"enemiesToKill", enemies_},
                                     {"levelType", 0},
                                     {"doesDependOnCutScene", false},
                                     {"cutSceneCamera", nullptr}}))
            // The environment differs per course, so the level carries the behaviour that waits for it.
            .comp(comp("SetActiveScene", {{"sceneName", environmentName_}}))
            .comp(comp("AutoDrive", {{"Points", points}}))
            .child(Obj("Start").at({0, 1.2, 6}).turned({0, 0, 0}))
            .child(std::move(gates))
            .child(std::move(markers))
            .child(std::move(items));
        // The group exists only when a course has tutorial items.
        if (!tutorial_.empty()) {
            Obj tutorial("Tutorial");
            tutorial.children = std::move(tutorial_);
            root.child(std::move(tutorial));
        }
        return document(json::array({std::move(root)}));
    }

    const Course& course_;
    // Road width, taken once from the course. Ramps, triggers, gates and the ground margin are all
    // derived from it.
    double w_;
    std::string name_, environmentName_;
    // The pose at the end of the road so far: y_ is the height of the driving surface, yaw_ the
    // heading in degrees. It isn't wrapped, so it passes 360 after a full circle.
    double x_ = 0, y_ = 0, z_ = 0, yaw_ = 0;
    // Finished objects waiting for their document: pieces_ goes to the environment, the other two
    // to the level template. All are moved out by result().
    json pieces_ = json::array(), items_ = json::array(), tutorial_ = json::array();
    std::vector<Point> ramps_;
    // World positions along the course in driving order; both the AutoDrive points and
    // BuiltCourse::route come from it.
    std::vector<Point> route_;
    // Road position and heading at each checkpoint, in the order laid.
    std::vector<std::pair<Point, double>> checkpoints_;
    std::optional<std::pair<Point, double>> finish_;
    // The next free number for each kind of object. An entry exists only once a kind has been
    // used, and pickup() relies on that to find the first nitro.
    std::map<std::string, int> counts_;
    int enemies_ = 0;
    // Lowest x, highest x, lowest z, highest z.
    double extent_[4] = {0, 0, 0, 0};
};

}  // namespace

// The sum of the straight lines between neighbouring points, height included. Starting at the
// second point gives 0 for a route with one point or none.
double BuiltCourse::routeLength() const {
    double length = 0;
    for (size_t i = 1; i < route.size(); ++i) {
        const double dx = route[i][0] - route[i - 1][0], dy = route[i][1] - route[i - 1][1],
                     dz = route[i][2] - route[i - 1][2];
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return length;
}

// The three lists run parallel to course.pieces. Each end is the number of route points after that
// piece, so piece i owns the points from the previous end up to, not including, its own: a start
// and then a straight of 20 give 1 and 3. A piece that adds no points repeats the end before it.
BuiltCourse buildCourse(const Course& course) {
    Walker walker(course);
    std::vector<size_t> ends;
    std::vector<Point> here;
    std::vector<double> yaws;
    for (const auto& piece : course.pieces) {
        walker.lay(piece);
        ends.push_back(walker.routeSize());
        here.push_back(walker.here());
        yaws.push_back(walker.yaw());
    }
    // Called once, after the loop, because it empties the walker. The lists are kept outside until
    // then, as result() returns a fresh object.
    BuiltCourse out = walker.result();
    out.pieceRouteEnd = std::move(ends);
    out.pieceEnd = std::move(here);
    out.pieceYaw = std::move(yaws);
    return out;
}

}  // namespace course
