#pragma once
// The U network SDK stand-in: initialisation with a game identifier, placements that load by themselves
// once it is initialised (and again after each show, or after a pause when there was no fill), listener
// notifications and one banner. Notifications come from the SDK's own thread (SdkThread); latencies, fill
// and texts come from AdNetworkSettings; full-screen ads go through the AdPresenter.

#include <memory>
#include <string>
#include <vector>

namespace platform::unetwork {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
enum class BannerPosition {
    TOP_LEFT = 0,
    TOP_CENTER = 1,
    TOP_RIGHT = 2,
    BOTTOM_LEFT = 3,
    BOTTOM_CENTER = 4,
    BOTTOM_RIGHT = 5,
    CENTER = 6
};

// Called on the SDK thread.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void onReady(const std::string& placementId) = 0;
    virtual void onError(const std::string& message) = 0;
    virtual void onStart(const std::string& placementId) = 0;
    virtual void onFinish(const std::string& placementId, ShowResult result) = 0;
};

class Advertisement {
public:
    static void Initialize(const std::string& gameId, bool testMode);
    static void AddListener(const std::shared_ptr<Listener>& listener);
    static void RemoveListener(const std::shared_ptr<Listener>& listener);
    [[nodiscard]] static bool isInitialized();
    [[nodiscard]] static bool IsReady(const std::string& placementId);
    static void Show(const std::string& placementId);

    struct Banner {
        static void SetPosition(BannerPosition position);
        static void Load(const std::string& placementId);
        static void Show(const std::string& placementId);
        static void Hide();
    };
};

// ---- what tests and the front-end see ---------------------------------------------------------------

struct BannerState {
    std::string placement;
    BannerPosition position = BannerPosition::BOTTOM_CENTER;
    bool loaded = false;
    bool visible = false;
};

struct ShowStep {
    enum Kind { Start, Finish, Error } kind = Finish;
    ShowResult result = ShowResult::Finished;  // for Finish
};

class TestHooks {
public:
    // The next show delivers these notifications (for its placement) instead of the screen's own; with
    // anotherThread they come from a thread that is neither the SDK's nor the main one.
    static void scriptNextShow(std::vector<ShowStep> steps, bool anotherThread = false);
    // Waits until the notifications sent from such other threads have been made (then one frame drains them).
    static void settle();
    // Placement loads and the initialisation never complete while held.
    static void holdLoads(bool hold);
    // The next call of that name throws std::runtime_error with the message: "Initialize", "AddListener",
    // "RemoveListener", "IsReady", "Show", "Banner.SetPosition", "Banner.Load", "Banner.Show".
    static void throwNext(const std::string& call, const std::string& message);
    // A finish notification at the next frame, from the SDK thread or another one.
    static void raiseFinish(const std::string& placementId, ShowResult result, bool anotherThread = false);
    // Loads started from now on get this fill (0 to 1).
    static void setFill(double fillRate);
};

[[nodiscard]] BannerState banner();
[[nodiscard]] std::string gameId();
[[nodiscard]] bool testMode();
[[nodiscard]] int listenerCount();

}  // namespace platform::unetwork
