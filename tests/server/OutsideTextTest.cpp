// Outside text in the game's log: one escaper for everything a server, a file or a client sends, and a
// hostile server that sends control characters, a forged line and a clear-screen in its values.
#include <fstream>

#include "ServerFixture.h"
#include "ads/ShowAdsController.h"
#include "ads/ShowAdsFlag_ServerDownload.h"
#include "promo/JsonParsing.h"

namespace game::test {
namespace {

// The rows fix the escaper's rules: control bytes, the backslash and bytes that are not
// well-formed UTF-8 become \xNN with uppercase digits, one escape for each byte, while whole UTF-8
// characters pass through. The limit counts bytes: in the last row é takes bytes 10 and 11 of 11,
// so a limit of 10 cuts after nine letters rather than inside the character.
TEST(EscapeForLog, ShowsControlsAsHexAndCutsLongText) {
    // Some literals below are split because a hex escape takes in every hex digit that follows:
    // "\x7f" joined to "d" would be one escape. The explicit length 9 keeps the bytes after the
    // embedded NUL.
    struct Case {
        std::string what, text;
        size_t max;
        std::string logged;
    } cases[] = {
        {"plain", "HTTP status 404", 200, "HTTP status 404"},
        {"a newline and a forged line", "5\nerror: forged", 200, "5\\x0Aerror: forged"},
        {"a clear-screen", "\x1b[2J\x1b[H", 200, "\\x1B[2J\\x1B[H"},
        {"a carriage return, a tab, DEL and NUL",
         std::string("a\rb\tc\x7f"
                     "d\0e",
                     9),
         200, "a\\x0Db\\x09c\\x7Fd\\x00e"},
        {"a backslash, so an escape cannot be forged", "a\\x41", 200, "a\\x5Cx41"},
        {"UTF-8 stays", "Caf\xc3\xa9 \xe2\x82\xac", 200, "Caf\xc3\xa9 \xe2\x82\xac"},
        {"a C1 control (CSI)",
         "a\xc2\x9b"
         "2J",
         200, "a\\xC2\\x9B2J"},
        {"bytes that are not UTF-8", "\xff\xc3(", 200, "\\xFF\\xC3("},
        {"an overlong encoding", "\xc0\xaf", 200, "\\xC0\\xAF"},
        {"cut", std::string(300, 'a'), 10, "aaaaaaaaaa... (300 bytes)"},
        {"cut before a whole character", "abcdefghi\xc3\xa9", 10, "abcdefghi... (11 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::escapeForLog(c.text, c.max), c.logged);
    }
}

// A server of its own: a configuration whose record carries a hostile delay, and nothing else.
class HostileTextTest : public ServerFixture {
protected:
    // root() runs while hostile_ is being built, so the file is on disk before the server starts.
    // A failed start throws, since a fatal gtest assertion cannot be used in a constructor.
    HostileTextTest() : hostile_(root()) {
        if (!hostile_.start()) throw std::runtime_error("the hostile server did not start");
        engine::PlayerPrefs::setString(kServerUrlKey, hostile_.url());
    }
    std::filesystem::path root() {
        std::filesystem::create_directories(dir_.path() / "ads");
        std::ofstream(dir_.path() / "ads" / "config.json")
            << "{\"AdIdsForGames\": [{\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": true,"
               " \"InterstitialAdDelayTime\": \"5\\nerror: forged line\\u001b[2J\", \"RewardedAdDelayTime\": \"30\"}]}";
        return dir_.path();
    }
    // Must stay declared above hostile_: members are built in this order, and root() uses the
    // directory to build the server.
    ScratchDir dir_;
    app::server::MakerServer hostile_;
};

TEST_F(HostileTextTest, TheLogShowsItsTextEscapedAndTheApplyingAsItWas) {
    engine::GameObject* ads = engine::GameObject::create("Ads");
    ads->addComponent<ShowAdsController>();
    auto& config = engine::GameObject::create("AdConfig")->addComponent<ShowAdsFlag_ServerDownload>();
    config.serverUrlForLinks = "{server}/ads/config.json?time=";
    auto& list = engine::GameObject::create("List")->addComponent<JsonParsing>();
    list.ServerUrlForLinks = "{server}/promo/links1.json";
    list.ServerUrlForNameAndDescription = "{server}/promo/names1.json";
    ASSERT_TRUE(runUntil([&] { return config.finished() && list.downloadsEnded(); }));

    // Checks every captured entry, whichever component wrote it.
    for (const engine::LogEntry& e : engine::Log::captured()) {
        EXPECT_EQ(e.text.find_first_of("\n\x1b"), std::string::npos) << e.text;
    }
    // The quoted value is the decoded delay escaped again, so the forged "error:" stays inside one
    // entry.
    EXPECT_TRUE(logged("\"5\\x0Aerror: forged line\\x1B[2J\" is not a whole number", engine::LogLevel::Error));
    EXPECT_TRUE(logged("ShowAdsFlag_ServerDownload: 0 record(s) of com.stunts.game applied (1 stopped short)"))
        << "no first calls were made";
    // Each failed download names its component and its address.
    for (const char* path : {"/promo/links1.json", "/promo/names1.json"}) {
        // The server's directory holds only ads/config.json, so both promo documents answer 404.
        EXPECT_TRUE(logged("JsonParsing: " + hostile_.url(path) + ": HTTP status 404", engine::LogLevel::Error))
            << path;
    }
}

}  // namespace
}  // namespace game::test
