#pragma once
// The AdMob SDK stand-in: initialisation with an adapter status map, banners, interstitials, rewarded and
// rewarded-interstitial ads, and native ads (unified and custom templates). It behaves like the real one
// where the game can tell: everything completes later, on the SDK's own thread (SdkThread), after the
// latencies and with the fill of AdNetworkSettings; full-screen ads go through the AdPresenter.
// Objects are made and called on the main thread; their events are raised on the SDK thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/Png.h"
#include "platform/ads/SdkEvent.h"

namespace platform::admob {

enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

struct AdSize {
    int width = 320;
    int height = 50;
    const char* name = "Banner";
    static const AdSize Banner, SmartBanner, MediumRectangle, IABBanner, Leaderboard;
    friend bool operator==(const AdSize& a, const AdSize& b) { return a.width == b.width && a.height == b.height; }
};

enum class AdapterState { NotReady = 0, Ready = 1 };
struct AdapterStatus {
    std::string name;
    AdapterState state = AdapterState::NotReady;
};
// The adapters in the order the SDK reports them.
using InitializationStatus = std::vector<AdapterStatus>;

enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };
struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds;
};

// Every request the game makes is an empty one: no keywords, targeting or extras.
struct AdRequest {};

struct Reward {
    std::string Type;
    double Amount = 0;
};

class MobileAds {
public:
    static void SetiOSAppPauseOnBackground(bool pause);
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    // The status callback comes from the SDK thread once the adapters have started.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
};

class Core;
enum class ShowStep;

// What every ad object shares: its unit, its place in the SDK, a number for tests and logs.
class AdObject {
public:
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;
    virtual ~AdObject() = default;
    [[nodiscard]] uint64_t id() const noexcept { return id_; }
    [[nodiscard]] const std::string& unit() const noexcept { return unit_; }

protected:
    friend class Core;
    explicit AdObject(std::string unit);
    // Raises the event of a full-screen step on the SDK thread (or a test's thread).
    virtual void deliver(ShowStep step, const Reward& reward);
    // What the interstitial and the rewarded ad share (kind: "interstitial", "rewarded"): the load raising
    // OnAdLoaded / OnAdFailedToLoad while the ad lives (`call` names it to a test's fault script), and the
    // show whose refusal raises OnAdFailedToShow.
    template <class Ad>
    static void loadFullScreen(Ad& ad, const char* kind, const char* call);
    template <class Ad>
    static void showFullScreen(Ad& ad, const char* kind, bool rewarded);
    [[nodiscard]] bool loaded() const;
    void destroyFullScreen();
    std::weak_ptr<Core> core_;
    std::string unit_;
    uint64_t id_ = 0;
};

class BannerView : public AdObject, public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> Create(const std::string& unit, const AdSize& size, AdPosition position);
    SdkEvent<> OnAdLoaded;
    SdkEvent<std::string> OnAdFailedToLoad;
    void LoadAd(const AdRequest& request);  // shown once loaded
    void Show();
    void Hide();
    void Destroy();
    [[nodiscard]] const AdSize& size() const noexcept { return size_; }
    [[nodiscard]] AdPosition position() const noexcept { return position_; }

private:
    friend class Core;
    BannerView(std::string unit, AdSize size, AdPosition position);
    AdSize size_;
    AdPosition position_;
};

class InterstitialAd : public AdObject, public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> Create(const std::string& unit);
    SdkEvent<> OnAdLoaded;
    SdkEvent<std::string> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdClosed;
    SdkEvent<std::string> OnAdFailedToShow;
    void LoadAd(const AdRequest& request);
    [[nodiscard]] bool IsLoaded() const;
    void Show();
    void Destroy();

private:
    friend class Core;
    explicit InterstitialAd(std::string unit);
    void deliver(ShowStep step, const Reward& reward) override;
};

class RewardedAd : public AdObject, public std::enable_shared_from_this<RewardedAd> {
public:
    static std::shared_ptr<RewardedAd> Create(const std::string& unit);
    SdkEvent<> OnAdLoaded;
    SdkEvent<std::string> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<Reward> OnUserEarnedReward;
    SdkEvent<> OnAdClosed;
    SdkEvent<std::string> OnAdFailedToShow;
    void LoadAd(const AdRequest& request);
    [[nodiscard]] bool IsLoaded() const;
    void Show();
    void Destroy();

private:
    friend class Core;
    explicit RewardedAd(std::string unit);
    void deliver(ShowStep step, const Reward& reward) override;
};

class RewardedInterstitialAd : public AdObject, public std::enable_shared_from_this<RewardedInterstitialAd> {
public:
    // The completion gets the ad, or no ad and the error text.
    using LoadCallback = std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<std::string>)>;
    static void LoadAd(const std::string& unit, const AdRequest& request, LoadCallback onLoaded);
    SdkEvent<std::string> OnAdFailedToPresentFullScreenContent;
    SdkEvent<> OnAdDidPresentFullScreenContent;
    SdkEvent<> OnAdDidDismissFullScreenContent;
    // Shows once; a second show fails to present.
    void Show(std::function<void(Reward)> onUserEarnedReward);
    void Destroy();

private:
    explicit RewardedInterstitialAd(std::string unit);
    friend class Core;
    void deliver(ShowStep step, const Reward& reward) override;
    std::mutex earnedMutex_;
    std::function<void(Reward)> onEarned_;
};

