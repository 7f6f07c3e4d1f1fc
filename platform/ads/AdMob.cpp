/*
 * Plays the part of the AdMob SDK inside the process: ads load after a set delay, fill by a seeded
 * random draw and show through the AdPresenter. The game's calls reach one Core per engine, which
 * keeps each ad's state by id and queues the outcome as a task on its SDK thread; the task raises
 * the ad's events there. State is shared between that thread and the main one under one mutex,
 * which is released before the game's callbacks run. Ads hold the Core weakly, and TestHooks can
 * script, hold or fail what happens next.
 */
#include "platform/ads/AdMob.h"

#include "platform/ads/SdkFaults.h"

#include <map>
#include <stdexcept>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "platform/ads/AdNetworkSettings.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/SdkThread.h"

namespace platform::admob {

const AdSize AdSize::Banner{320, 50, "Banner"};
const AdSize AdSize::SmartBanner{-1, 50, "SmartBanner"};
const AdSize AdSize::MediumRectangle{300, 250, "MediumRectangle"};
const AdSize AdSize::IABBanner{468, 60, "IABBanner"};
const AdSize AdSize::Leaderboard{728, 90, "Leaderboard"};

// The SDK of one engine: its state, its thread and its view of the settings.
class Core {
public:
    // Asking for the presenter here makes its service exist before the hook below is added. The
    // hook passes the engine's unscaled time to the SDK thread each frame, which is what makes
    // queued tasks fall due.
    explicit Core(engine::Engine& engine)
        : engine_(engine),
          presenter_(engine.service<AdPresenter>()),
          settings_(AdNetworkSettings::load(engine.options().dataDir)),
          rng_(settings_.admob.seed) {
        // After the presenter's hook: what the screen finished this frame is delivered in the same frame.
        engine.addFrameHook(engine::FramePhase::Input, [this] { thread_.advance(engine_.time().unscaledTime); });
    }

    // The engine's unscaled clock on the main thread; the SDK thread's own clock inside its tasks.
    [[nodiscard]] double now() const { return thread_.onThisThread() ? thread_.now() : engine_.time().unscaledTime; }
    [[nodiscard]] const AdNetworkBehaviour& behaviour() const { return settings_.admob; }

    // Gives a new ad its id, counting from 1, and an Idle state. The count goes under the kind
    // with ".made" added, so "banner.made" counts banners created and "banner" counts loads.
    uint64_t enrol(const std::string& kind) {
        std::lock_guard lock(mutex_);
        const uint64_t id = ++lastId_;
        states_[id] = State::Idle;
        ++loads_[kind + ".made"];
        return id;
    }

    // Called at the head of a public call, before that call changes anything, so an exception set
    // by a test leaves the ad as it was. It is handed the mutex, so the caller must not hold it.
    void maybeThrow(const std::string& call) { faults_.throwIfSet(mutex_, call); }

    // An ad goes from Idle through Loading to Loaded or Failed, and from Loaded to Shown. A new
    // load takes it back to Loading from any of these except Destroyed, which is final for loads.
    enum class State { Idle, Loading, Loaded, Failed, Shown, Destroyed };

    void setState(uint64_t id, State s) {
        std::lock_guard lock(mutex_);
        states_[id] = s;
    }
    // An id that is not known reads as Destroyed, so such an ad counts as neither loaded nor
    // showable.
    [[nodiscard]] State state(uint64_t id) const {
        std::lock_guard lock(mutex_);
        auto it = states_.find(id);
        return it == states_.end() ? State::Destroyed : it->second;
    }

    // Starts a load that ends, on the SDK thread, in `done(filled, message)` unless the ad went meanwhile.
    void load(uint64_t id, const std::string& kind, std::function<void(bool, const std::string&)> done) {
        {
            std::lock_guard lock(mutex_);
            // Counted before the checks below, so loads of a destroyed ad and loads that are held
            // count as started too.
            ++loads_[kind];
            // A destroyed ad ends here without any callback.
            if (states_[id] == State::Destroyed) return;
            states_[id] = State::Loading;
            if (faults_.holdLoads) return;  // never completes
        }
        // Due by the clock of the caller's thread: a load started at second 10 with loadSeconds of
        // 2 ends at second 12. A load started inside a callback uses the SDK thread's own time.
        thread_.at(now() + behaviour().loadSeconds, [this, id, done = std::move(done)] {
            bool filled;
            {
                std::lock_guard lock(mutex_);
                // Looked at again because the ad may have been destroyed during the delay; then no
                // event is raised.
                if (states_[id] == State::Destroyed) return;
                // Drawn under the lock, as the fill rate can be changed from the main thread while
                // the draw is made here.
                filled = faults_.filled(rng_);
                states_[id] = filled ? State::Loaded : State::Failed;
            }
            // Called after the lock is released: the callback may raise events whose handlers call
            // load or state again, and the mutex is not recursive.
            done(filled, filled ? std::string() : behaviour().failureMessage);
        });
    }

