// Analytics and consent: the client stand-in (queue before initialisation, the events file, the tracking
// request and its stored answer), the controller's texts, and the reports heard from a level's run events.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game/GameTypes.h"
#include "data/RunSession.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "game/fixtures/run/RunScene.h"
#include "game/services/ServicesFixture.h"
#include "game/support/RaiseRunEvent.h"
#include "platform/analytics/AnalyticsClient.h"
#include "services/GameAnalyticsController.h"
#include "services/IDFAConsentStatusController.h"

using namespace engine;
using namespace game;
using platform::AnalyticsClient;
using platform::AnalyticsEvent;
using platform::TrackingAuthorization;

namespace {

// "start ModeNo0/EnvironmentNo0/LevelNo3" or "design world1:kill:robot:laser = 0".
std::vector<std::string> sentEvents() {
    // Lines come out in the order of the sent list, so a test that compares the whole vector
    // checks order and count as well as text.
    std::vector<std::string> out;
    for (const AnalyticsEvent& e : AnalyticsClient::sent()) {
        // A design event is told by its id and value, so it is finished here and does not reach
        // the status and path code below.
        if (e.kind == AnalyticsEvent::Kind::Design) {
            // At its default precision %g prints at most six significant digits plus sign and
            // exponent, so 32 bytes are ample. It also drops trailing zeros: 2.0 becomes "2" and
            // 0.0 becomes "0".
            char value[32];
            std::snprintf(value, sizeof value, "%g", e.value);
            out.push_back("design " + e.eventId + " = " + value);
            continue;
        }
        std::string line = platform::progressionStatusName(e.status);
        // The first part follows a space and later ones a slash: "start" with ModeNo0,
        // EnvironmentNo0 and LevelNo3 gives "start ModeNo0/EnvironmentNo0/LevelNo3".
        for (size_t i = 0; i < e.progression.size(); ++i) line += (i ? "/" : " ") + e.progression[i];
        out.push_back(line);
    }
    return out;
}

class AnalyticsTest : public services_test::ServicesFixture {
protected:
    AnalyticsTest()
        : ServicesFixture("stunts-analytics", makeUtc(2024, 5, 1, 12, 0, 0) + std::chrono::milliseconds(250)) {}
    GameAnalyticsController& controller() {
        return GameObject::create("GameAnalytics")->addComponent<GameAnalyticsController>();
    }
    std::vector<nlohmann::json> fileLines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir_ / "analytics" / "events.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(AnalyticsTest, OffTheIPhoneTheFirstFrameInitialisesAndLevelZeroIsLevelNo0) {
    GameAnalyticsController& a = controller();
    // Adding the component is not enough: initialisation comes with the first frame.
    EXPECT_FALSE(AnalyticsClient::isInitialized());
    frames();
    EXPECT_TRUE(AnalyticsClient::isInitialized());
    EXPECT_FALSE(AnalyticsClient::trackingDialogOpen()) << "the player is asked only on the iPhone";
    a.LevelStartEvent(0, 0, 0);
    // Three different numbers show the argument order: mode 1, environment 2, level 3. Swapped
    // arguments would pass unnoticed with zeros.
    a.LevelCompleteEvent(1, 2, 3);
    a.LevelFailEvent(0, 0, 19);
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo0",
                                                      "complete ModeNo1/EnvironmentNo2/LevelNo3",
                                                      "fail ModeNo0/EnvironmentNo0/LevelNo19"}));
}

TEST_F(AnalyticsTest, EventsGoToTheFileOneJsonObjectALineWithTheirTime) {
    GameAnalyticsController& a = controller();
    frames();
    a.LevelStartEvent(0, 0, 4);
    a.ShowCustomEvent();
    // The file is read while the engine is still running, so events have to reach the disk as they
    // are sent and not at shutdown.
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["time"], "2024-05-01T12:00:00.250Z");
    EXPECT_EQ(lines[0]["category"], "progression");
    EXPECT_EQ(lines[0]["status"], "start");
    EXPECT_EQ(lines[0]["progression"], nlohmann::json({"ModeNo0", "EnvironmentNo0", "LevelNo4"}));
    EXPECT_EQ(lines[1]["category"], "design");
    EXPECT_EQ(lines[1]["eventId"], "world1:kill:robot:laser");
    EXPECT_EQ(lines[1]["value"], 0);
}

