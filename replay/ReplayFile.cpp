/*
 * Turns a replay into bytes and back, and finds the pose of a recorded run at a given time.
 * Encoding appends the fields through Writer in a fixed order with a checksum last, and decoding
 * takes them in the same order through Reader, so a change of layout must be made on both sides.
 * Reader keeps its first error and gives zeros afterwards, which lets decoding read on and test
 * for failure where a count or a check depends on it. Encoding reports data over the limits by
 * exception, which writeReplayFile turns into a message; decoding fills an error text and returns
 * nothing.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <type_traits>

#include "engine/base/Files.h"

namespace game {

namespace {

constexpr char kMagic[8] = {'S', 'T', 'U', 'N', 'T', 'S', 'R', 'P'};
// Both counts come from the last enumerator, so one added after it must be named here or the
// reader refuses it. The enumerators' numbers are stored in files, so reordering them would change
// what existing replays mean.
constexpr int kKinds = static_cast<int>(engine::InputEvent::Kind::ScreenSize) + 1;
constexpr int kPhases = static_cast<int>(engine::TouchPhase::Canceled) + 1;

// FNV-1a over the bytes before it: a damaged file is told from a consistent one.
std::uint32_t checksum(const std::uint8_t* data, size_t size) {
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// Little-endian, whatever the machine.
class Writer {
public:
    // The stored width is that of T, so callers cast ints and enums to a fixed-width type first;
    // that cast is what sets the layout of the file.
    template <class T>
    void put(T value) {
        static_assert(std::is_arithmetic_v<T>);
        using U =
            std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        U bits;
        // Copies the bit pattern, so a float or double comes back exactly as it was.
        std::memcpy(&bits, &value, sizeof bits);
        // Shifting picks bytes by value and not by memory order: the 16-bit 0x0102 is written as
        // 02, then 01.
        for (size_t i = 0; i < sizeof bits; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void vec2(engine::Vec2 v) {
        put(v.x);
        put(v.y);
    }
    void vec3(engine::Vec3 v) {
        put(v.x);
        put(v.y);
        put(v.z);
    }
    // w goes first, and Reader::quat takes the parts in the same order.
    void quat(engine::Quat q) {
        put(q.w);
        put(q.x);
        put(q.y);
        put(q.z);
    }
    void text(const std::string& s) {
        // Tested before the cast to 16 bits, which would silently cut a longer length and leave
        // the reader out of step with the bytes that follow.
        if (s.size() > Replay::kMaxText) throw std::length_error("replay: a text is longer than the format allows");
        put(static_cast<std::uint16_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // The limit given here should be the one the reader passes to its own count for the same list,
    // or a file could be written that cannot be read again.
    void count(size_t n, std::uint32_t max, const char* what) {
        if (n > max) throw std::length_error(std::string("replay: more ") + what + " than the format allows");
        put(static_cast<std::uint32_t>(n));
    }

    std::vector<std::uint8_t> bytes;
};

// A cursor over borrowed bytes, which must outlive it. at_ does not pass size_, and a non-empty
// error_ is the failed state: from then on numbers read as 0 and texts as empty, so callers may go
// on reading without a test after every field.
class Reader {
public:
    Reader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <class T>
    T get() {
        using U =
            std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        U bits = 0;
        if (!need(sizeof bits)) return T{};
        // The byte is widened to U before the shift; as a plain int it could not be shifted by the
        // 56 bits that the last byte of a 64-bit value needs.
        for (size_t i = 0; i < sizeof bits; ++i) bits |= static_cast<U>(static_cast<U>(data_[at_ + i]) << (8 * i));
        at_ += sizeof bits;
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float real(const char* what) {
        const float f = get<float>();
        // The value is returned even when refused, but the error set here makes decodeReplay give
        // no replay. After an earlier failure the value is 0, which passes.
        if (!std::isfinite(f)) fail(std::string(what) + " is not a finite number");
        return f;
    }
    engine::Vec2 vec2(const char* what) {
        const float x = real(what);
        return {x, real(what)};
    }
    engine::Vec3 vec3(const char* what) {
        const float x = real(what);
        const float y = real(what);
        return {x, y, real(what)};
    }
    engine::Quat quat(const char* what) {
        // Declarators in one statement are evaluated from left to right, so the four reads follow
        // the stored order.
        const float w = real(what), x = real(what), y = real(what), z = real(what);
        return {w, x, y, z};
    }
    std::string text(const char* what) {
        const auto n = get<std::uint16_t>();
        if (n > Replay::kMaxText) fail(std::string(what) + " is longer than " + std::to_string(Replay::kMaxText));
        // A length over the limit has already set the error, so need refuses and no oversized
        // string is built.
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    // Also returns a number it has refused. Loops over the result therefore test ok() on each
    // turn, and decodeReplay tests it before reserving memory.
    std::uint32_t count(std::uint32_t max, const char* what) {
        const auto n = get<std::uint32_t>();
        if (n > max) fail(std::string(what) + ": " + std::to_string(n) + " is more than " + std::to_string(max));
        return n;
    }
    void fail(std::string why) {
        // Only the first reason is kept, since later ones are often just the result of reading
        // zeros after it.
        if (error_.empty()) error_ = std::move(why);
        at_ = size_;  // nothing more is read
    }
    // Says where a problem lies, unless the file simply ended.
    void place(const std::string& where) {
        // rfind with position 0 is a test for a prefix. In frame 12, "a frame time is not a finite
        // number" becomes "frame 12: a frame time is not a finite number", while a message that
        // already starts with the place stays as it is.
        if (!error_.empty() && error_.rfind("truncated", 0) != 0 && error_.rfind(where, 0) != 0)
            error_ = where + ": " + error_;
    }
    [[nodiscard]] bool ok() const { return error_.empty(); }
    [[nodiscard]] size_t at() const { return at_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    bool need(size_t n) {
        if (!ok()) return false;
        // Compares with the room left because at_ + n could overflow; the subtraction cannot, as
        // at_ is at most size_.
        if (size_ - at_ < n) {
            fail("truncated at byte " + std::to_string(size_));
            return false;
        }
        return true;
    }

    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    std::string error_;
};

float unpackUnit(std::int16_t v) { return static_cast<float>(v) / 32767.0f; }

// Stores the kind and then just the fields that kind uses, so a key takes 1 + 2 + 1 = 4 bytes. The
// cases must match readEvent, which leaves the unused fields at their defaults.
void writeEvent(Writer& w, const engine::InputEvent& e) {
    using K = engine::InputEvent::Kind;
    w.put(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
        case K::Key:
            w.put(static_cast<std::uint16_t>(e.code));
            w.put(static_cast<std::uint8_t>(e.down));
            break;
        case K::MouseMove:
        case K::ScreenSize: w.vec2(e.position); break;
        case K::Wheel: w.put(e.value); break;
        case K::GamepadAxis:
            w.put(static_cast<std::uint8_t>(e.code));
            w.put(e.value);
            break;
        case K::Touch:
            w.put(static_cast<std::int32_t>(e.code));
            w.vec2(e.position);
            w.put(static_cast<std::uint8_t>(e.phase));
            break;
    }
}

engine::InputEvent readEvent(Reader& r) {
    using K = engine::InputEvent::Kind;
    engine::InputEvent e;
    const auto kind = r.get<std::uint8_t>();
    // Checked before the cast, because the switch below has no default case and would read nothing
    // for an unknown kind.
    if (kind >= kKinds) {
        r.fail("event kind " + std::to_string(kind) + " unknown");
        return e;
    }
    e.kind = static_cast<K>(kind);
    switch (e.kind) {
        case K::Key:
            e.code = r.get<std::uint16_t>();
            e.down = r.get<std::uint8_t>() != 0;
            // The code comes from an unsigned 16-bit number, so the lower test catches 0. Reading
            // goes on to the return; the error alone is enough to discard the event along with the
            // replay.
            if (e.code <= 0 || e.code >= engine::kKeyCodeCount)
                r.fail("key code " + std::to_string(e.code) + " unknown");
            break;
        case K::MouseMove:
        case K::ScreenSize: e.position = r.vec2("a position"); break;
        case K::Wheel: e.value = r.real("a wheel turn"); break;
        case K::GamepadAxis:
            e.code = r.get<std::uint8_t>();
            e.value = r.real("a stick value");
            if (e.code >= static_cast<int>(engine::GamepadAxis::Count))
                r.fail("gamepad axis " + std::to_string(e.code) + " unknown");
            break;
        case K::Touch: {
            e.code = r.get<std::int32_t>();
            e.position = r.vec2("a touch position");
            const auto phase = r.get<std::uint8_t>();
            if (phase >= kPhases) r.fail("touch phase " + std::to_string(phase) + " unknown");
            e.phase = static_cast<engine::TouchPhase>(phase);
            break;
        }
    }
    return e;
}

// Writes the state the run began from: clocks, random state, input and stored settings. No field
// carries a name or tag, so readStart can tell them apart by order alone.
void writeStart(Writer& w, const ReplayStart& s) {
    const engine::TimeState& t = s.time;
    w.put(t.time);
    w.put(t.unscaledTime);
    w.put(t.fixedTime);
    w.put(static_cast<std::int32_t>(t.frameCount));
    w.put(t.timeScale);
    w.put(t.fixedDeltaTime);
    w.put(t.maximumDeltaTime);
    w.put(s.random);
    w.put(static_cast<std::uint8_t>(s.kidsMode));
    w.put(static_cast<std::uint8_t>(s.platform));

    const engine::InputState& in = s.input;
    w.count(in.heldKeys.size(), engine::kKeyCodeCount, "held keys");
    for (int k : in.heldKeys) w.put(static_cast<std::uint16_t>(k));
    w.vec2(in.mousePosition);
    // No count goes before the stick values, so a change in the number of them changes the layout.
    for (float g : in.gamepad) w.put(g);
    // The limits of 64 touches, 256 axes and 64 bindings are repeated as plain numbers in
    // readStart. Raising one here alone makes files that the reader refuses.
    w.count(in.touches.size(), 64, "touches");
    for (const engine::Touch& touch : in.touches) {
        w.put(static_cast<std::int32_t>(touch.fingerId));
        w.vec2(touch.position);
        w.vec2(touch.deltaPosition);
        w.put(static_cast<std::uint8_t>(touch.phase));
        w.put(static_cast<std::int32_t>(touch.tapCount));
    }
    w.vec2(in.screenSize);
    w.count(in.axes.size(), 256, "axes");
    for (const auto& axis : in.axes) {
        w.text(axis.name);
        w.count(axis.bindings.size(), 64, "axis bindings");
        for (auto [value, raw] : axis.bindings) {
            w.put(value);
            w.put(raw);
        }
    }

    w.count(s.settings.size(), Replay::kMaxSettings, "stored settings");
    for (const auto& [key, value] : s.settings) {
        w.text(key);
        // The variant's index serves as the type byte, which readStart takes as 0 for an integer,
        // 1 for a float and 2 for a text. The order of the alternatives is therefore part of the
        // format.
        w.put(static_cast<std::uint8_t>(value.index()));
        if (const auto* i = std::get_if<std::int32_t>(&value))
            w.put(*i);
        else if (const auto* f = std::get_if<float>(&value))
            w.put(*f);
        else
            w.text(std::get<std::string>(value));
    }
}

void readStart(Reader& r, ReplayStart& s) {
    engine::TimeState& t = s.time;
    t.time = r.get<double>();
    t.unscaledTime = r.get<double>();
    t.fixedTime = r.get<double>();
    t.frameCount = r.get<std::int32_t>();
    t.timeScale = r.real("the time scale");
    t.fixedDeltaTime = r.real("the physics step");
    t.maximumDeltaTime = r.real("the longest frame");
    // The three clocks are read as doubles without the finite test of real, so it is made here.
    // The physics clock may lead the game clock by at most 1. Zeros from an earlier failure also
    // end up in this branch, but fail keeps the first reason.
    if (!std::isfinite(t.time) || !std::isfinite(t.unscaledTime) || !std::isfinite(t.fixedTime) ||
        t.fixedTime > t.time + 1 || t.timeScale < 0 || t.fixedDeltaTime <= 0 || t.maximumDeltaTime <= 0) {
        r.fail("the start time is not a time the engine can have");
    }
    s.random = r.get<std::uint64_t>();
    s.kidsMode = r.get<std::uint8_t>() != 0;
    s.platform = r.get<std::uint8_t>();
    if (s.platform > 2) r.fail("platform " + std::to_string(s.platform) + " unknown");

    engine::InputState& in = s.input;
    const auto held = r.count(engine::kKeyCodeCount, "held keys");
    // Testing ok() on each turn stops the loop at the first bad entry, and keeps a refused count
    // from being run through at all.
    for (std::uint32_t i = 0; i < held && r.ok(); ++i) {
        const int k = r.get<std::uint16_t>();
        if (k <= 0 || k >= engine::kKeyCodeCount) r.fail("held key code " + std::to_string(k) + " unknown");
        in.heldKeys.push_back(k);
    }
    in.mousePosition = r.vec2("the mouse position");
    for (float& g : in.gamepad) g = r.real("a stick value");
    const auto touches = r.count(64, "touches");
    for (std::uint32_t i = 0; i < touches && r.ok(); ++i) {
        engine::Touch touch;
        touch.fingerId = r.get<std::int32_t>();
        touch.position = r.vec2("a touch position");
        touch.deltaPosition = r.vec2("a touch movement");
        const auto phase = r.get<std::uint8_t>();
        if (phase >= kPhases) r.fail("touch phase " + std::to_string(phase) + " unknown");
        touch.phase = static_cast<engine::TouchPhase>(phase);
        touch.tapCount = r.get<std::int32_t>();
        in.touches.push_back(touch);
    }
    in.screenSize = r.vec2("the screen size");
    const auto axes = r.count(256, "axes");
    for (std::uint32_t i = 0; i < axes && r.ok(); ++i) {
        engine::InputAxes::AxisState axis;
        axis.name = r.text("an axis name");
        const auto bindings = r.count(64, "axis bindings");
        for (std::uint32_t b = 0; b < bindings && r.ok(); ++b) {
            const float value = r.real("an axis value");
            axis.bindings.emplace_back(value, r.real("an axis value"));
        }
        in.axes.push_back(std::move(axis));
    }

    const auto settings = r.count(Replay::kMaxSettings, "stored settings");
    for (std::uint32_t i = 0; i < settings && r.ok(); ++i) {
        std::string key = r.text("a stored key");
        const auto type = r.get<std::uint8_t>();
        switch (type) {
            case 0: s.settings.emplace_back(std::move(key), r.get<std::int32_t>()); break;
            case 1: s.settings.emplace_back(std::move(key), r.get<float>()); break;
            case 2: s.settings.emplace_back(std::move(key), r.text("a stored text")); break;
            // The key has not been moved from in this case, so it can still be named in the
            // message.
            default: r.fail("stored key '" + key + "': value type " + std::to_string(type) + " unknown");
        }
    }
}

}  // namespace

// Builds the whole file in memory and throws std::length_error when a text, a list or the total is
// over its limit. The newest format number is always written, even for a replay that was read from
// an older format.
std::vector<std::uint8_t> encodeReplay(const Replay& replay) {
    Writer w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.put(Replay::kFormatVersion);
    w.text(replay.programVersion);
    w.text(replay.contentVersion);
    w.put(static_cast<std::int32_t>(replay.level));
    w.put(static_cast<std::int32_t>(replay.vehicle));
    w.put(static_cast<std::int32_t>(replay.mode));
    w.text(replay.course);
    writeStart(w, replay.start);

    w.count(replay.frames.size(), Replay::kMaxFrames, "frames");
    for (const ReplayFrame& f : replay.frames) {
        w.put(f.unscaledDelta);
        // Tested by hand instead of through count, because the number of events takes 16 bits
        // where count writes 32.
        if (f.events.size() > Replay::kMaxEventsPerFrame)
            throw std::length_error("replay: more events in a frame than the format allows");
        w.put(static_cast<std::uint16_t>(f.events.size()));
        for (const auto& e : f.events) writeEvent(w, e);
    }

    w.put(replay.poseInterval);
    w.count(replay.poses.size(), Replay::kMaxPoses, "poses");
    for (const PoseSample& p : replay.poses) {
        w.put(p.time);
        w.vec3(p.position);
        // Rotations take four 16-bit numbers, 8 bytes where floats would take 16.
        for (std::int16_t c : storedRotation(p.rotation)) w.put(c);
    }

    const ReplayResult& res = replay.result;
    w.put(static_cast<std::uint8_t>(res.finished));
    w.put(res.finishFrame);
    w.put(res.finishTime);
    w.vec3(res.position);
    w.quat(res.rotation);

    // The argument is worked out before put appends, so the sum covers the bytes up to its own
    // place, the mark included.
    w.put(checksum(w.bytes.data(), w.bytes.size()));
    // Comes after the checksum so that its 4 bytes count towards the limit which decodeReplay
    // applies to the whole file.
    if (w.bytes.size() > Replay::kMaxFileBytes) throw std::length_error("replay: larger than the format allows");
    // A member of a local object is not moved by a plain return, so without std::move the bytes
    // would be copied.
    return std::move(w.bytes);
}

std::optional<Replay> decodeReplay(const std::uint8_t* data, size_t size, std::string& error) {
    if (size > Replay::kMaxFileBytes) {
        error = "larger than " + std::to_string(Replay::kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    // The size goes first, so that memcmp does not read past the end of a very short file.
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        error = "not a replay file (no STUNTSRP mark)";
        return std::nullopt;
    }
    Reader r(data + sizeof kMagic, size - sizeof kMagic);
    Replay replay;
    const auto format = r.get<std::uint32_t>();
    // When the number itself is cut off, format is 0 and ok() is false. The test is then skipped,
    // and the truncation is reported at the end instead of a wrong format.
    if (r.ok() && (format < Replay::kOldestReadFormat || format > Replay::kFormatVersion)) {
        error = "replay format " + std::to_string(format) + ", this program reads formats " +
                std::to_string(Replay::kOldestReadFormat) + " to " + std::to_string(Replay::kFormatVersion);
        return std::nullopt;
    }
    replay.programVersion = r.text("the program version");
    replay.contentVersion = r.text("the content version");
    replay.level = r.get<std::int32_t>();
    replay.vehicle = r.get<std::int32_t>();
    replay.mode = r.get<std::int32_t>();
    if (r.ok() && (replay.level < 0 || replay.vehicle < 0)) r.fail("level or vehicle below 0");
    // Formats below 3 hold no course. Reading one anyway would take the first bytes of the start
    // state as a text length.
    if (format >= 3) replay.course = r.text("the course");
    readStart(r, replay.start);

    const auto frames = r.count(Replay::kMaxFrames, "frames");
    // Every frame takes at least 6 bytes: a count that the rest of the file cannot hold is refused before
    // anything is reserved for it.
    if (r.ok() && frames > (size - r.at()) / 6) r.fail("truncated: " + std::to_string(frames) + " frames do not fit");
    replay.frames.reserve(r.ok() ? frames : 0);
    for (std::uint32_t i = 0; i < frames && r.ok(); ++i) {
        ReplayFrame f;
        f.unscaledDelta = r.real("a frame time");
        if (f.unscaledDelta < 0) r.fail("frame " + std::to_string(i) + ": a negative frame time");
        const auto events = r.get<std::uint16_t>();
        if (events > Replay::kMaxEventsPerFrame) r.fail("frame " + std::to_string(i) + ": too many events");
        for (std::uint32_t e = 0; e < events && r.ok(); ++e) f.events.push_back(readEvent(r));
        // Adds the frame number to a reason that came from readEvent or real, which do not know
        // the frame they are in.
        if (!r.ok()) r.place("frame " + std::to_string(i));
        replay.frames.push_back(std::move(f));
    }

    replay.poseInterval = r.real("the pose interval");
    if (r.ok() && replay.poseInterval <= 0) r.fail("the pose interval is not positive");
    const auto poses = r.count(Replay::kMaxPoses, "poses");
    // A pose is 4 bytes of time, 12 of position and 8 of rotation, 24 in all.
    if (r.ok() && poses > (size - r.at()) / 24) r.fail("truncated: " + std::to_string(poses) + " poses do not fit");
    replay.poses.reserve(r.ok() ? poses : 0);
    // Lower than any finite time, so the first pose passes the order test whatever its time.
    float last = -INFINITY;
    for (std::uint32_t i = 0; i < poses && r.ok(); ++i) {
        PoseSample p;
        p.time = r.real("a pose time");
        p.position = r.vec3("a pose position");
        const float w = unpackUnit(r.get<std::int16_t>()), x = unpackUnit(r.get<std::int16_t>()),
                    y = unpackUnit(r.get<std::int16_t>()), z = unpackUnit(r.get<std::int16_t>());
        // As stored, not renormalised: written again, it gives the same bytes.
        p.rotation = engine::Quat{w, x, y, z};
        // Equal times are allowed, going back is not, as poseAt searches by time. A stored unit
        // rotation has a length close to 1; one near 0 could not be normalised when the ghost is
        // placed.
        if (r.ok() && (p.time < last || glm::length(p.rotation) < 0.5f))
            r.fail("pose " + std::to_string(i) + " is out of order or no rotation");
        last = p.time;
        replay.poses.push_back(p);
    }

    ReplayResult& res = replay.result;
    res.finished = r.get<std::uint8_t>() != 0;
    res.finishFrame = r.get<std::uint32_t>();
    res.finishTime = r.get<double>();
    res.position = r.vec3("the finish position");
    res.rotation = r.quat("the finish rotation");
    // finishFrame counts from 1, so with 100 frames the values 1 to 100 are accepted. A run that
    // did not finish is not held to this.
    if (r.ok() && res.finished &&
        (res.finishFrame == 0 || res.finishFrame > replay.frames.size() || !std::isfinite(res.finishTime) ||
         res.finishTime < 0)) {
        r.fail("the finish is not within the recorded frames");
    }
    // The checksum's offset in the whole file, as at() counts from behind the mark. It must be
    // taken before the next read moves the position on.
    const size_t body = sizeof kMagic + r.at();
    const auto sum = r.get<std::uint32_t>();
    if (r.ok() && sum != checksum(data, body)) r.fail("the checksum does not match: the file is damaged");
    if (r.ok() && sizeof kMagic + r.at() != size)
        r.fail(std::to_string(size - sizeof kMagic - r.at()) + " bytes after the end");
    // The one place where the reader's failures come out; whatever was decoded up to then is
    // dropped.
    if (!r.ok()) {
        error = r.error();
        return std::nullopt;
    }
    return replay;
}

std::optional<Replay> readReplayFile(const std::filesystem::path& file, std::string& error) {
    // Regular files only, and the size is checked before anything is read.
    const engine::FileRead bytes = engine::readFileBounded(file, Replay::kMaxFileBytes, "replay");
    if (!bytes) {
        error = bytes.error;
        return std::nullopt;
    }
    std::string why;
    auto replay = decodeReplay(reinterpret_cast<const std::uint8_t*>(bytes.bytes.data()), bytes.bytes.size(), why);
    // decodeReplay does not know the file, so its path is put in front here.
    if (!replay) error = file.string() + ": " + why;
    return replay;
}

bool writeReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error,
                     const engine::FileSync& sync) {
    std::vector<std::uint8_t> bytes;
    // Encoding is complete before the file is touched, so a replay over the limits leaves an older
    // file as it was.
    try {
        bytes = encodeReplay(replay);
    } catch (const std::length_error& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return engine::writeFileAtomically(file, view, &error, sync);
}

std::array<std::int16_t, 4> storedRotation(engine::Quat q) {
    const auto pack = [](float v) {
        // The clamp is needed because rounding can push a part just over 1, and 1.0001 * 32767 no
        // longer fits 16 bits. 0.5 gives 16383.5, stored as 16384 and read back as about 0.500015.
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    };
    return {pack(q.w), pack(q.x), pack(q.y), pack(q.z)};
}

std::optional<PoseSample> poseAt(const std::vector<PoseSample>& poses, float t) {
    if (poses.empty()) return std::nullopt;
    // Works on a copy, so the track keeps its rotations as stored.
    const auto unit = [](PoseSample p) {
        p.rotation = glm::normalize(p.rotation);
        return p;
    };
    // These two returns hold the pose at either end of the track. They also make sure that for a
    // time in between, the search below finds a pose that has another one before it.
    if (t <= poses.front().time) return unit(poses.front());
    if (t >= poses.back().time) return unit(poses.back());
    // Finds the first pose later than t. With poses at 0, 1 and 2 and t = 1.25, b is the one at 2,
    // a the one at 1, and k is 0.25. Where poses share a time equal to t, a is the last of them.
    const auto after =
        std::upper_bound(poses.begin(), poses.end(), t, [](float time, const PoseSample& p) { return time < p.time; });
    const PoseSample& b = *after;
    const PoseSample& a = *(after - 1);
    const float span = b.time - a.time;
    const float k = span > 0 ? (t - a.time) / span : 1.0f;
    PoseSample out;
    out.time = t;
    out.position = a.position + (b.position - a.position) * k;
    // The stored parts are rounded, so both rotations are brought back to unit length before
    // slerp, which expects that.
    out.rotation = glm::normalize(glm::slerp(glm::normalize(a.rotation), glm::normalize(b.rotation), k));
    return out;
}

}  // namespace game