    // Main thread: the full-screen show of a loaded ad. Returns the reason when it cannot be shown.
    std::optional<std::string> show(const std::shared_ptr<AdObject>& ad, const std::string& kind, bool rewarded) {
        const uint64_t id = ad->id();
        // The checks run before anything changes, so a refused ad stays as it was and a script set
        // for the next show is kept for a show that goes through.
        const State s = state(id);
        if (s == State::Shown) return std::string("The ad has already been shown.");
        if (s != State::Loaded) return std::string("The ad is not ready to be shown.");
        if (presenter_.showing()) return std::string("Another ad is being shown.");
        if (!presenter_.adsShown()) return std::string("Ads are not shown in this run.");
        std::optional<std::pair<std::vector<ShowStep>, bool>> script;
        {
            std::lock_guard lock(mutex_);
            // The swap takes the script out, so it serves this one show and the next is an
            // ordinary one.
            script.swap(faults_.script);
            states_[id] = State::Shown;
        }
        const Reward reward{behaviour().rewardType, behaviour().rewardAmount};
        FullScreenAd screen{"AdMob", kind, ad->unit(), rewarded, behaviour().showSeconds};
        // The SDK keeps an ad alive while it is on screen, whoever let go of it.
        if (script) {
            // A scripted show gives the presenter no callbacks, so the steps in the script are the
            // only events of this show.
            presenter_.present(screen, nullptr, nullptr);
            deliverLater(ad, script->first, reward, script->second);
            return std::nullopt;
        }
        // The first callback tells of an earned reward and the second of the closing. Both hold
        // the ad itself, which keeps it alive while the presenter keeps them.
        presenter_.present(
            screen, [this, ad, reward] { deliverLater(ad, {ShowStep::EarnedReward}, reward, false); },
            [this, ad, reward](bool) { deliverLater(ad, {ShowStep::Closed}, reward, false); });
        // Opening is queued rather than raised here, so its handlers run on the SDK thread after
        // Show has gone on.
        deliverLater(ad, {ShowStep::Opening}, reward, false);
        return std::nullopt;
    }

    // Queues the steps to be raised in order within one task. With anotherThread set they are
    // raised from an extra thread instead of the SDK thread, to try handlers that assume a certain
    // thread.
    void deliverLater(std::shared_ptr<AdObject> ad, std::vector<ShowStep> steps, Reward reward, bool anotherThread) {
        thread_.at(now(), [this, ad = std::move(ad), steps = std::move(steps), reward, anotherThread] {
            // Copies the ad, steps and reward, since an extra thread may still be running this
            // after the task that made it is gone.
            auto run = [ad, steps, reward] {
                for (ShowStep step : steps) ad->deliver(step, reward);
            };
            if (!anotherThread) return run();
            thread_.stray(run);
        });
    }

    // Waits for the stray threads to finish.
    void settle() { thread_.settle(); }

    // Extra threads may still be raising events, so they are waited for before any member is
    // destroyed.
    ~Core() { settle(); }

    // Lets a refusal reach the game as a later event on the SDK thread, and not from inside the
    // call to Show.
    void failLater(std::function<void()> raise) { thread_.at(now(), std::move(raise)); }