// A line reaches the file whole or not at all: one torn by an earlier run (a kill, a full disk) is set
// aside at the next start, and a write cut short now is taken back off.
TEST_F(AnalyticsTest, EventLinesAreWrittenWholeAndATornLastLineIsSetAside) {
    const std::filesystem::path file = dir_ / "analytics" / "events.jsonl";
    std::filesystem::create_directories(file.parent_path());
    const std::string whole = "{\"category\": \"design\", \"eventId\": \"kept\", \"value\": 1}\n";
    { std::ofstream(file, std::ios::binary) << whole << "{\"category\": \"prog"; }
    GameAnalyticsController& a = controller();
    frames();
    a.LevelStartEvent(0, 0, 4);
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["eventId"], "kept");
    EXPECT_EQ(lines[1]["status"], "start");
    std::vector<std::string> aside;
    for (const auto& f : std::filesystem::directory_iterator(file.parent_path())) {
        if (!f.path().filename().string().starts_with("events.jsonl.torn-")) continue;
        std::ifstream in(f.path(), std::ios::binary);
        aside.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(aside, std::vector<std::string>{"{\"category\": \"prog"}) << "kept for a look, not glued onto";

    // The file may grow by only a few bytes more: the event's write is cut short, then taken back.
    const auto size = std::filesystem::file_size(file);
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = size + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    a.LevelCompleteEvent(0, 0, 4);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(std::filesystem::file_size(file), size);
    EXPECT_TRUE(Log::contains("events are kept in memory only", LogLevel::Warning));
    a.LevelFailEvent(0, 0, 4);
    lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["status"], "fail");
}

TEST_F(AnalyticsTest, TheDesignEventsKeepTheirTexts) {
    GameAnalyticsController& a = controller();
    frames();
    // The first two arguments go into the id and the third becomes the value: 3, 500, 2 gives
    // "playerpurchaselevel:3:coins:500" with value 2. The call with zeros shows that zero is
    // reported like any other number.
    a.UnlockOneWeaponOrVehicleOrPlayer(3, 500, 2);
    a.UnlockOneWeaponOrVehicleOrPlayer(0, 0, 0);
    a.ShowCustomEvent();
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"design playerpurchaselevel:3:coins:500 = 2",
                                                      "design playerpurchaselevel:0:coins:0 = 0",
                                                      "design world1:kill:robot:laser = 0"}));
}

TEST_F(AnalyticsTest, TheClientRejectsAMalformedDesignEventIdAndDropsAMalformedProgression) {
    struct Case {
        std::string id;
        bool valid;
    };
    // Five parts pass and six do not. An empty id, an empty part in the middle or after a trailing
    // colon, a slash, and a single part of 65 characters are refused too.
    const Case cases[] = {{"world1:kill:robot:laser", true},
                          {"a:b:c:d:e", true},
                          {"a:b:c:d:e:f", false},
                          {"", false},
                          {"a::b", false},
                          {"a:", false},
                          {"bad/char", false},
                          {"(ok)!?.-_ 9", true},
                          {std::string(65, 'x'), false}};
    frames();
    controller();
    // This frame initialises the client, so the progression calls below would show up in the sent
    // list if they were accepted, not wait in the queue.
    frames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The check and the sending call must agree: an id that validEventId refuses makes
        // newDesignEvent throw.
        EXPECT_EQ(AnalyticsClient::validEventId(c.id), c.valid);
        if (c.valid)
            EXPECT_NO_THROW(AnalyticsClient::newDesignEvent(c.id, 1));
        else
            EXPECT_THROW(AnalyticsClient::newDesignEvent(c.id, 1), std::invalid_argument);
    }
    // Counted after the loop, whose valid ids have been sent by then, so a difference could come
    // from the two progression calls alone.
    const size_t before = AnalyticsClient::sent().size();
    AnalyticsClient::newProgressionEvent(platform::ProgressionStatus::Start, "", "x");
    // A gap is refused as well: the second part is empty though a third follows. Unlike a bad
    // design id, this ends in a warning and not an exception.
    AnalyticsClient::newProgressionEvent(platform::ProgressionStatus::Start, "a", "", "c");
    EXPECT_EQ(AnalyticsClient::sent().size(), before);
    EXPECT_TRUE(Log::contains("analytics: progression event", LogLevel::Warning));
}

