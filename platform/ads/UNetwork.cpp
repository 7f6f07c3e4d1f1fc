/*
 * Simulates the U network SDK: the static calls look up the current engine's Core, which loads
 * placements, puts ads on the shared AdPresenter and reports to the listeners. Results travel as
 * timed tasks on the SDK thread, which the main thread advances once a frame. Initialisation
 * starts the first loads, a load without fill schedules a retry, and a served show starts the load
 * of its successor. One mutex guards the state both threads touch, and it is released before
 * listeners are called.
 */
#include "platform/ads/UNetwork.h"

#include "platform/ads/SdkFaults.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "platform/ads/AdNetworkSettings.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/SdkThread.h"

namespace platform::unetwork {
namespace {

class Core {
public:
    explicit Core(engine::Engine& engine)
        : engine_(engine),
          presenter_(engine.service<AdPresenter>()),
          settings_(AdNetworkSettings::load(engine.options().dataDir)),
          rng_(settings_.unetwork.seed),
          faults_(settings_.unetwork.fillRate) {
        for (const auto& [name, kind] : settings_.unetworkPlacements) placements_[name] = Placement{kind};
        // Delayed tasks run only inside this call, while the main thread waits for them. It must
        // not be made with mutex_ held, because the tasks lock it themselves.
        engine.addFrameHook(engine::FramePhase::Input, [this] { thread_.advance(engine_.time().unscaledTime); });
    }

    // The engine's unscaled clock on the main thread; the SDK thread's own clock inside its tasks.
    [[nodiscard]] double now() const { return thread_.onThisThread() ? thread_.now() : engine_.time().unscaledTime; }
    // Read without the lock on both threads, which works because nothing changes settings_ after
    // construction.
    [[nodiscard]] const AdNetworkBehaviour& behaviour() const { return settings_.unetwork; }

    // Locks mutex_ itself, and that mutex is not recursive, so call this before taking the lock.
    void maybeThrow(const std::string& call) { faults_.throwIfSet(mutex_, call); }

    void initialize(const std::string& gameId, bool testMode) {
        {
            std::lock_guard lock(mutex_);
            gameId_ = gameId;
            testMode_ = testMode;
            // Later calls still replace the game id and test mode above. Under a hold initStarted_
            // stays false, so a call after the hold ends can start the initialisation.
            if (initStarted_ || faults_.holdLoads) return;  // one initialisation a run, as the real SDK
            initStarted_ = true;
        }
        thread_.at(now() + behaviour().initSeconds, [this] {
            std::vector<std::string> toLoad;
            {
                std::lock_guard lock(mutex_);
                initialized_ = true;
                // Names are only collected here, since loadPlacement takes the same lock. Banners
                // are left out because they load on request through bannerLoad.
                for (const auto& [name, p] : placements_) {
                    if (p.kind != "banner") toLoad.push_back(name);
                }
            }
            for (const std::string& name : toLoad) loadPlacement(name, now());
        });
    }

    // Called on either thread; the result comes on the SDK thread.
    void loadPlacement(const std::string& name, double from) {
        {
            std::lock_guard lock(mutex_);
            Placement& p = placements_[name];
            // One load at a time per placement. A hold stops new loads, retries included, but a
            // load already scheduled still delivers its result.
            if (p.loading || faults_.holdLoads) return;
            p.loading = true;
        }
        thread_.at(from + behaviour().loadSeconds, [this, name] {
            bool filled;
            {
                std::lock_guard lock(mutex_);
                Placement& p = placements_[name];
                p.loading = false;
                // The draw happens when the load ends, not when it starts, so a fill rate changed
                // in between applies to it. Drawing under the lock also keeps rng_ to one thread
                // at a time.
                filled = faults_.filled(rng_);
                p.ready = filled;
            }
            if (filled) {
                notify([&](Listener& l) { l.onReady(name); });
            } else {
                notify([&](Listener& l) { l.onError(behaviour().failureMessage + " (" + name + ")"); });
                // loadPlacement adds loadSeconds again, so it is taken off here and retrySeconds
                // runs from result to result. With the defaults, a failure at 20 passes 20 + 5 - 1
                // = 24 and the next result is due at 25.
                loadPlacement(name, now() + behaviour().retrySeconds - behaviour().loadSeconds);
            }
        });
    }

