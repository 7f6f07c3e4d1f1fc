// The ad configuration's brace scan, record reader and the application of this game's records, as a table
// of documents with what each must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdConfigDocument.h"

namespace game {
namespace {

const std::string kApp = "com.stunts.game";
const std::string kVersion = "1.0";

// What one run of the pipeline left behind. A refused document leaves values, outcome and calls as
// they were constructed, so the tables can compare refusals and applied documents in the same way.
struct Applied {
    bool ok = false;  // the scan and the reader took the document
    AdDispatcherValues values;
    AdConfigOutcome outcome;
    std::vector<AdDispatcherValues> calls;  // the values at each first call
};

// Runs the scan, then the reader, then the application for kApp. The && keeps the reader off texts
// from a refused scan, and the early return keeps ApplyAdRecords away from records of a refused
// document.
Applied apply(const std::string& document, const std::string& version = kVersion) {
    Applied a;
    std::vector<JsonStringInitialAndFinalIndex> indices;
    std::vector<std::string> texts;
    std::vector<AdsToShowFlagStruct> records;
    a.ok = ParseJsonToArrays(document, indices, texts) && ReadAdRecords(texts, records);
    if (!a.ok) return a;
    // The callback stores a copy of the values at each call. a.values goes on changing when a
    // later record is applied, so a reference would show the last record's values for both calls.
    a.outcome =
        ApplyAdRecords(records, kApp, version, a.values, [&](const AdDispatcherValues& v) { a.calls.push_back(v); });
    return a;
}

std::string record(const std::string& body) { return "{" + body + "}"; }
// Joins the records with ", " inside an outer object. That outer brace pair matters: the scan
// refuses the same records in a bare top-level array.
std::string document(const std::vector<std::string>& records) {
    std::string out = "{\"AdIdsForGames\": [";
    for (size_t i = 0; i < records.size(); ++i) out += (i ? ", " : "") + records[i];
    return out + "]}";
}

// Each flag and delay here is the opposite of, or differs from, what a record without that key
// gives, so a field that was not read shows up. The delays also carry blanks and a plus sign: " 60
// " must give 60 and "+45" must give 45. The version code 0.9 differs from kVersion, so the flags
// stand unless a case passes 0.9 as the running version.
const std::string kFull = record(
    "\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": true, \"ShowRewardedInterstitialAdsFlag\": true, "
    "\"ShowCustomNativeAdsFlag\": true, \"ShowAdmobNativeAdsFlag\": true, \"ShowBannerAdsFlag\": false, "
    "\"ShowRewardedAdsFlag\": false, \"BundleVersionCode\": \"0.9\", \"InterstitialAdDelayTime\": \" 60 \", "
    "\"RewardedAdDelayTime\": \"+45\", \"AdNetworksPriority\": \"UA\"");

TEST(AdConfigScan, CutsRecordsInDocumentOrder) {
    const std::string doc = "{\"a\": [{\"x\": 1}, {\"y\": 2}]}";
    std::vector<JsonStringInitialAndFinalIndex> indices;
    std::vector<std::string> texts;
    ASSERT_TRUE(ParseJsonToArrays(doc, indices, texts));
    ASSERT_EQ(indices.size(), 2u);
    // Seven characters, from the outer brace to the square bracket, come before the first record,
    // so it starts at 7. The record is 8 characters long and the end index is inclusive: 7 + 8 - 1
    // = 14.
    EXPECT_EQ(indices[0].GetStartIndex(), 7);
    EXPECT_EQ(indices[0].GetEndIndex(), 14);
    EXPECT_EQ(texts, (std::vector<std::string>{"{\"x\": 1}", "{\"y\": 2}"}));
}

// Equal numbers of opening and closing braces are not enough: "{}}{" has two of each and is still
// refused. Each refusal must give a reason and leave both output lists empty, so a caller can't
// pick up records cut before the problem was met.
TEST(AdConfigScan, RefusesWhatIsNotADocumentOfFlatRecords) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no brace at all (an error page)", "<html><body>Service unavailable</body></html>"},
        {"only opening braces", "{\"a\": [{\"x\": 1"},
        {"a record not closed", "{\"a\": [{\"x\": 1}, {\"y\": 2]"},
        {"reversed braces", "{}}{"},
        {"records in a top-level array", "[{\"BundleId\": \"com.stunts.game\"}, {\"BundleId\": \"com.stunts.game\"}]"},
        {"cut short after a record", "{\"a\": [{\"BundleId\": \"com.stunts.game\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<JsonStringInitialAndFinalIndex> indices;
        std::vector<std::string> texts;
        std::string why;
        EXPECT_FALSE(ParseJsonToArrays(c.text, indices, texts, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(indices.empty());
        EXPECT_TRUE(texts.empty());
    }
}

TEST(AdConfigApply, DocumentsAndWhatTheyApply) {
    const std::string other =
        record("\"BundleId\": \"com.maker.other\", \"ShowAdsFlag\": true, \"AdNetworksPriority\": \"U\"");
    // Leaves out the rewarded delay and most flags on purpose, to show what happens to kFull's
    // values when this record follows it.
    const std::string second = record(
        "\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": false, \"InterstitialAdDelayTime\": \"15\", "
        "\"AdNetworksPriority\": \"A\"");
    struct Case {
        const char* what;
        std::string doc;
        std::string version;
        bool ok;
        int calls;
        AdDispatcherValues expect;
    };
    // Stands for a document that applied nothing: the values as constructed. Its priority is "AU",
    // while a record without the key gives "AFU", so the two outcomes can be told apart.
    AdDispatcherValues untouched;
    AdDispatcherValues full{true, true, true, true, false, false, 60, 45, "UA"};
    // What a matching record gives for keys it lacks: the first four flags off, banner and
    // rewarded on, delays of 10 and 30, priority "AFU".
    AdDispatcherValues noFlags{false, false, false, false, true, true, 10, 30, "AFU"};
    // A record replaces the whole set and does not merge into the one before. The second record
    // has no rewarded delay, so the result is 30 and not the 45 that kFull had set.
    AdDispatcherValues fullThenSecond{false, false, false, false, true, true, 15, 30, "A"};
    // A version match turns off banner and rewarded too, although a missing key would leave those
    // two on.
    AdDispatcherValues versionOff{false, false, false, false, false, false, 60, 45, "UA"};
    const Case cases[] = {
        {"one full record", document({other, kFull}), kVersion, true, 1, full},
        {"two records of this game: both, the second's values stay", document({kFull, other, second}), kVersion, true,
         2, fullThenSecond},
        {"the running version: every flag off, delays and priority taken", document({kFull}), "0.9", true, 1,
         versionOff},
        {"the version with trailing whitespace does not match", document({kFull}), "0.9 ", true, 1, full},
        {"a record without flag keys", document({record("\"BundleId\": \"com.stunts.game\"")}), kVersion, true, 1,
         noFlags},
        {"another application's record", document({other}), kVersion, true, 0, untouched},
        {"a record without BundleId", document({record("\"ShowAdsFlag\": true")}), kVersion, true, 0, untouched},
        {"a brace inside a string breaks the cut",
         document({record("\"BundleId\": \"com.stunts.game\", \"x\": \"{\""), kFull}), kVersion, false, 0, untouched},
        {"a record of the wrong types",
         document({kFull, record("\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": 1")}), kVersion, false, 0,
         untouched},
        {"a delay given as a number",
         document({record("\"BundleId\": \"com.stunts.game\", \"InterstitialAdDelayTime\": 5")}), kVersion, false, 0,
         untouched},
        {"records directly in an array", "[" + kFull + ", " + kFull + "]", kVersion, false, 0, untouched},
        {"a body without braces", "Service unavailable", kVersion, false, 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Applied a = apply(c.doc, c.version);
        // The refused cases also expect no calls, even where a good record comes first: one record
        // of the wrong types makes the reader refuse the document before anything is applied.
        ASSERT_EQ(a.ok, c.ok);
        EXPECT_EQ(static_cast<int>(a.calls.size()), c.calls);
        const AdDispatcherValues& v = a.values;
        EXPECT_EQ(v.showInterstitialAdsFlag, c.expect.showInterstitialAdsFlag);
        EXPECT_EQ(v.showRewardedInterstitialAdsFlag, c.expect.showRewardedInterstitialAdsFlag);
        EXPECT_EQ(v.showCustomNativeAdsFlag, c.expect.showCustomNativeAdsFlag);
        EXPECT_EQ(v.showAdmonNativeAdsFlag, c.expect.showAdmonNativeAdsFlag);
        EXPECT_EQ(v.showBannerAdsFlag, c.expect.showBannerAdsFlag);
        EXPECT_EQ(v.showRewardedAdsFlag, c.expect.showRewardedAdsFlag);
        EXPECT_EQ(v.interstitialAdDelayTime, c.expect.interstitialAdDelayTime);
        EXPECT_EQ(v.rewardedAdDelayTime, c.expect.rewardedAdDelayTime);
        EXPECT_EQ(v.adNetworksPriority, c.expect.adNetworksPriority);
        // Holds for refused documents too, as their outcome was never assigned. A stop halfway
        // through the fields is tested separately below.
        EXPECT_TRUE(a.outcome.stoppedAt.empty()) << a.outcome.stoppedAt;
    }
}

// The second record has no priority key, so its call must see "AFU", while the copy from the first
// call still holds "UA". This shows that the callback runs after each record and not once at the
// end.
TEST(AdConfigApply, TheFirstCallsSeeEachRecordsValues) {
    const std::string second = record("\"BundleId\": \"com.stunts.game\", \"ShowBannerAdsFlag\": false");
    const Applied a = apply(document({kFull, second}));
    ASSERT_EQ(a.calls.size(), 2u);
    EXPECT_TRUE(a.calls[0].showInterstitialAdsFlag);
    EXPECT_EQ(a.calls[0].adNetworksPriority, "UA");
    EXPECT_FALSE(a.calls[1].showBannerAdsFlag);
    EXPECT_EQ(a.calls[1].adNetworksPriority, "AFU");
}

// The delays are strings, so the reader accepts the document and the failure comes while applying.
// The fields go in order: flags, interstitial delay, rewarded delay, priority, version test, first
// call. With "20" and "1e3" the 20 is stored, then the rewarded delay stops the run and stays at
// 30.
TEST(AdConfigApply, ADelayThatIsNoWholeNumberKeepsTheFieldsBeforeItAndSkipsTheRest) {
    struct Case {
        const char* what;
        std::string interstitial, rewarded;
        float expectInterstitial;
    } cases[] = {
        {"a fraction", "12.5", "30", 10},
        {"a word", "soon", "30", 10},
        {"over the 32-bit range", "99999999999", "30", 10},
        {"empty", "", "30", 10},
        {"the rewarded delay", "20", "1e3", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The version code equals the running version, so reaching the version test would turn
        // every flag off. The interstitial flag still being true shows that the run stopped
        // earlier.
        const std::string bad = record(
            "\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": true, \"ShowBannerAdsFlag\": false, "
            "\"InterstitialAdDelayTime\": \"" +
            c.interstitial + "\", \"RewardedAdDelayTime\": \"" + c.rewarded +
            "\", \"AdNetworksPriority\": \"U\", \"BundleVersionCode\": \"1.0\"");
        // kFull comes after the bad record: had the run gone on to it, there would be one call and
        // the priority "UA".
        const Applied a = apply(document({bad, kFull}));
        ASSERT_TRUE(a.ok);
        EXPECT_FALSE(a.outcome.stoppedAt.empty());
        EXPECT_TRUE(a.calls.empty()) << "no first calls, and the later record is skipped";
        EXPECT_TRUE(a.values.showInterstitialAdsFlag) << "the flags before the delay are kept (and no version test)";
        EXPECT_FALSE(a.values.showBannerAdsFlag);
        EXPECT_EQ(a.values.interstitialAdDelayTime, c.expectInterstitial);
        EXPECT_EQ(a.values.rewardedAdDelayTime, 30);
        EXPECT_EQ(a.values.adNetworksPriority, "AU") << "the priority comes after the delays";
    }
}

// Blanks are accepted around the number but not within it, and both ends of the 32-bit range are
// tested with the first value above it. A lone sign, a hexadecimal form and an empty text are
// refused.
TEST(AdConfigApply, WholeSecondsTakeASignAndBlanks) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"10", true, 10},
                 {" -5\t", true, -5},
                 {"+7", true, 7},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483648LL},
                 {"2147483648", false, 0},
                 {"1 0", false, 0},
                 {"-", false, 0},
                 {"0x10", false, 0},
                 {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 0;
        EXPECT_EQ(ParseWholeSeconds(c.text, v), c.ok);
        // The output is compared on success alone; the test makes no demand on what a refused text
        // leaves in it.
        if (c.ok) EXPECT_EQ(v, c.value);
    }
}

}  // namespace
}  // namespace game