TEST_F(AnalyticsTest, OnTheIPhoneNothingIsSentUntilTheTrackingAnswerWhateverItIs) {
    struct Case {
        TrackingAuthorization answer;
        bool kept;  // iOS remembers every answer but "not determined"
    };
    const Case cases[] = {{TrackingAuthorization::NotDetermined, false},
                          {TrackingAuthorization::Restricted, true},
                          {TrackingAuthorization::Denied, true},
                          {TrackingAuthorization::Authorized, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::trackingAuthorizationName(c.answer));
        // Three of the four answers are stored. Without a fresh folder the stored "restricted"
        // would answer for the "denied" case and no dialog would open.
        std::filesystem::remove_all(dir_);
        restart(Platform::IPhone);
        AnalyticsClient::setTrackingDialog(std::nullopt);  // the player takes their time
        GameAnalyticsController& a = controller();
        frames(30);
        EXPECT_TRUE(AnalyticsClient::trackingDialogOpen());
        EXPECT_FALSE(AnalyticsClient::isInitialized());
        a.LevelStartEvent(0, 0, 2);
        EXPECT_TRUE(AnalyticsClient::sent().empty());
        // The event waits in memory: it counts as queued but is in neither the sent list nor the
        // file.
        EXPECT_EQ(AnalyticsClient::queued(), 1u);
        EXPECT_TRUE(fileLines().empty());

        ASSERT_TRUE(AnalyticsClient::answerTrackingDialog(c.answer));
        frames();
        EXPECT_TRUE(AnalyticsClient::isInitialized());
        // Initialising empties the queue, and the held event arrives once, even when tracking was
        // denied.
        EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo2"}));
        EXPECT_EQ(fileLines().size(), 1u);
        EXPECT_EQ(AnalyticsClient::trackingStatus().has_value(), c.kept);
    }
}

TEST_F(AnalyticsTest, TheStoredAnswerIsGivenAtOnceOnTheNextStart) {
    restart(Platform::IPhone);
    // The dialog answers by itself after 2 s. At 60 frames a second, 60 frames are 1 s, too early,
    // and the 70 after them bring it to about 2.17 s.
    AnalyticsClient::setTrackingDialog(TrackingAuthorization::Denied, 2.0f);
    controller();
    frames(60);
    EXPECT_FALSE(AnalyticsClient::isInitialized()) << "the dialog answers after 2 s";
    frames(70);
    EXPECT_TRUE(AnalyticsClient::isInitialized());
    EXPECT_EQ(AnalyticsClient::trackingStatus(), TrackingAuthorization::Denied);

    // Same folder, new engine. As the dialog is now set not to answer, initialisation can come
    // from the stored answer alone.
    restart(Platform::IPhone);
    AnalyticsClient::setTrackingDialog(std::nullopt);  // a dialog would never answer
    controller();
    frames(2);
    EXPECT_FALSE(AnalyticsClient::trackingDialogOpen());
    EXPECT_TRUE(AnalyticsClient::isInitialized());
}

TEST_F(AnalyticsTest, ASecondInitialisationIsHarmless) {
    GameAnalyticsController& a = controller();
    frames();
    a.LevelStartEvent(0, 0, 1);
    // The client is already initialised here. Doing it twice more must neither lose the first
    // event nor send it again, hence two events and two lines at the end.
    a.GameAnalyticsATTListenerAuthorized();  // a late answer initialises again
    AnalyticsClient::initialize();
    a.LevelStartEvent(0, 0, 2);
    EXPECT_EQ(sentEvents().size(), 2u);
    EXPECT_EQ(fileLines().size(), 2u);
}