    template <class F>
    void notify(F f) {
        // Handlers run on a copy, outside the lock, so a listener may call IsReady or remove
        // itself. The shared pointers keep a listener alive if it is removed meanwhile; it still
        // gets this event.
        std::vector<std::shared_ptr<Listener>> now;
        {
            std::lock_guard lock(mutex_);
            now = listeners_;
        }
        for (const auto& l : now) f(*l);
    }

    void deliver(const std::string& placement, std::vector<ShowStep> steps, bool anotherThread) {
        // Due at once, yet still a task: a call from the main thread returns before any listener
        // hears of it, and the steps follow in a later advance.
        thread_.at(now(), [this, placement, steps = std::move(steps), anotherThread] {
            // Captures copies of the placement and steps, because on a stray thread it can outlast
            // the task that started it.
            auto run = [this, placement, steps] {
                for (const ShowStep& s : steps) {
                    switch (s.kind) {
                        case ShowStep::Start: notify([&](Listener& l) { l.onStart(placement); }); break;
                        case ShowStep::Finish: notify([&](Listener& l) { l.onFinish(placement, s.result); }); break;
                        case ShowStep::Error:
                            notify([&](Listener& l) { l.onError("Show failed (" + placement + ")"); });
                            break;
                    }
                }
            };
            if (!anotherThread) return run();
            thread_.stray(run);
        });
    }

    void settle() { thread_.settle(); }

    // The body runs before any member is destroyed, so stray callbacks still find the mutex and
    // the listeners.
    ~Core() { settle(); }

    void show(const std::string& name) {
        std::string kind;
        std::optional<std::pair<std::vector<ShowStep>, bool>> script;
        {
            std::lock_guard lock(mutex_);
            auto it = placements_.find(name);
            const bool ready = initialized_ && it != placements_.end() && it->second.ready &&
                               it->second.kind != "banner" && !presenter_.showing() && presenter_.adsShown();
            // An empty `kind` marks a show that cannot be served; real placements have one of
            // three non-empty kinds.
            if (!ready) {
                // The SDK answers a show it cannot serve with an error and a failed finish.
                kind.clear();
            } else {
                // Using up the ad under the same lock as the check keeps it from being shown
                // twice. A script is taken only here, so a refused show leaves it for the next
                // one.
                it->second.ready = false;
                kind = it->second.kind;
                script.swap(faults_.script);
            }
        }
        if (kind.empty()) {
            deliver(name, {{ShowStep::Error}, {ShowStep::Finish, ShowResult::Failed}}, false);
            return;
        }
        FullScreenAd screen{"U network", kind, name, kind == "rewarded", behaviour().showSeconds};
        if (script) {
            // No closing callback here: the listeners hear exactly the scripted steps. The result
            // of `present` needs no check, as `ready` already covered another ad showing and ads
            // being off.
            presenter_.present(screen, nullptr, nullptr);
            deliver(name, script->first, script->second);
        } else {
            // With a 5 second ad, closing after 3 reports Skipped, and closing once the time is up
            // reports Finished.
            presenter_.present(screen, nullptr, [this, name](bool watched) {
                deliver(name, {{ShowStep::Finish, watched ? ShowResult::Finished : ShowResult::Skipped}}, false);
            });
            deliver(name, {{ShowStep::Start}}, false);
        }
        loadPlacement(name, now());  // the next ad of the placement
    }

    // ---- banner ----
    void bannerLoad(const std::string& name) {
        {
            std::lock_guard lock(mutex_);
            // A request before initialisation has completed is dropped, not queued, so the caller
            // has to load again afterwards.
            if (!initialized_ || faults_.holdLoads) return;
            banner_.placement = name;
            banner_.loaded = false;
        }
        thread_.at(now() + behaviour().loadSeconds, [this, name] {
            bool filled;
            {
                std::lock_guard lock(mutex_);
                filled = faults_.filled(rng_);
                // Only the placement requested last counts: if B is requested while A still loads,
                // A's result leaves the banner state alone.
                if (banner_.placement == name) banner_.loaded = filled;
            }
            if (!filled) notify([&](Listener& l) { l.onError(behaviour().failureMessage + " (" + name + ")"); });
        });
    }

    std::mutex mutex_;
    engine::Engine& engine_;
    AdPresenter& presenter_;
    // Must stay declared before rng_ and faults_, whose initialisers read it; members initialise
    // in declaration order.
    AdNetworkSettings settings_;
    engine::Random rng_;
    SdkFaults<ShowStep> faults_;