// Native ads: what the SDK hands over to be laid out by the game's own panels.
struct NativeImage {
    std::shared_ptr<const engine::Image> image;
};

class UnifiedNativeAd {
public:
    std::string headline, body, callToAction, advertiser, store;
    double starRating = 0;
    NativeImage icon, image;
    [[nodiscard]] const std::string& GetHeadlineText() const { return headline; }
    [[nodiscard]] const std::string& GetBodyText() const { return body; }
    [[nodiscard]] const std::string& GetCallToActionText() const { return callToAction; }
    [[nodiscard]] const std::string& GetAdvertiserText() const { return advertiser; }
    [[nodiscard]] std::shared_ptr<const engine::Image> GetIconTexture() const { return icon.image; }
    [[nodiscard]] std::shared_ptr<const engine::Image> GetImageTexture() const { return image.image; }
};

class CustomNativeTemplateAd {
public:
    CustomNativeTemplateAd(std::string templateId, std::vector<std::pair<std::string, std::string>> texts,
                           std::vector<std::pair<std::string, NativeImage>> images);
    [[nodiscard]] const std::string& GetCustomTemplateId() const { return templateId_; }
    [[nodiscard]] std::vector<std::string> GetAvailableAssetNames() const;
    // Empty / nullptr for an asset the template does not have.
    [[nodiscard]] std::string GetText(const std::string& asset) const;
    [[nodiscard]] std::shared_ptr<const engine::Image> GetTexture(const std::string& asset) const;
    void RecordImpression();
    void PerformClick(const std::string& asset);
    [[nodiscard]] int impressions() const noexcept { return impressions_; }
    [[nodiscard]] const std::vector<std::string>& clicks() const noexcept { return clicks_; }

private:
    std::string templateId_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::vector<std::pair<std::string, NativeImage>> images_;
    int impressions_ = 0;
    std::vector<std::string> clicks_;
};

// The template the game's panels ask for, with its assets.
inline constexpr const char* kCustomTemplateId = "10085730";

class AdLoader : public AdObject, public std::enable_shared_from_this<AdLoader> {
public:
    class Builder {
    public:
        explicit Builder(std::string unit) : unit_(std::move(unit)) {}
        Builder& ForUnifiedNativeAd() {
            unified_ = true;
            return *this;
        }
        Builder& ForCustomNativeAd(std::string templateId) {
            templates_.push_back(std::move(templateId));
            return *this;
        }
        [[nodiscard]] std::shared_ptr<AdLoader> Build() const;

    private:
        std::string unit_;
        bool unified_ = false;
        std::vector<std::string> templates_;
    };

    SdkEvent<std::shared_ptr<UnifiedNativeAd>> OnUnifiedNativeAdLoaded;
    SdkEvent<std::shared_ptr<CustomNativeTemplateAd>> OnCustomNativeTemplateAdLoaded;
    SdkEvent<std::string> OnAdFailedToLoad;
    void LoadAd(const AdRequest& request);

private:
    AdLoader(std::string unit, bool unified, std::vector<std::string> templates);
    friend class Core;
    bool unified_;
    std::vector<std::string> templates_;
};

// ---- what tests and the front-end see ---------------------------------------------------------------

struct BannerState {
    uint64_t id;
    std::string unit;
    AdSize size;
    AdPosition position;
    bool loaded;
    bool visible;
};

enum class ShowStep { Opening, EarnedReward, Closed, FailedToShow };

class TestHooks {
public:
    // The next full-screen show delivers these events instead of the screen's own; with anotherThread
    // they come from a thread that is neither the SDK's nor the main one and runs beside the frames.
    static void scriptNextShow(std::vector<ShowStep> steps, bool anotherThread = false);
    // Waits until the events sent from such other threads have been raised (then one frame drains them).
    static void settle();
    // Loads (ads and the initialisation) never complete while held.
    static void holdLoads(bool hold);
    // The next call of that name throws std::runtime_error with the message: "BannerView.Create",
    // "BannerView.LoadAd", "BannerView.Show", "BannerView.Hide", "BannerView.Destroy",
    // "InterstitialAd.Create", "InterstitialAd.LoadAd", "RewardedAd.Create", "RewardedAd.LoadAd",
    // "RewardedInterstitialAd.LoadAd", "AdLoader.LoadAd".
    static void throwNext(const std::string& call, const std::string& message);
    // Raises an event of a full-screen ad at the next frame, from the SDK thread or from another one
    // (late, repeated or out of order, as a test wants).
    static void raise(const std::shared_ptr<AdObject>& ad, ShowStep step, bool anotherThread = false);
    // Loads started from now on get this fill (0 to 1).
    static void setFill(double fillRate);
};

// Live banners, the latest first; what was destroyed is gone.
[[nodiscard]] std::vector<BannerState> liveBanners();
[[nodiscard]] bool initialized();
[[nodiscard]] bool pausesOnBackground();
[[nodiscard]] RequestConfiguration requestConfiguration();
// Loads started so far by kind ("banner", "interstitial", "rewarded", "rewarded interstitial", "native").
[[nodiscard]] int loadsStarted(const std::string& kind);

}  // namespace platform::admob