TEST_F(AnalyticsTest, AnAnswerForADestroyedListenerReachesNobody) {
    restart(Platform::IPhone);
    AnalyticsClient::setTrackingDialog(std::nullopt);
    GameObject* o = GameObject::create("Consent");
    // The consent listener stands alone, without a controller, so no one else could initialise the
    // client when the answer comes.
    o->addComponent<IDFAConsentStatusController>();
    frames();
    engine::destroy(o);
    // Gives the engine a frame to carry out the destruction before the answer is given.
    frames();
    // True, because the dialog outlives its listener and still accepts an answer.
    EXPECT_TRUE(AnalyticsClient::answerTrackingDialog(TrackingAuthorization::Authorized));
    frames();
    EXPECT_FALSE(AnalyticsClient::isInitialized());
}

TEST_F(AnalyticsTest, ALaterControllerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    GameAnalyticsController& first = controller();
    Ref<GameObject> second(&controller().gameObject());
    frames();
    EXPECT_FALSE(second);
    EXPECT_EQ(GameAnalyticsController::Instance(), &first);
    EXPECT_EQ(first.gameObject().scene(), &engine_->scenes().keptScene());
    raiseRunEvent(engine_->service<RunSessions>().events(), LevelStarted{5, 0, 0});
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo5"})) << "reported once";
}

// ---- the reports of a level's run ------------------------------------------------------------------

class AnalyticsRunTest : public runtest::RunScene {
protected:
    // The controller is created in the callback while the level is being opened, so it is already
    // listening when the first frame reports the start.
    game::GameManager& play(int level) {
        return open(level, [] { GameObject::create("GameAnalytics")->addComponent<GameAnalyticsController>(); });
    }
};

TEST_F(AnalyticsRunTest, AStartAndOneCompletionAreReportedThoughTheRunControllerTellsTheFinishTwice) {
    game::GameManager& g = play(3);
    frames(1);
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo3"}));
    // No frame runs between this call and the check: the completion is reported inside the call.
    g.MissionComplete();
    EXPECT_EQ(sentEvents().back(), "complete ModeNo0/EnvironmentNo0/LevelNo3") << "at the finish";
    seconds(12);  // past the completion panel, 9.5 s after the finish
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo3",
                                                      "complete ModeNo0/EnvironmentNo0/LevelNo3"}));
}

TEST_F(AnalyticsRunTest, AFailureIsReportedOneSecondAfterItHappens) {
    game::GameManager& g = play(0);
    frames(1);
    g.MissionFail(1);
    // Stops at 0.9 s, just short of the delay; the next step reaches 1.1 s, just past it. The
    // failure has to appear between the two.
    seconds(0.9f);
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo0"}));
    seconds(0.2f);
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo0",
                                                      "fail ModeNo0/EnvironmentNo0/LevelNo0"}));
    // Two more seconds would bring out a repeated report.
    seconds(2);
    EXPECT_EQ(sentEvents().size(), 2u);
}

TEST_F(AnalyticsRunTest, AFailureLeftWithinTheSecondIsReportedAsThePlayerLeavesAndOnlyThen) {
    game::GameManager& g = play(6);
    frames(1);
    g.MissionFail(0);
    frames(10);
    // The one-second delay is still running here. Leaving sends the waiting failure at once,
    // before another frame.
    g.Restart();
    EXPECT_EQ(sentEvents().back(), "fail ModeNo0/EnvironmentNo0/LevelNo6");
    seconds(2);  // the fixture's "GamePlay" is an empty scene: no new run starts
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"start ModeNo0/EnvironmentNo0/LevelNo6",
                                                      "fail ModeNo0/EnvironmentNo0/LevelNo6"}));
}

}  // namespace
