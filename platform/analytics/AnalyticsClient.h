#pragma once
// The analytics client stand-in (the GameAnalytics client as the game calls it): initialise, the iOS
// tracking-authorisation request with its four outcomes, progression and design events. Events are written
// to "analytics/events.jsonl" in the persistent data directory, one JSON object a line with the UTC time
// the game made it; without a data directory they are kept in memory only.
//
// Events made before the client is initialised are queued, not sent, and written when initialisation
// comes (an iOS game waits for the player's tracking answer first); at most kMaxQueued are held, the
// oldest going first past that. A second initialisation does nothing.
//
// The tracking answer is kept where iOS keeps it for the app ("analytics/tracking.json"): once the player
// has answered, a later request is answered at once with the same outcome. Until then a request opens the
// dialog, which this stand-in answers by its setting (setTrackingDialog), on the main thread at a frame.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/object/Object.h"

namespace platform {

enum class ProgressionStatus { Start, Complete, Fail };
enum class TrackingAuthorization { NotDetermined, Restricted, Denied, Authorized };

[[nodiscard]] const char* progressionStatusName(ProgressionStatus status) noexcept;
[[nodiscard]] const char* trackingAuthorizationName(TrackingAuthorization outcome) noexcept;
// "authorized", "denied", "restricted", "not-determined".
[[nodiscard]] std::optional<TrackingAuthorization> parseTrackingAuthorization(const std::string& text);

// Answers the tracking-permission request, one callback per outcome.
class TrackingAuthorizationListener {
public:
    virtual ~TrackingAuthorizationListener() = default;
    virtual void GameAnalyticsATTListenerNotDetermined() = 0;
    virtual void GameAnalyticsATTListenerRestricted() = 0;
    virtual void GameAnalyticsATTListenerDenied() = 0;
    virtual void GameAnalyticsATTListenerAuthorized() = 0;
};

struct AnalyticsEvent {
    enum class Kind { Progression, Design };
    Kind kind = Kind::Progression;
    engine::TimePoint time{};
    ProgressionStatus status = ProgressionStatus::Start;
    std::vector<std::string> progression;  // up to three levels, outermost first
    std::string eventId;                   // design events
    double value = 0;
};

class AnalyticsClient {
public:
    static constexpr size_t kMaxQueued = 500;
    // analytics/tracking.json holds one short answer; anything larger is not ours.
    static constexpr size_t kMaxTrackingFileBytes = 4096;

    static void initialize();
    [[nodiscard]] static bool isInitialized();

    // The answer reaches `listener` on the main thread in a later frame, unless `owner` is destroyed first.
    static void requestTrackingAuthorization(const engine::Object& owner, TrackingAuthorizationListener& listener);

    // Fire-and-forget: a malformed event is dropped with a warning.
    static void newProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                    const std::string& progression02 = {}, const std::string& progression03 = {});
    // Throws std::invalid_argument for an event id that is not 1 to 5 parts of 1 to 64 of the allowed
    // characters (letters, digits, space, - _ . ( ) ! ?) joined by ':'.
    static void newDesignEvent(const std::string& eventId, double value);

    // What the stand-in's dialog answers, and after how much real time; nullopt leaves it open until
    // answerTrackingDialog (tests). The default answers Authorized after 1 s.
    static void setTrackingDialog(std::optional<TrackingAuthorization> answer, float seconds = 1);
    // The player's answer to an open dialog; false when none is open.
    static bool answerTrackingDialog(TrackingAuthorization answer);
    [[nodiscard]] static bool trackingDialogOpen();
    // The stored answer, once given.
    [[nodiscard]] static std::optional<TrackingAuthorization> trackingStatus();

    // What was written (sent) this run, and what waits for initialisation.
    [[nodiscard]] static const std::vector<AnalyticsEvent>& sent();
    [[nodiscard]] static size_t queued();
    // Empty without a data directory.
    [[nodiscard]] static std::filesystem::path eventsFile();
    // One line of the events file.
    [[nodiscard]] static std::string encode(const AnalyticsEvent& event);
    // The answer kept in analytics/tracking.json, or nullopt when the text holds none.
    [[nodiscard]] static std::optional<TrackingAuthorization> decodeTrackingStatus(const std::string& text);
    [[nodiscard]] static bool validEventId(const std::string& eventId);
};

}  // namespace platform