    void initialize(std::function<void(const InitializationStatus&)> onComplete) {
        InitializationStatus status;
        for (const auto& [name, ready] : settings_.admobAdapters)
            status.push_back({name, ready ? AdapterState::Ready : AdapterState::NotReady});
        {
            std::lock_guard lock(mutex_);
            // Held like a load: onComplete is then not called for this attempt, even after the
            // hold is lifted.
            if (faults_.holdLoads) return;
        }
        thread_.at(now() + behaviour().initSeconds, [this, status, onComplete = std::move(onComplete)] {
            {
                std::lock_guard lock(mutex_);
                // One ready adapter is enough, and once set the flag stays set through later
                // calls. With no adapters in the settings it stays false, though onComplete still
                // runs.
                for (const AdapterStatus& a : status) initialized_ = initialized_ || a.state == AdapterState::Ready;
            }
            if (onComplete) onComplete(status);
        });
    }

    // ---- banners (main thread) ----
    void addBanner(const std::shared_ptr<BannerView>& b) {
        std::lock_guard lock(mutex_);
        // Put at the front, so banners() lists the newest first. A new banner starts neither
        // loaded nor visible.
        banners_.insert(banners_.begin(), BannerState{b->id(), b->unit(), b->size(), b->position(), false, false});
    }
    template <class F>
    void withBanner(uint64_t id, F f) {
        // f runs with the lock held, so it may change the banner but must not call back into Core,
        // which would lock again. An unknown id changes nothing.
        std::lock_guard lock(mutex_);
        for (BannerState& b : banners_) {
            if (b.id == id) f(b);
        }
    }
    void removeBanner(uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(banners_, [id](const BannerState& b) { return b.id == id; });
        // Besides leaving the list, the banner is marked destroyed, so a load still waiting for
        // its delay ends without an event.
        states_[id] = State::Destroyed;
    }

    std::vector<BannerState> banners() const {
        std::lock_guard lock(mutex_);
        // A copy, which the caller can read without the lock while the SDK thread changes the
        // list.
        return banners_;
    }
    bool initialized() const {
        std::lock_guard lock(mutex_);
        return initialized_;
    }
    int loads(const std::string& kind) const {
        std::lock_guard lock(mutex_);
        auto it = loads_.find(kind);
        return it == loads_.end() ? 0 : it->second;
    }

    // Settings and hooks, under the lock.
    void setPause(bool p) {
        std::lock_guard lock(mutex_);
        pauseOnBackground_ = p;
    }
    bool pause() const {
        std::lock_guard lock(mutex_);
        return pauseOnBackground_;
    }
    void setConfiguration(RequestConfiguration c) {
        std::lock_guard lock(mutex_);
        configuration_ = std::move(c);
    }
    RequestConfiguration configuration() const {
        std::lock_guard lock(mutex_);
        return configuration_;
    }
    void setScript(std::vector<ShowStep> steps, bool anotherThread) {
        std::lock_guard lock(mutex_);
        // Replaces a script that was set earlier and not used yet.
        faults_.script = std::make_pair(std::move(steps), anotherThread);
    }
    void setHold(bool hold) {
        std::lock_guard lock(mutex_);
        // Looked at when a load or an initialization starts. Those already queued still complete,
        // and those swallowed by the hold are not taken up again when it ends.
        faults_.holdLoads = hold;
    }
    void setThrow(const std::string& call, const std::string& message) {
        std::lock_guard lock(mutex_);
        // Kept by call name, such as "BannerView.LoadAd", which must match the text given to
        // maybeThrow. A second message for the same call replaces the first.
        faults_.throwNext[call] = message;
    }
    void setFill(double f) {
        std::lock_guard lock(mutex_);
        faults_.fill = f;
    }

private:
    engine::Engine& engine_;
    AdPresenter& presenter_;
    // Must stand before rng_ and faults_, which are built from it: members are initialized in the
    // order they are declared.
    AdNetworkSettings settings_;
    // Guards the states, counts, banners, configuration, flags, faults and random draws, which the
    // main thread and the SDK thread both reach.
    mutable std::mutex mutex_;
    engine::Random rng_;
    SdkFaults<ShowStep> faults_{settings_.admob.fillRate};
    uint64_t lastId_ = 0;
    std::map<uint64_t, State> states_;
    std::map<std::string, int> loads_;
    std::vector<BannerState> banners_;
    RequestConfiguration configuration_;
    bool initialized_ = false;
    bool pauseOnBackground_ = false;
    SdkThread thread_;  // last: it stops before anything its tasks use goes
};

namespace {

// A picture for a native ad: a diagonal two-colour gradient, one pair of colours per variant.
std::shared_ptr<const engine::Image> nativeImage(int width, int height, int variant) {
    static const uint8_t colours[4][6] = {{230, 120, 40, 250, 210, 80},
                                          {40, 120, 220, 90, 200, 250},
                                          {60, 170, 90, 220, 240, 120},
                                          {150, 60, 180, 250, 140, 90}};
    auto image = std::make_shared<engine::Image>();
    image->width = width;
    image->height = height;
    image->rgba.resize(static_cast<size_t>(width) * height * 4);
    // The mask keeps the row between 0 and 3 for any variant: 5 gives row 1.
    const uint8_t* c = colours[variant & 3];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Grows along the diagonal from 0 at the top left. It stops just short of 1: the last
            // pixel of a 64 by 64 picture has 126 / 128, about 0.98.
            const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
            uint8_t* p = &image->rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Blends each channel between the row's two colours: from 230 to 250 at t = 0.5 gives
            // 240.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(c[k] + (c[k + 3] - c[k]) * t);
            p[3] = 255;
        }
    }
    return image;
}

