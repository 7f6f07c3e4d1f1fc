// The retention reminders: four notes scheduled at each start after the last run's are cancelled, in either
// order of the two first frames; a second caller; a service not initialised; no notification manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/services/ServicesFixture.h"
#include "platform/notifications/NotificationService.h"
#include "services/DailyRetentionCaller.h"
#include "services/NotificationManager.h"

using namespace engine;
using namespace game;
using namespace std::chrono_literals;

namespace {

// Runs the reminder caller and the notification manager through whole engine frames and checks
// which notes are left pending. A test builds both objects in the active scene, steps frames so
// that their start code runs, then compares the service's pending list with one table. restart()
// replaces the engine but keeps the data folder and the clock, so notes pending in one run are
// there for the next to cancel. References from manager() and caller() die with the engine and
// must be fetched again after a restart.
const TimePoint kStart = makeUtc(2024, 5, 1, 8, 30, 0);

struct Reminder {
    int id;
    std::chrono::seconds delay;
    std::string body;
};
// Kept in the order the service lists its pending notes, since the check compares by index. The
// last delay falls short of seven full days: 600000 s is 6 days 22 h 40 min.
const std::vector<Reminder> kExpected = {
    {2, 7200s, "You've been away for 2 hours"},
    {3, 43200s, "You've been away for 12 hours"},
    {4, 82800s, "You've been away for 1 day"},  // 23 hours, told as one day
    {5, 600000s, "You've been away for 7 day"},
};

class RemindersTest : public services_test::ServicesFixture {
protected:
    RemindersTest() : ServicesFixture("stunts-reminders", kStart) {}

    // Both components are added and the refusal flag is set while the object is detached, so it
    // enters the scene complete. From release() until attach() only the raw pointer holds it; the
    // scene owns it afterwards.
    NotificationManager& manager(bool refuse = false) {
        GameObject* o = GameObject::createDetached("NotificationManager").release();
        o->addComponent<platform::NotificationService>().refuseInitialisation = refuse;
        auto& m = o->addComponent<NotificationManager>();
        engine_->scenes().activeScene().attach(std::unique_ptr<GameObject>(o));
        return m;
    }
    DailyRetentionCaller& caller(const char* name = "DailyRetentionCaller") {
        return GameObject::create(name)->addComponent<DailyRetentionCaller>();
    }
    // Ids, delays from the start and bodies of what is pending, checked against the table.
    static void expectTheFourReminders(platform::NotificationService& s, TimePoint start) {
        const auto pending = s.pending();
        // A wrong count has to stop here, as the loop indexes pending by the table's size. The
        // assertion leaves only this helper; the calling test carries on.
        ASSERT_EQ(pending.size(), kExpected.size());
        for (size_t i = 0; i < kExpected.size(); ++i) {
            SCOPED_TRACE(kExpected[i].id);
            const platform::Notification& n = pending[i]->notification;
            EXPECT_EQ(n.id, kExpected[i].id);
            EXPECT_EQ(n.title, "We miss you!");
            EXPECT_EQ(n.body, kExpected[i].body);
            EXPECT_EQ(n.deliveryTime, start + kExpected[i].delay);
            EXPECT_EQ(n.group, "reminder_channel1");
            EXPECT_EQ(n.smallIcon, "icon_0");
            EXPECT_EQ(n.largeIcon, "icon_1");
            EXPECT_FALSE(n.badgeNumber.has_value());
            EXPECT_FALSE(pending[i]->reschedule);
        }
    }
};

TEST_F(RemindersTest, EachStartCancelsTheLastRunsNotesThenSchedulesTheFourAgainFromNow) {
    {
        NotificationManager& m = manager();
        caller();
        frames();
        expectTheFourReminders(*m.manager, kStart);
        m.RetentionReminderTest(3000000, "later", "later", 11);  // something else the last run left pending
        frames();
    }
    // After 26 h the first run's notes at 2, 12 and 23 h are past due, while the one at about 167
    // h is not. Without the cancelling, those three would show up as delivered.
    clock.advance(26h);  // the next day, before the 7-day reminder
    restart();
    NotificationManager& m = manager();
    caller();
    frames();
    expectTheFourReminders(*m.manager, kStart + 26h);
    EXPECT_TRUE(m.manager->delivered().empty()) << "the overdue reminders of the last run were cancelled";
    restart();
    // This run has no caller, so the four notes can only come from the data folder.
    platform::NotificationService& stored = GameObject::create("S")->addComponent<platform::NotificationService>();
    EXPECT_EQ(stored.pending().size(), 4u) << "the store holds this run's four, nothing of the last";
}

TEST_F(RemindersTest, EitherOrderOfTheTwoFirstFramesSchedulesTheFour) {
    for (bool callerFirst : {false, true}) {
        SCOPED_TRACE(callerFirst ? "the caller's first frame first" : "the manager's first frame first");
        {
            // A reminder of an earlier run, to be cancelled whichever first frame runs first.
            restart();
            NotificationManager& m = manager();
            frames();
            m.RetentionReminderTest(60, "old", "old", 2);
            // Id 2 is also one of the four, while 9 is not: a 9 left uncancelled would make the
            // pending count five.
            m.RetentionReminderTest(60, "old", "old", 9);
            frames();
        }
        restart();
        NotificationManager* m = nullptr;
        // Creation order is what sets whose first frame comes first.
        if (callerFirst) {
            caller();
            m = &manager();
        } else {
            m = &manager();
            caller();
        }
        frames();
        expectTheFourReminders(*m->manager, kStart);
    }
}

TEST_F(RemindersTest, ASecondCallerNeitherSchedulesNorSurvives) {
    NotificationManager& m = manager();
    DailyRetentionCaller& first = caller();
    frames();
    // Emptying the list first means that any note pending later was scheduled by the second
    // caller.
    m.manager->CancelAllNotifications();
    Ref<GameObject> second(&caller("Second").gameObject());
    frames(2);
    EXPECT_FALSE(second);
    EXPECT_TRUE(m.manager->pending().empty());
    EXPECT_EQ(DailyRetentionCaller::Instance(), &first);
    EXPECT_EQ(first.gameObject().scene(), &engine_->scenes().keptScene());
}

TEST_F(RemindersTest, AServiceNotInitialisedSchedulesNothingAndSaysNothing) {
    NotificationManager& m = manager(true);
    caller();
    // Drops what building the objects logged, so the check below covers just the two frames.
    Log::clearCaptured();
    frames(2);
    EXPECT_TRUE(m.manager->pending().empty());
    EXPECT_FALSE(Log::contains("", LogLevel::Error));
}

TEST_F(RemindersTest, NoNotificationManagerIsLoggedAsAnErrorInsteadOfFailingTheFrame) {
    caller();
    frames(2);
    EXPECT_TRUE(Log::contains("DailyRetentionCaller: no NotificationManager; no reminders this run", LogLevel::Error));
    // Two frames ran, so a count of one shows that the error is not repeated every frame.
    EXPECT_EQ(Log::count("DailyRetentionCaller"), 1u);
}

}  // namespace
