#pragma once
// The maker's ad-configuration document: one JSON object holding one flat record per application. The
// document as a whole is never parsed as JSON: a brace scan cuts it into record texts, and each record
// text is read into an AdsToShowFlagStruct. Applying the records of this application is a separate step,
// so the scan and the reader can be tested and fuzzed on their own.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Positions of one record's braces in the document text, counted in characters from 0.
class JsonStringInitialAndFinalIndex {
public:
    JsonStringInitialAndFinalIndex(int startIndex, int finalIndex) : startIndex(startIndex), finalIndex(finalIndex) {}

    void SetStartIndex(int i) { startIndex = i; }
    void SetEndIndex(int i) { finalIndex = i; }
    [[nodiscard]] int GetStartIndex() const { return startIndex; }
    [[nodiscard]] int GetEndIndex() const { return finalIndex; }

    int startIndex = 0;
    int finalIndex = 0;
};

// One record; the member names are the record's keys. Absent keys keep these values.
struct AdsToShowFlagStruct {
    std::string BundleId;
    bool ShowAdsFlag = false;
    bool ShowRewardedInterstitialAdsFlag = false;
    bool ShowCustomNativeAdsFlag = false;
    bool ShowAdmobNativeAdsFlag = false;
    bool ShowBannerAdsFlag = true;
    bool ShowRewardedAdsFlag = true;
    bool HaveFacebookRewardedAd = false;
    std::string BundleVersionCode;
    std::string InterstitialAdDelayTime = "10";
    std::string RewardedAdDelayTime = "30";
    std::string AdNetworksPriority = "AFU";
    // Whether the record named them at all: a record without either never matches on it.
    bool hasBundleId = false;
    bool hasBundleVersionCode = false;
};

// The brace scan. Fills `indices` and `texts` (record texts with their braces, in document order) and
// returns true, or returns false with the reason, leaving both empty. Besides the unmatched braces the
// scan has always refused, it refuses a closing brace paired with an opening brace after it ("{}}{") and
// records that no closing brace of the outer object follows (a body cut short).
bool ParseJsonToArrays(std::string_view document, std::vector<JsonStringInitialAndFinalIndex>& indices,
                       std::vector<std::string>& texts, std::string* why = nullptr);

// Reads every record text; false (reason in `why`, `records` empty) when any one is not a JSON object
// of the record's types.
bool ReadAdRecords(const std::vector<std::string>& texts, std::vector<AdsToShowFlagStruct>& records,
                   std::string* why = nullptr);

// "  -12 " -> -12. Decimal digits with an optional sign and surrounding blanks, inside the 32-bit range.
bool ParseWholeSeconds(std::string_view text, int& out);

// What the dispatcher takes from the configuration.
struct AdDispatcherValues {
    bool showInterstitialAdsFlag = false;
    bool showRewardedInterstitialAdsFlag = false;
    bool showCustomNativeAdsFlag = false;
    bool showAdmonNativeAdsFlag = false;
    bool showBannerAdsFlag = false;
    bool showRewardedAdsFlag = false;
    float interstitialAdDelayTime = 10;
    float rewardedAdDelayTime = 30;
    std::string adNetworksPriority = "AU";
};

struct AdConfigOutcome {
    int matched = 0;        // records of this application reached
    int initialCalls = 0;   // first calls made
    std::string stoppedAt;  // the error that stopped the application, empty when none did
};

// Applies the records of `bundleId` in document order onto `values`. After each fully applied record
// `initialCalls(values)` runs (the caller hands the values to the dispatcher and makes its first calls).
// A delay that is not a whole number stops everything there: the flags of that record stay, the rest of
// it and every later record are skipped.
AdConfigOutcome ApplyAdRecords(const std::vector<AdsToShowFlagStruct>& records, const std::string& bundleId,
                               const std::string& versionName, AdDispatcherValues& values,
                               const std::function<void(const AdDispatcherValues&)>& initialCalls);

}  // namespace game