// One SDK per engine, made when the game first calls it.
struct Service {
    // The Core is held by a shared pointer so that ads can keep weak ones and notice when the
    // engine, and the Core with it, is gone.
    explicit Service(engine::Engine& engine) : core(std::make_shared<Core>(engine)) {}
    std::shared_ptr<Core> core;
};

// Makes the Core at the first call under the current engine. Existing ads go through alive(core_)
// instead, so they stay with the engine they were made under.
std::shared_ptr<Core> core() { return engine::Engine::current().service<Service>().core; }

// The SDK of an object made under an engine that is gone does nothing.
std::shared_ptr<Core> alive(const std::weak_ptr<Core>& weak) { return weak.lock(); }

}  // namespace

// ---- MobileAds ------------------------------------------------------------------------------------

void MobileAds::SetiOSAppPauseOnBackground(bool pause) { core()->setPause(pause); }
void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    core()->setConfiguration(configuration);
}
void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    core()->initialize(std::move(onComplete));
}

// Ties the ad to the engine that is current now. The id is not set here; the Create, Build and
// static LoadAd methods enrol the ad right after making it.
AdObject::AdObject(std::string unit) : core_(core()), unit_(std::move(unit)) {}
// Does nothing for kinds without a full-screen show, such as banners and native ad loaders.
void AdObject::deliver(ShowStep, const Reward&) {}

// The load shared by interstitial and rewarded ads. The callback holds the ad weakly, so an ad the
// game has let go of gets no event. A template, since each kind has its own events and its own
// shared_from_this.
template <class Ad>
void AdObject::loadFullScreen(Ad& ad, const char* kind, const char* call) {
    auto c = alive(ad.core_);
    if (!c) return;
    c->maybeThrow(call);
    std::weak_ptr<Ad> weak = ad.shared_from_this();
    c->load(ad.id_, kind, [weak](bool filled, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        if (filled)
            self->OnAdLoaded.raise();
        else
            self->OnAdFailedToLoad.raise(message);
    });
}

// The show shared by interstitial and rewarded ads. A refusal comes back as text and is raised
// later as OnAdFailedToShow, if the ad still exists by then.
template <class Ad>
void AdObject::showFullScreen(Ad& ad, const char* kind, bool rewarded) {
    auto c = alive(ad.core_);
    if (!c) return;
    if (auto refused = c->show(ad.shared_from_this(), kind, rewarded)) {
        std::weak_ptr<Ad> weak = ad.shared_from_this();
        c->failLater([weak, why = *refused] {
            if (auto self = weak.lock()) self->OnAdFailedToShow.raise(why);
        });
    }
}

bool AdObject::loaded() const {
    auto c = alive(core_);
    return c && c->state(id_) == Core::State::Loaded;
}

void AdObject::destroyFullScreen() {
    // A load under way ends without an event. Steps of a show that has already begun still arrive,
    // because delivering them does not look at the state.
    if (auto c = alive(core_)) c->setState(id_, Core::State::Destroyed);
}

// ---- BannerView -----------------------------------------------------------------------------------

BannerView::BannerView(std::string unit, AdSize size, AdPosition position)
    : AdObject(std::move(unit)), size_(size), position_(position) {}

