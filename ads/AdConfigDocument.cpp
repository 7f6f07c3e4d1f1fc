/*
 * Turns an ad-configuration text into dispatcher values in three steps. ParseJsonToArrays cuts the
 * text into one string per record by pairing braces, ReadAdRecords reads those strings into
 * structs, and ApplyAdRecords copies the structs of one bundle id over the caller's values, with
 * ParseWholeSeconds reading the delays. The steps share no state: the caller passes each result to
 * the next. The first two give all or nothing, while applying can stop halfway and keeps what it
 * has written.
 */
#include "ads/AdConfigDocument.h"

#include <charconv>
#include <climits>

#include "engine/formats/Json.h"

namespace game {
namespace {

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Built on the first call and shared afterwards. A new member of the struct needs a line here, or
// its key is not read.
const engine::FlatRecord<AdsToShowFlagStruct>& recordReader() {
    using R = AdsToShowFlagStruct;
    static const auto reader = engine::FlatRecord<R>()
                                   .field("BundleId", &R::BundleId)
                                   .field("ShowAdsFlag", &R::ShowAdsFlag)
                                   .field("ShowRewardedInterstitialAdsFlag", &R::ShowRewardedInterstitialAdsFlag)
                                   .field("ShowCustomNativeAdsFlag", &R::ShowCustomNativeAdsFlag)
                                   .field("ShowAdmobNativeAdsFlag", &R::ShowAdmobNativeAdsFlag)
                                   .field("ShowBannerAdsFlag", &R::ShowBannerAdsFlag)
                                   .field("ShowRewardedAdsFlag", &R::ShowRewardedAdsFlag)
                                   .field("HaveFacebookRewardedAd", &R::HaveFacebookRewardedAd)
                                   .field("BundleVersionCode", &R::BundleVersionCode)
                                   .field("InterstitialAdDelayTime", &R::InterstitialAdDelayTime)
                                   .field("RewardedAdDelayTime", &R::RewardedAdDelayTime)
                                   .field("AdNetworksPriority", &R::AdNetworksPriority);
    return reader;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool ParseJsonToArrays(std::string_view t, std::vector<JsonStringInitialAndFinalIndex>& indices,
                       std::vector<std::string>& texts, std::string* why) {
    indices.clear();
    texts.clear();
    const auto reject = [&](std::string reason) {
        indices.clear();
        say(why, std::move(reason));
        return false;
    };
    // Positions are stored as int, so a longer text could not be indexed.
    if (t.size() > static_cast<size_t>(INT_MAX)) return reject("the document is too long");
    const size_t s0 = t.find('{');
    if (s0 == std::string_view::npos) return reject("no opening brace");
    // The first brace belongs to the outer object and each later one starts a record. Pairing goes
    // by order, not nesting, so records must be flat and their strings free of braces.
    for (size_t i = s0 + 1; i < t.size(); ++i) {
        if (t[i] == '{') indices.emplace_back(static_cast<int>(i), 0);
    }
    const size_t e0 = t.find('}');
    // Catches a lone "{" without records, which none of the later checks would refuse.
    if (e0 == std::string_view::npos) return reject("no closing brace");
    size_t k = 0;
    size_t outerClose = std::string_view::npos;
    // The k-th closing brace ends the k-th record, and the first one left over closes the outer
    // object. In {{}{}} the records open at 1 and 3 and take the closes at 2 and 4; 5 becomes
    // outerClose.
    for (size_t j = e0; j < t.size(); ++j) {
        if (t[j] != '}') continue;
        if (k < indices.size())
            indices[k++].SetEndIndex(static_cast<int>(j));
        else if (outerClose == std::string_view::npos)
            outerClose = j;
    }
    if (k < indices.size()) return reject("a record is not closed");
    for (const auto& pair : indices) {
        if (pair.GetEndIndex() < pair.GetStartIndex()) {
            return reject("a closing brace at " + std::to_string(pair.GetEndIndex()) +
                          " comes before its record's opening brace at " + std::to_string(pair.GetStartIndex()));
        }
    }
    if (!indices.empty() && outerClose == std::string_view::npos) return reject("the outer object is not closed");
    for (const auto& pair : indices) {
        texts.emplace_back(t.substr(pair.GetStartIndex(), pair.GetEndIndex() - pair.GetStartIndex() + 1));
    }
    return true;
}

bool ReadAdRecords(const std::vector<std::string>& texts, std::vector<AdsToShowFlagStruct>& records, std::string* why) {
    records.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string error;
        std::optional<nlohmann::json> tree = engine::parseJsonTree(texts[i], &error, {256 * 1024, 16});
        AdsToShowFlagStruct record;
        // One unreadable record discards those read before it, so the caller does not get a
        // partial list.
        if (!tree || !recordReader().read(*tree, record, &error)) {
            records.clear();
            say(why, "record " + std::to_string(i + 1) + ": " + error);
            return false;
        }
        // Asked of the tree, since in the struct an absent key and an empty string look the same.
        record.hasBundleId = tree->contains("BundleId");
        record.hasBundleVersionCode = tree->contains("BundleVersionCode");
        records.push_back(std::move(record));
    }
    return true;
}

bool ParseWholeSeconds(std::string_view text, int& out) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    std::string_view digits = text.substr(begin, end - begin);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    // Refuses a second sign, which from_chars would accept if it were a minus: "+-5" arrives here
    // as "-5".
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;  // out of range
    // The sign is applied in the wider type, so "-2147483648" passes although 2147483648 alone is
    // above INT_MAX. `out` is written only on success.
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

AdConfigOutcome ApplyAdRecords(const std::vector<AdsToShowFlagStruct>& records, const std::string& bundleId,
                               const std::string& versionName, AdDispatcherValues& v,
                               const std::function<void(const AdDispatcherValues&)>& initialCalls) {
    AdConfigOutcome outcome;
    for (const AdsToShowFlagStruct& r : records) {
        // Without the flag, a record lacking the key would match an empty `bundleId`.
        if (!r.hasBundleId || r.BundleId != bundleId) continue;
        ++outcome.matched;
        v.showInterstitialAdsFlag = r.ShowAdsFlag;
        v.showRewardedInterstitialAdsFlag = r.ShowRewardedInterstitialAdsFlag;
        v.showCustomNativeAdsFlag = r.ShowCustomNativeAdsFlag;
        v.showAdmonNativeAdsFlag = r.ShowAdmobNativeAdsFlag;
        v.showBannerAdsFlag = r.ShowBannerAdsFlag;
        v.showRewardedAdsFlag = r.ShowRewardedAdsFlag;
        int seconds = 0;
        if (!ParseWholeSeconds(r.InterstitialAdDelayTime, seconds)) {
            outcome.stoppedAt = "InterstitialAdDelayTime \"" + r.InterstitialAdDelayTime + "\" is not a whole number";
            return outcome;
        }
        v.interstitialAdDelayTime = static_cast<float>(seconds);
        if (!ParseWholeSeconds(r.RewardedAdDelayTime, seconds)) {
            outcome.stoppedAt = "RewardedAdDelayTime \"" + r.RewardedAdDelayTime + "\" is not a whole number";
            return outcome;
        }
        v.rewardedAdDelayTime = static_cast<float>(seconds);
        v.adNetworksPriority = r.AdNetworksPriority;
        // Compared as text, so "1.0" and "1.00" differ. A match switches all six flags off before
        // the callback sees them; the delays and the priority stay.
        if (r.hasBundleVersionCode && versionName == r.BundleVersionCode) {
            v.showInterstitialAdsFlag = v.showRewardedInterstitialAdsFlag = v.showCustomNativeAdsFlag = false;
            v.showAdmonNativeAdsFlag = v.showBannerAdsFlag = v.showRewardedAdsFlag = false;
        }
        // Matching records are applied in turn, the later over the earlier. If the second of two
        // has the delay "abc", the outcome is matched 2 and initialCalls 1.
        ++outcome.initialCalls;
        if (initialCalls) initialCalls(v);
    }
    return outcome;
}

}  // namespace game
