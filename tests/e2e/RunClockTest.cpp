// The run clock on the game's own levels: it stands at 0 through the opening tour and the tutorial's first
// dialog (the keys do not drive meanwhile), starts when the player gets control, stands still while paused, and the
// time kept at the finish is the time driven, to the frame.
#include "E2eSupport.h"

#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/frame/Time.h"
#include "engine/scene/Find.h"
#include "play/LevelInfo.h"
#include "play/tutorial/TutorialLevelController.h"
#include "replay/RunRecorder.h"

namespace e2e {
namespace {

class RunClock : public GameplayScene {
protected:
    game::RunRecorder& recorder() {
        game::RunRecorder* r = game::RunRecorder::Instance();
        if (!r) throw std::runtime_error("no RunRecorder in the launch scene");
        return *r;
    }
    // Opens the level with a listener that notes the game time of the control.
    game::GameManager& open(int level) {
        return play(level, 0, engine::Platform::Desktop, [this] {
            connection_ = game::runSessions().events().connect<game::ControlGiven>(
                [this](const game::ControlGiven&) { controlAt_ = engine::Time::timeAsDouble(); });
        });
    }

    double controlAt_ = -1;
    game::RunConnection connection_;
};

TEST_F(RunClock, WaitsForTheTourThenCountsDrivingButNotPauses) {
    game::GameManager& g = open(6);
    ASSERT_TRUE(g.levelInfo->doesDependOnCutScene) << "level 6 should open with a tour";
    const double placedAt = engine::Time::timeAsDouble();
    const engine::Vec3 start = g.vehicleObj->transform().position();
    engine().input().feedKey(engine::KeyCode::W, true);  // throttle and nitro held through the tour
    engine().input().feedKey(engine::KeyCode::N, true);
    frames(300);  // five seconds into the seven-second tour
    EXPECT_LT(glm::length(g.vehicleObj->transform().position() - start), 2.0f) << "driven during the tour";
    engine().input().feedKey(engine::KeyCode::W, false);
    engine().input().feedKey(engine::KeyCode::N, false);
    EXPECT_FALSE(recorder().clockRunning());
    EXPECT_EQ(recorder().runSeconds(), 0);
    ASSERT_TRUE(until([&] { return g.hasControl(); }, 5)) << "the tour never handed over";
    EXPECT_GE(controlAt_ - placedAt, 6.9);

    frames(60);
    game::role<game::RunPanels>(g).Pause();
    frames(120);  // two paused seconds count nothing
    game::role<game::RunPanels>(g).Resume();
    frames(90);
    const double driven = engine::Time::timeAsDouble() - controlAt_;
    EXPECT_NEAR(driven, 150 * kFrame, kFrame);
    EXPECT_NEAR(recorder().runSeconds(), driven, 1e-9);

    g.MissionComplete();
    ASSERT_EQ(recorder().state(), game::RunRecorder::State::Finished);
    EXPECT_NEAR(recorder().replay().result.finishTime, driven, kFrame);
    ASSERT_FALSE(recorder().replay().poses.empty());
    EXPECT_NEAR(recorder().replay().poses.front().time, 0, kFrame) << "the pose track starts with the clock";
}

TEST_F(RunClock, OnTheTutorialStartsWhenTheFirstDialogCloses) {
    game::GameManager& g = open(0);
    auto* tutorial = engine::findObjectOfType<game::TutorialLevelController>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(until([&] { return tutorial->continueScreen->activeInHierarchy(); }, 10)) << "no first dialog";
    frames(600);  // the player reads for ten seconds
    EXPECT_FALSE(g.hasControl());
    EXPECT_EQ(recorder().runSeconds(), 0);
    tutorial->ContinueBtnPressed();
    EXPECT_TRUE(recorder().clockRunning());
    frames(30);
    EXPECT_NEAR(recorder().runSeconds(), 30 * kFrame, 1e-6);
}

TEST_F(RunClock, StartsAtOnceOnALevelWithoutATour) {
    game::GameManager& g = open(1);
    ASSERT_FALSE(g.levelInfo->doesDependOnCutScene);
    EXPECT_TRUE(g.hasControl());
    EXPECT_TRUE(recorder().clockRunning());
}

}  // namespace
}  // namespace e2e