std::shared_ptr<BannerView> BannerView::Create(const std::string& unit, const AdSize& size, AdPosition position) {
    core()->maybeThrow("BannerView.Create");
    std::shared_ptr<BannerView> b(new BannerView(unit, size, position));
    // Enrolled before it is added, because addBanner copies the id that later calls use to find
    // the banner.
    b->id_ = b->core_.lock()->enrol("banner");
    b->core_.lock()->addBanner(b);
    return b;
}

void BannerView::LoadAd(const AdRequest&) {
    auto c = alive(core_);
    if (!c) return;
    c->maybeThrow("BannerView.LoadAd");
    std::weak_ptr<BannerView> weak = shared_from_this();
    // A plain pointer is enough, since the callback runs on the Core's own thread, which stops
    // before the Core goes. A shared pointer in the task would make the Core hold itself.
    Core* raw = c.get();
    const uint64_t id = id_;
    c->load(id_, "banner", [weak, raw, id](bool filled, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        if (filled) {
            // A filled banner shows itself without a call to Show, also when Hide was called while
            // it was loading.
            raw->withBanner(id, [](BannerState& b) { b.loaded = b.visible = true; });
            self->OnAdLoaded.raise();
        } else {
            self->OnAdFailedToLoad.raise(message);
        }
    });
}

void BannerView::Show() {
    auto c = alive(core_);
    if (!c) return;
    c->maybeThrow("BannerView.Show");
    c->withBanner(id_, [](BannerState& b) { b.visible = true; });
}

void BannerView::Hide() {
    auto c = alive(core_);
    if (!c) return;
    c->maybeThrow("BannerView.Hide");
    c->withBanner(id_, [](BannerState& b) { b.visible = false; });
}

void BannerView::Destroy() {
    auto c = alive(core_);
    if (!c) return;
    c->maybeThrow("BannerView.Destroy");
    // A second call finds no banner to remove and only marks the id as destroyed again.
    c->removeBanner(id_);
}

// ---- InterstitialAd -------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(std::string unit) : AdObject(std::move(unit)) {}

std::shared_ptr<InterstitialAd> InterstitialAd::Create(const std::string& unit) {
    // Thrown before the ad is made, so a failing Create leaves no id and no ".made" count behind.
    core()->maybeThrow("InterstitialAd.Create");
    std::shared_ptr<InterstitialAd> ad(new InterstitialAd(unit));
    ad->id_ = ad->core_.lock()->enrol("interstitial");
    return ad;
}

void InterstitialAd::LoadAd(const AdRequest&) { loadFullScreen(*this, "interstitial", "InterstitialAd.LoadAd"); }
bool InterstitialAd::IsLoaded() const { return loaded(); }
void InterstitialAd::Show() { showFullScreen(*this, "interstitial", false); }
void InterstitialAd::Destroy() { destroyFullScreen(); }

void InterstitialAd::deliver(ShowStep step, const Reward&) {
    switch (step) {
        case ShowStep::Opening: OnAdOpening.raise(); break;
        case ShowStep::Closed: OnAdClosed.raise(); break;
        case ShowStep::FailedToShow: OnAdFailedToShow.raise("The ad failed to show."); break;
        // An interstitial gives no reward, so this step is passed over when a script contains it.
        case ShowStep::EarnedReward: break;
    }
}

// ---- RewardedAd -----------------------------------------------------------------------------------

RewardedAd::RewardedAd(std::string unit) : AdObject(std::move(unit)) {}

std::shared_ptr<RewardedAd> RewardedAd::Create(const std::string& unit) {
    core()->maybeThrow("RewardedAd.Create");
    std::shared_ptr<RewardedAd> ad(new RewardedAd(unit));
    ad->id_ = ad->core_.lock()->enrol("rewarded");
    return ad;
}

void RewardedAd::LoadAd(const AdRequest&) { loadFullScreen(*this, "rewarded", "RewardedAd.LoadAd"); }
bool RewardedAd::IsLoaded() const { return loaded(); }
void RewardedAd::Show() { showFullScreen(*this, "rewarded", true); }
void RewardedAd::Destroy() { destroyFullScreen(); }

void RewardedAd::deliver(ShowStep step, const Reward& reward) {
    switch (step) {
        case ShowStep::Opening: OnAdOpening.raise(); break;
        // Raised as its own event before or without Closed, in whatever order the presenter or the
        // script brings the steps.
        case ShowStep::EarnedReward: OnUserEarnedReward.raise(reward); break;
        case ShowStep::Closed: OnAdClosed.raise(); break;
        case ShowStep::FailedToShow: OnAdFailedToShow.raise("The ad failed to show."); break;
    }
}

