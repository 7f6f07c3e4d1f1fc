/*
 * Records game events and relays the player's tracking answer, with one shared State behind the
 * static methods. An event is checked, stamped with the engine clock and passed to submit, which
 * either writes it or holds it until initialize drains the queue in order. Permission requests
 * wait in a list that a frame hook, installed by the first request, goes through in the Input
 * phase. A listener therefore hears its answer from that hook, not from inside the call that
 * asked. Nothing here takes a lock, so calls belong on the thread that runs the frames.
 */
#include "platform/analytics/AnalyticsClient.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "engine/base/Application.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/formats/Json.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "platform/analytics/EventLog.h"

namespace platform {
namespace {

using Clock = std::chrono::system_clock;

// One pending permission request. It stays in the list until it has an outcome and the next pump
// hands that to the listener.
struct Request {
    // The listener is a raw pointer, so this token is what tells whether it may still be called;
    // the owner must not outlive the listener.
    std::weak_ptr<engine::ObjectLife> owner;
    TrackingAuthorizationListener* listener = nullptr;
    std::optional<TrackingAuthorization> outcome;  // none while the dialog waits for the player
    double answerAt = 0;                           // real time
};

// The client's state for one engine (one run of the game).
struct State {
    bool initialised = false;
    std::deque<AnalyticsEvent> queue;
    std::vector<AnalyticsEvent> sent;
    bool fileWarned = false;
    std::optional<EventLog> log;  // made with the first event written to the data folder
    std::optional<TrackingAuthorization> dialogAnswer = TrackingAuthorization::Authorized;
    float dialogSeconds = 1;
    std::vector<Request> requests;
    // Set once pumpRequests is registered with the current engine, so further requests don't add a
    // second hook.
    bool hooked = false;
    bool statusLoaded = false;
    std::optional<TrackingAuthorization> status;
};

// The reset is registered on the first use only. It replaces the whole State, which also clears
// `hooked`, so the first request of the next run installs the hook on the new engine.
State& state() {
    static State s;
    static const bool reset = [] {
        engine::detail::registerStaticReset([] { s = State{}; });
        return true;
    }();
    (void)reset;
    return s;
}

// An empty path means there is no data directory; callers test for it and then work in memory
// only.
std::filesystem::path dataFile(const char* name) {
    engine::Engine& e = engine::Engine::current();
    if (e.options().dataDir.empty()) return {};
    return e.application().persistentDataPath() / "analytics" / name;
}

// Unscaled time, so slowing or pausing the game's time scale does not hold back the dialog's
// answer.
double realNow() { return engine::Engine::current().time().unscaledTime; }

// The remainder is shifted to stay within 0 to 999 for times before the epoch too: -1 ms gives
// ((-1) + 1000) % 1000 = 999.
std::string isoTime(engine::TimePoint t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const engine::CalendarTime c = engine::toCalendar(t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day, c.hour, c.minute,
                  c.second, static_cast<int>(((ms % 1000) + 1000) % 1000));
    return text;
}

bool validPart(const std::string& part) {
    if (part.empty() || part.size() > 64) return false;
    // Taken as unsigned char because std::isalnum is undefined for negative values, which bytes
    // above 127 can be in a plain char.
    for (unsigned char ch : part) {
        if (!std::isalnum(ch) && ch != ' ' && ch != '-' && ch != '_' && ch != '.' && ch != '(' && ch != ')' &&
            ch != '!' && ch != '?')
            return false;
    }
    return true;
}

void write(const AnalyticsEvent& event) {
    State& s = state();
    // Kept in memory before the file is tried, so sent() includes events that the disk refused.
    s.sent.push_back(event);
    const std::filesystem::path file = dataFile("events.jsonl");
    if (file.empty()) return;
    // The same EventLog serves the whole run, because it remembers whether the file's last line
    // has been checked.
    if (!s.log) s.log.emplace(file);
    std::string error;
    if (!s.log->append(AnalyticsClient::encode(event), error) && !s.fileWarned) {
        s.fileWarned = true;  // once a run: the events are still kept in memory
        engine::Log::warning("analytics: cannot write " + error + "; events are kept in memory only");
    }
}

void submit(AnalyticsEvent event) {
    State& s = state();
    if (s.initialised) {
        write(event);
        return;
    }
    // Room is made before the push, so the queue stays at kMaxQueued: with 500 waiting, one goes
    // and the new one makes 500 again.
    if (s.queue.size() >= AnalyticsClient::kMaxQueued) {
        s.queue.pop_front();
        engine::Log::warning("analytics: the queue before initialisation is full; the oldest event was dropped");
    }
    s.queue.push_back(std::move(event));
}

void loadStatus() {
    State& s = state();
    if (s.statusLoaded) return;
    // Set before reading, so a missing or unreadable file is looked at, and warned about, once a
    // run.
    s.statusLoaded = true;
    const std::filesystem::path file = dataFile("tracking.json");
    if (file.empty()) return;
    const engine::FileRead read =
        engine::readFileBounded(file, AnalyticsClient::kMaxTrackingFileBytes, "tracking file");
    if (read.status == engine::FileRead::Status::Missing) return;
    const std::optional<TrackingAuthorization> status =
        read ? AnalyticsClient::decodeTrackingStatus(read.bytes) : std::nullopt;
    if (!status) {
        // Asked again, as iOS would after a reinstall; the bad file is left for a look.
        engine::Log::warning("analytics: " + (read ? file.string() + " holds no tracking answer" : read.error) +
                             "; the player will be asked");
        return;
    }
    s.status = status;
}

// Memory is updated first, so the answer holds for this run even when the disk fails. The text
// goes to a temporary file that then replaces the real one, so a failed write leaves the earlier
// answer in place.
void storeStatus(TrackingAuthorization outcome) {
    State& s = state();
    s.status = outcome;
    const std::filesystem::path file = dataFile("tracking.json");
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << "{\"authorization\": \"" << trackingAuthorizationName(outcome) << "\"}\n";
        // Flushed before the check, since a full disk may show only when the buffered text is
        // written out. The block then closes the stream ahead of the rename.
        out.flush();
        if (!out) {
            engine::Log::warning("analytics: cannot write " + temp.string() + "; the tracking answer is not kept");
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) engine::Log::warning("analytics: cannot keep the tracking answer: " + ec.message());
}

void answer(Request& r, TrackingAuthorization outcome) {
    if (r.owner.expired()) return;
    engine::Log::info(std::string("analytics: tracking authorisation ") + trackingAuthorizationName(outcome));
    // An exception stops here so that the other requests answered in the same frame still reach
    // their listeners.
    try {
        switch (outcome) {
            case TrackingAuthorization::NotDetermined: r.listener->GameAnalyticsATTListenerNotDetermined(); break;
            case TrackingAuthorization::Restricted: r.listener->GameAnalyticsATTListenerRestricted(); break;
            case TrackingAuthorization::Denied: r.listener->GameAnalyticsATTListenerDenied(); break;
            case TrackingAuthorization::Authorized: r.listener->GameAnalyticsATTListenerAuthorized(); break;
        }
    } catch (const std::exception& e) {
        engine::Log::error(std::string("analytics: the tracking listener threw: ") + e.what());
    }
}

// At the start of each frame: the dialog's own answer when its time comes, then every answered request.
void pumpRequests() {
    State& s = state();
    if (s.requests.empty()) return;
    const double now = realNow();
    for (Request& r : s.requests) {
        // With the default 1 s, a request made at 10.0 is answered in the first frame at or after
        // 11.0. Requests that already have an outcome skip this wait.
        if (!r.outcome && s.dialogAnswer && now >= r.answerAt) {
            r.outcome = *s.dialogAnswer;
            // NotDetermined is passed on but not stored, so a later request opens the dialog
            // again.
            if (*s.dialogAnswer != TrackingAuthorization::NotDetermined) storeStatus(*s.dialogAnswer);
        }
    }
    // Answered requests leave the shared list before a listener runs. A listener may ask again,
    // which appends to s.requests and would invalidate a loop over it; that new request waits for
    // a later pump.
    std::vector<Request> ready;
    std::erase_if(s.requests, [&](Request& r) {
        if (!r.outcome) return false;
        ready.push_back(r);
        return true;
    });
    for (Request& r : ready) answer(r, *r.outcome);
}

}  // namespace

const char* progressionStatusName(ProgressionStatus status) noexcept {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "unknown";
}

const char* trackingAuthorizationName(TrackingAuthorization outcome) noexcept {
    switch (outcome) {
        case TrackingAuthorization::NotDetermined: return "not-determined";
        case TrackingAuthorization::Restricted: return "restricted";
        case TrackingAuthorization::Denied: return "denied";
        case TrackingAuthorization::Authorized: return "authorized";
    }
    return "unknown";
}

// Matches against the name function, so the stored spelling is defined in one place. The
// comparison is exact, including case.
std::optional<TrackingAuthorization> parseTrackingAuthorization(const std::string& text) {
    for (auto o : {TrackingAuthorization::NotDetermined, TrackingAuthorization::Restricted,
                   TrackingAuthorization::Denied, TrackingAuthorization::Authorized})
        if (text == trackingAuthorizationName(o)) return o;
    return std::nullopt;
}

void AnalyticsClient::initialize() {
    State& s = state();
    if (s.initialised) {
        engine::Log::info("analytics: already initialised");
        return;
    }
    // Set before draining; the loop calls write directly, so queued events go out in the order
    // they were made, ahead of later ones.
    s.initialised = true;
    engine::Log::info("analytics: initialised, " + std::to_string(s.queue.size()) + " queued events sent");
    while (!s.queue.empty()) {
        write(s.queue.front());
        s.queue.pop_front();
    }
}

bool AnalyticsClient::isInitialized() { return state().initialised; }

void AnalyticsClient::requestTrackingAuthorization(const engine::Object& owner,
                                                   TrackingAuthorizationListener& listener) {
    State& s = state();
    if (!s.hooked) {
        s.hooked = true;
        engine::Engine::current().addFrameHook(engine::FramePhase::Input, pumpRequests);
    }
    loadStatus();
    // A stored answer fills the outcome now, and the next pump delivers it whatever answerAt says.
    // Without one the outcome stays empty and the dialog counts as open.
    Request r{owner.lifeToken(), &listener, s.status, realNow() + s.dialogSeconds};
    if (!s.status) engine::Log::info("analytics: asking the player for tracking permission");
    s.requests.push_back(std::move(r));
}

void AnalyticsClient::newProgressionEvent(ProgressionStatus status, const std::string& p1, const std::string& p2,
                                          const std::string& p3) {
    // Levels must be filled from the outside in: "world", "", "boss" is refused because the third
    // has no second above it.
    const bool valid = validPart(p1) && (p2.empty() ? p3.empty() : validPart(p2)) && (p3.empty() || validPart(p3));
    if (!valid) {
        engine::Log::warning("analytics: progression event '" + p1 + ":" + p2 + ":" + p3 + "' is malformed; dropped");
        return;
    }
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    // Stamped when the event is made, so one that waits in the queue keeps its own time.
    e.time = engine::Engine::current().clock().utcNow();
    e.status = status;
    for (const std::string* p : {&p1, &p2, &p3})
        if (!p->empty()) e.progression.push_back(*p);
    submit(std::move(e));
}

void AnalyticsClient::newDesignEvent(const std::string& eventId, double value) {
    if (!validEventId(eventId)) throw std::invalid_argument("analytics: malformed design event id '" + eventId + "'");
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Design;
    e.time = engine::Engine::current().clock().utcNow();
    e.eventId = eventId;
    e.value = value;
    submit(std::move(e));
}

// Splits at ':' and checks each piece, so "a:b" has two valid parts while "", ":a" and "a:" fail
// on an empty one. For "a:" the last search begins at the end of the string, where substr gives an
// empty part.
bool AnalyticsClient::validEventId(const std::string& eventId) {
    int parts = 0;
    size_t begin = 0;
    while (true) {
        const size_t end = eventId.find(':', begin);
        if (!validPart(eventId.substr(begin, end == std::string::npos ? std::string::npos : end - begin))) return false;
        ++parts;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return parts <= 5;
}

// The answer is read at each pump, so changing it affects requests already waiting. The delay was
// added to their answerAt when they were made, so it affects later requests only.
void AnalyticsClient::setTrackingDialog(std::optional<TrackingAuthorization> answer, float seconds) {
    State& s = state();
    s.dialogAnswer = answer;
    s.dialogSeconds = seconds < 0 ? 0 : seconds;
}

// One answer settles each request still open, and is stored once for them together. Listeners are
// not called here but at the next pump.
bool AnalyticsClient::answerTrackingDialog(TrackingAuthorization outcome) {
    State& s = state();
    bool open = false;
    for (Request& r : s.requests) {
        if (r.outcome) continue;
        r.outcome = outcome;
        open = true;
    }
    if (open && outcome != TrackingAuthorization::NotDetermined) storeStatus(outcome);
    return open;
}

bool AnalyticsClient::trackingDialogOpen() {
    for (const Request& r : state().requests)
        if (!r.outcome) return true;
    return false;
}

// Reads the stored file if nothing has yet this run, so it can be asked before any request.
std::optional<TrackingAuthorization> AnalyticsClient::trackingStatus() {
    loadStatus();
    return state().status;
}

const std::vector<AnalyticsEvent>& AnalyticsClient::sent() { return state().sent; }
size_t AnalyticsClient::queued() { return state().queue.size(); }
std::filesystem::path AnalyticsClient::eventsFile() { return dataFile("events.jsonl"); }

// {"authorization": "denied"} gives Denied; broken JSON, a non-object, a missing key or an unknown
// word gives nullopt.
std::optional<TrackingAuthorization> AnalyticsClient::decodeTrackingStatus(const std::string& text) {
    std::string error;
    const auto doc = engine::parseJsonTree(text, &error, {kMaxTrackingFileBytes, 4});
    if (!doc || !doc->is_object()) return std::nullopt;
    const auto it = doc->find("authorization");
    if (it == doc->end() || !it->is_string()) return std::nullopt;
    return parseTrackingAuthorization(it->get<std::string>());
}

std::string AnalyticsClient::encode(const AnalyticsEvent& event) {
    nlohmann::json j;
    j["time"] = isoTime(event.time);
    if (event.kind == AnalyticsEvent::Kind::Progression) {
        j["category"] = "progression";
        j["status"] = progressionStatusName(event.status);
        j["progression"] = event.progression;
    } else {
        j["category"] = "design";
        j["eventId"] = event.eventId;
        j["value"] = event.value;
    }
    // Dumped without indentation, and line breaks inside strings are escaped, so an event takes
    // exactly one line of the file.
    return j.dump();
}

}  // namespace platform