    // A placement is idle, loading or ready, never loading and ready at once: each load starts
    // with `ready` false, and its result clears `loading` first.
    struct Placement {
        std::string kind = "interstitial";
        bool ready = false;
        bool loading = false;
    };
    std::map<std::string, Placement> placements_;
    std::vector<std::shared_ptr<Listener>> listeners_;
    BannerState banner_;
    std::string gameId_;
    bool testMode_ = false;
    bool initStarted_ = false;
    bool initialized_ = false;
    SdkThread thread_;  // last: it stops before anything its tasks use goes
};

// Looked up on each call instead of being kept in a static, so the calls follow whichever engine
// is current.
Core& core() { return engine::Engine::current().service<Core>(); }

}  // namespace

void Advertisement::Initialize(const std::string& gameId, bool testMode) {
    Core& c = core();
    c.maybeThrow("Initialize");
    c.initialize(gameId, testMode);
}

void Advertisement::AddListener(const std::shared_ptr<Listener>& listener) {
    Core& c = core();
    c.maybeThrow("AddListener");
    // `notify` dereferences each entry, so a null must not get into the list. A listener added
    // twice hears each event twice, and one RemoveListener drops both entries.
    if (!listener) return;
    std::lock_guard lock(c.mutex_);
    c.listeners_.push_back(listener);
}

void Advertisement::RemoveListener(const std::shared_ptr<Listener>& listener) {
    Core& c = core();
    c.maybeThrow("RemoveListener");
    std::lock_guard lock(c.mutex_);
    std::erase(c.listeners_, listener);
}

bool Advertisement::isInitialized() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    return c.initialized_;
}

bool Advertisement::IsReady(const std::string& placementId) {
    Core& c = core();
    c.maybeThrow("IsReady");
    std::lock_guard lock(c.mutex_);
    auto it = c.placements_.find(placementId);
    // Does not look at the screen: with another ad up this can be true while Show still answers
    // Failed.
    return c.initialized_ && it != c.placements_.end() && it->second.ready;
}

void Advertisement::Show(const std::string& placementId) {
    Core& c = core();
    c.maybeThrow("Show");
    c.show(placementId);
}

void Advertisement::Banner::SetPosition(BannerPosition position) {
    Core& c = core();
    c.maybeThrow("Banner.SetPosition");
    std::lock_guard lock(c.mutex_);
    c.banner_.position = position;
}

void Advertisement::Banner::Load(const std::string& placementId) {
    Core& c = core();
    c.maybeThrow("Banner.Load");
    c.bannerLoad(placementId);
}

void Advertisement::Banner::Show(const std::string& placementId) {
    Core& c = core();
    c.maybeThrow("Banner.Show");
    std::lock_guard lock(c.mutex_);
    // A Show before the load has finished is not remembered. With a load requested at 10 and
    // loadSeconds 1, a Show at 10.4 changes nothing and has to be repeated after the result.
    if (c.banner_.placement == placementId && c.banner_.loaded) c.banner_.visible = true;
}

void Advertisement::Banner::Hide() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    // `loaded` stays as it is, so the banner can be shown again without a new load.
    c.banner_.visible = false;
}

void TestHooks::scriptNextShow(std::vector<ShowStep> steps, bool anotherThread) {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    // Replaces a script that no show has used yet.
    c.faults_.script = std::make_pair(std::move(steps), anotherThread);
}

void TestHooks::holdLoads(bool hold) {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    c.faults_.holdLoads = hold;
}

void TestHooks::throwNext(const std::string& call, const std::string& message) {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    // `call` must match the text given to maybeThrow, such as "Show" or "Banner.Load";
    // isInitialized and Banner.Hide never ask.
    c.faults_.throwNext[call] = message;
}

void TestHooks::settle() { core().settle(); }

void TestHooks::raiseFinish(const std::string& placementId, ShowResult result, bool anotherThread) {
    // Needs no ad on screen and does not check the placement name, so a finish can arrive late,
    // twice or unasked.
    core().deliver(placementId, {{ShowStep::Finish, result}}, anotherThread);
}

void TestHooks::setFill(double fillRate) {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    c.faults_.fill = fillRate;
}

BannerState banner() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    return c.banner_;
}

std::string gameId() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    return c.gameId_;
}

bool testMode() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    return c.testMode_;
}

int listenerCount() {
    Core& c = core();
    std::lock_guard lock(c.mutex_);
    return static_cast<int>(c.listeners_.size());
}

}  // namespace platform::unetwork