// ---- RewardedInterstitialAd -----------------------------------------------------------------------

RewardedInterstitialAd::RewardedInterstitialAd(std::string unit) : AdObject(std::move(unit)) {}

void RewardedInterstitialAd::LoadAd(const std::string& unit, const AdRequest&, LoadCallback onLoaded) {
    // Static, so there is no ad yet to take an engine from: the current one is used.
    std::shared_ptr<Core> c = core();
    c->maybeThrow("RewardedInterstitialAd.LoadAd");
    std::shared_ptr<RewardedInterstitialAd> ad(new RewardedInterstitialAd(unit));
    ad->id_ = c->enrol("rewarded interstitial");
    c->load(ad->id_, "rewarded interstitial",
            [ad, onLoaded = std::move(onLoaded)](bool filled, const std::string& message) {
                // Without a callback nobody can receive the ad, and it is dropped.
                if (!onLoaded) return;
                if (filled)
                    onLoaded(ad, std::nullopt);
                else
                    onLoaded(nullptr, message);
            });
}

void RewardedInterstitialAd::Show(std::function<void(Reward)> onUserEarnedReward) {
    auto c = alive(core_);
    if (!c) return;
    {
        // Stored before the show starts, as the reward step may be delivered on another thread
        // soon after; the lock guards against that reader.
        std::lock_guard lock(earnedMutex_);
        onEarned_ = std::move(onUserEarnedReward);
    }
    if (auto refused = c->show(shared_from_this(), "rewarded interstitial", true)) {
        // On a refusal only the failure event is raised; the reward callback stays stored and is
        // not called.
        std::weak_ptr<RewardedInterstitialAd> weak = shared_from_this();
        c->failLater([weak, why = *refused] {
            if (auto self = weak.lock()) self->OnAdFailedToPresentFullScreenContent.raise(why);
        });
    }
}

void RewardedInterstitialAd::Destroy() {
    if (auto c = alive(core_)) c->setState(id_, Core::State::Destroyed);
}

void RewardedInterstitialAd::deliver(ShowStep step, const Reward& reward) {
    switch (step) {
        case ShowStep::Opening: OnAdDidPresentFullScreenContent.raise(); break;
        case ShowStep::EarnedReward: {
            std::function<void(Reward)> earned;
            {
                std::lock_guard lock(earnedMutex_);
                // Copied under the lock and called outside it, so that the callback may call Show,
                // which takes the same lock, without blocking itself.
                earned = onEarned_;
            }
            if (earned) earned(reward);
            break;
        }
        case ShowStep::Closed: OnAdDidDismissFullScreenContent.raise(); break;
        case ShowStep::FailedToShow: OnAdFailedToPresentFullScreenContent.raise("The ad failed to show."); break;
    }
}

// ---- native ads -----------------------------------------------------------------------------------

CustomNativeTemplateAd::CustomNativeTemplateAd(std::string templateId,
                                               std::vector<std::pair<std::string, std::string>> texts,
                                               std::vector<std::pair<std::string, NativeImage>> images)
    : templateId_(std::move(templateId)), texts_(std::move(texts)), images_(std::move(images)) {}

// Text names come first and picture names after them, each in the order they were given.
std::vector<std::string> CustomNativeTemplateAd::GetAvailableAssetNames() const {
    std::vector<std::string> names;
    for (const auto& t : texts_) names.push_back(t.first);
    for (const auto& i : images_) names.push_back(i.first);
    return names;
}

std::string CustomNativeTemplateAd::GetText(const std::string& asset) const {
    for (const auto& [name, text] : texts_) {
        if (name == asset) return text;
    }
    // A missing asset and one with an empty text look the same to the caller.
    return {};
}

std::shared_ptr<const engine::Image> CustomNativeTemplateAd::GetTexture(const std::string& asset) const {
    for (const auto& [name, image] : images_) {
        if (name == asset) return image.image;
    }
    // The name exists for no picture, which includes names that belong to a text.
    return nullptr;
}

void CustomNativeTemplateAd::RecordImpression() { ++impressions_; }
void CustomNativeTemplateAd::PerformClick(const std::string& asset) { clicks_.push_back(asset); }

AdLoader::AdLoader(std::string unit, bool unified, std::vector<std::string> templates)
    : AdObject(std::move(unit)), unified_(unified), templates_(std::move(templates)) {}

std::shared_ptr<AdLoader> AdLoader::Builder::Build() const {
    std::shared_ptr<AdLoader> loader(new AdLoader(unit_, unified_, templates_));
    // The current engine's Core was taken in the constructor a moment ago, so the lock yields it.
    loader->id_ = loader->core_.lock()->enrol("native");
    return loader;
}

void AdLoader::LoadAd(const AdRequest&) {
    auto c = alive(core_);
    if (!c) return;
    c->maybeThrow("AdLoader.LoadAd");
    std::weak_ptr<AdLoader> weak = shared_from_this();
    c->load(id_, "native", [weak](bool filled, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        // Both event calls return nothing, so returning them just ends the callback.
        if (!filled) return self->OnAdFailedToLoad.raise(message);
        // A loader asked for the game's template gets it; otherwise a unified ad.
        for (const std::string& t : self->templates_) {
            // Other template ids are passed over. The first match ends the load with the custom
            // ad, even when the loader takes unified ads as well.
            if (t != kCustomTemplateId) continue;
            auto ad = std::make_shared<CustomNativeTemplateAd>(
                t, std::vector<std::pair<std::string, std::string>>{{"MainText", "Race the desert canyon"}},
                std::vector<std::pair<std::string, NativeImage>>{{"Image1", {nativeImage(320, 180, 0)}},
                                                                 {"Image2", {nativeImage(128, 128, 1)}}});
            return self->OnCustomNativeTemplateAdLoaded.raise(ad);
        }
        // A filled load can still end as a failure: a loader built without unified ads and without
        // the known template has nothing it can be given.
        if (!self->unified_) return self->OnAdFailedToLoad.raise("No template of this loader is served.");
        // The contents are fixed, so a test can compare them. Only whether the load is filled
        // depends on the random draw.
        auto ad = std::make_shared<UnifiedNativeAd>();
        ad->headline = "Canyon Rally";
        ad->body = "Jump the dunes in twelve new cars.";
        ad->callToAction = "Install";
        ad->advertiser = "Sample Advertiser";
        ad->store = "Google Play";
        ad->starRating = 4.5;
        ad->icon = {nativeImage(64, 64, 2)};
        ad->image = {nativeImage(320, 180, 3)};
        self->OnUnifiedNativeAdLoaded.raise(ad);
    });
}

// ---- hooks and state ------------------------------------------------------------------------------

void TestHooks::scriptNextShow(std::vector<ShowStep> steps, bool anotherThread) {
    // An empty list is a script too: the next show opens and raises no events at all.
    core()->setScript(std::move(steps), anotherThread);
}
// Ending the hold does not finish loads that were swallowed by it; the ad has to be loaded again.
void TestHooks::holdLoads(bool hold) { core()->setHold(hold); }
// Waits for the extra threads that raise events, so a test can look at the results afterwards.
void TestHooks::settle() { core()->settle(); }
void TestHooks::throwNext(const std::string& call, const std::string& message) { core()->setThrow(call, message); }
void TestHooks::setFill(double fillRate) { core()->setFill(fillRate); }

void TestHooks::raise(const std::shared_ptr<AdObject>& ad, ShowStep step, bool anotherThread) {
    std::shared_ptr<Core> c = core();
    // Delivers a single step with the reward from the settings, without a show and without looking
    // at the ad's state, so steps can be raised out of their usual order.
    c->deliverLater(ad, {step}, Reward{c->behaviour().rewardType, c->behaviour().rewardAmount}, anotherThread);
}

std::vector<BannerState> liveBanners() { return core()->banners(); }
bool initialized() { return core()->initialized(); }
bool pausesOnBackground() { return core()->pause(); }
RequestConfiguration requestConfiguration() { return core()->configuration(); }
// The kinds are "banner", "interstitial", "rewarded", "rewarded interstitial" and "native"; with
// ".made" added, the number of such ads created. An unknown kind gives 0.
int loadsStarted(const std::string& kind) { return core()->loads(kind); }

}  // namespace platform::admob
