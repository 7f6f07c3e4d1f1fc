// The notification service stand-in and the notification manager: channels, notes made and scheduled, the
// states a phone can put the service in, delivery on the engine's clock, the store kept across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "game/services/ServicesFixture.h"
#include "platform/notifications/NotificationService.h"
#include "platform/notifications/NotificationStore.h"
#include "services/NotificationManager.h"

using namespace engine;
using namespace game;
using platform::Notification;
using platform::NotificationService;
using namespace std::chrono_literals;

namespace {

// Delivery times are given relative to this moment, which is also where the clock starts, so a
// note for kNoon is due on the next frame.
const TimePoint kNoon = makeUtc(2024, 5, 1, 12, 0, 0);

// One run of the game in this process: a fresh engine on the test's data folder and a clock held still.
class NotificationsTest : public services_test::ServicesFixture {
protected:
    NotificationsTest() : ServicesFixture("stunts-notifications", kNoon) {}

    // The service alone, as a game would set it up; initialised unless told otherwise.
    NotificationService& service(bool initialise = true) {
        // With false the service shows what it holds before initialisation, such as notes read
        // from the store. The default registers two channels; note() uses the first of them unless
        // told otherwise.
        GameObject* o = GameObject::create("Notifications");
        auto& s = o->addComponent<NotificationService>();
        if (initialise) EXPECT_TRUE(s.Initialize({channel("game_channel0"), channel("reminder_channel1")}));
        return s;
    }
    static platform::NotificationChannel channel(std::string id) {
        platform::NotificationChannel c;
        c.id = std::move(id);
        c.name = c.id;
        return c;
    }
    // The texts carry the id, so a delivered note can be recognised by its title. The channel's
    // name goes into the note's group field.
    static Notification note(int id, TimePoint at, std::string channel = "game_channel0") {
        Notification n;
        n.id = id;
        n.title = "title " + std::to_string(id);
        n.body = "body " + std::to_string(id);
        n.group = std::move(channel);
        n.deliveryTime = at;
        return n;
    }
    // A manager with its service on one object, awake but before its first frame.
    NotificationManager& manager(std::function<void(NotificationService&)> prepare = {}) {
        // Built outside the scene so that prepare can set the service's flags before the
        // components wake. After release() the raw pointer owns the object until attach takes it
        // over below.
        GameObject* o = GameObject::createDetached("NotificationManager").release();
        auto& s = o->addComponent<NotificationService>();
        if (prepare) prepare(s);
        auto& m = o->addComponent<NotificationManager>();
        engine_->scenes().activeScene().attach(std::unique_ptr<GameObject>(o));
        return m;
    }
    static bool anyLine(LogLevel level) {
        for (const LogEntry& e : Log::captured())
            if (e.level == level) return true;
        return false;
    }
};

// ---- the service --------------------------------------------------------------------------------------

TEST_F(NotificationsTest, AServiceNotInitialisedMakesSchedulesAndDeliversNothing) {
    NotificationService& s = service(false);
    EXPECT_FALSE(s.Initialized());
    EXPECT_FALSE(s.CreateNotification().has_value());
    EXPECT_EQ(s.ScheduleNotification(note(1, kNoon)), nullptr);
    EXPECT_TRUE(Log::contains("notifications: not initialised; not scheduled", LogLevel::Warning));
    // The note's time is already reached, so these frames would deliver it if the refusal had left
    // it pending.
    frames(2);
    EXPECT_TRUE(s.pending().empty());
    EXPECT_TRUE(s.delivered().empty());
}

TEST_F(NotificationsTest, InitialisationIsRefusedWhenTurnedOffOrWithABadChannelId) {
    struct Case {
        const char* what;
        bool turnedOff;
        std::vector<std::string> ids;
    };
    // Each case has one reason to fail: the first has a valid id and a service turned off, the
    // other two a service turned on and one bad id in the list.
    const Case cases[] = {
        {"notifications turned off", true, {"a"}},
        {"an empty channel id", false, {"a", ""}},
        {"a repeated channel id", false, {"a", "b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationService& s = service(false);
        s.refuseInitialisation = c.turnedOff;
        std::vector<platform::NotificationChannel> channels;
        for (const std::string& id : c.ids) channels.push_back(channel(id));
        EXPECT_FALSE(s.Initialize(channels));
        EXPECT_FALSE(s.Initialized());
    }
    // A valid list is accepted even after the three refusals, so they leave nothing behind that
    // blocks a new service.
    NotificationService& fine = service(false);
    EXPECT_TRUE(fine.Initialize({channel("a"), channel("b")}));
    EXPECT_EQ(fine.channels().size(), 2u);
}

TEST_F(NotificationsTest, AServiceThatMakesNoNotesGivesNone) {
    NotificationService& s = service();
    // Set after a successful initialisation, so the empty result comes from this flag and not from
    // the service being unready.
    s.refuseCreation = true;
    EXPECT_FALSE(s.CreateNotification().has_value());
}

TEST_F(NotificationsTest, ANoteIsDeliveredWhenTheClockReachesItsTimeAndNotBefore) {
    NotificationService& s = service();
    ASSERT_NE(s.ScheduleNotification(note(7, kNoon + 10s)), nullptr);
    // Frames alone do not bring a note closer: its time is compared with the clock, which stands
    // still here.
    frames(3);
    EXPECT_TRUE(s.delivered().empty());
    // One second short of the note's time. The next advance lands on it exactly, which shows that
    // an equal time already counts as due.
    clock.advance(9s);
    frames();
    EXPECT_TRUE(s.delivered().empty());
    clock.advance(1s);
    frames();
    ASSERT_EQ(s.delivered().size(), 1u);
    EXPECT_EQ(s.delivered()[0].notification.title, "title 7");
    EXPECT_FALSE(s.delivered()[0].late);
    EXPECT_TRUE(s.pending().empty());
    EXPECT_TRUE(Log::contains("notification delivered: id 7 on game_channel0: \"title 7\" body 7"));
    EXPECT_EQ(s.toastsShown(), 0) << "headless: a log line, no toast";
}

TEST_F(NotificationsTest, ARepeatedIdReplacesThePendingNoteAndAMissingIdGetsTheNextFreeOne) {
    NotificationService& s = service();
    s.ScheduleNotification(note(3, kNoon + 60s));
    Notification again = note(3, kNoon + 120s);
    again.title = "again";
    // Id 3 is already pending, so this changes that entry in place of adding another.
    s.ScheduleNotification(again);
    Notification anonymous = note(0, kNoon + 30s);
    // Without an id the service picks one: 3 is the highest in use, so the note becomes 4.
    anonymous.id.reset();
    s.ScheduleNotification(anonymous);
    const auto pending = s.pending();
    ASSERT_EQ(pending.size(), 2u);
    // The list keeps the order of scheduling, not of time: the replaced note stays first though it
    // is due at 120 s and the other at 30 s.
    EXPECT_EQ(pending[0]->notification.title, "again");
    EXPECT_EQ(pending[0]->notification.deliveryTime, kNoon + 120s);
    EXPECT_EQ(pending[1]->notification.id, 4);
}

TEST_F(NotificationsTest, ANoteOnAnUnknownChannelIsNotScheduled) {
    NotificationService& s = service();
    // The channel is checked when the note is scheduled, so the caller learns of it from the null
    // result at once and not at delivery.
    EXPECT_EQ(s.ScheduleNotification(note(1, kNoon, "news_channel9")), nullptr);
    EXPECT_TRUE(Log::contains("no channel 'news_channel9'", LogLevel::Warning));
}

TEST_F(NotificationsTest, TheBadgeChangesOnlyWithANoteThatCarriesOne) {
    NotificationService& s = service();
    Notification withBadge = note(1, kNoon);
    withBadge.badgeNumber = 3;
    s.ScheduleNotification(withBadge);
    frames();
    EXPECT_EQ(s.badge(), 3);
    // This note has no badge number. The count of two below proves it was delivered, so the badge
    // of 3 was left alone and not merely waiting.
    s.ScheduleNotification(note(2, kNoon));
    frames();
    EXPECT_EQ(s.delivered().size(), 2u);
    EXPECT_EQ(s.badge(), 3);
}

TEST_F(NotificationsTest, PendingNotesAndTheirFlagsAreKeptAcrossRuns) {
    {
        NotificationService& s = service();
        Notification n = note(5, kNoon + 3600s, "reminder_channel1");
        n.smallIcon = "icon_0";
        n.largeIcon = "icon_1";
        n.badgeNumber = 2;
        platform::PendingNotification* p = s.ScheduleNotification(n);
        ASSERT_NE(p, nullptr);
        // Saves the note with its flag still off. The note is an hour away, so it stays pending
        // and p remains usable.
        frames();
        // No call tells the service about this change. It has to notice it on the next frame and
        // save again, or the flag would be lost at the restart.
        p->reschedule = true;  // set through the entry after the frame that saved it
        frames();
    }
    restart();
    // Not initialised on purpose: stored notes can already be read at this point.
    NotificationService& s = service(false);
    const auto pending = s.pending();
    ASSERT_EQ(pending.size(), 1u);
    const Notification& n = pending[0]->notification;
    EXPECT_EQ(n.id, 5);
    EXPECT_EQ(n.title, "title 5");
    EXPECT_EQ(n.body, "body 5");
    EXPECT_EQ(n.group, "reminder_channel1");
    EXPECT_EQ(n.deliveryTime, kNoon + 3600s);
    EXPECT_EQ(n.smallIcon, "icon_0");
    EXPECT_EQ(n.largeIcon, "icon_1");
    EXPECT_EQ(n.badgeNumber, 2);
    EXPECT_TRUE(pending[0]->reschedule);
    EXPECT_FALSE(std::filesystem::exists(s.storeFile().string() + ".tmp")) << "the temporary file was renamed";
}

// A store that cannot be written (a full disk; here a folder where the temporary file goes) is tried
// again every frame but reported once, and once more when it is saved again.
TEST_F(NotificationsTest, AStoreThatCannotBeWrittenIsReportedOnceNotEveryFrame) {
    NotificationService& s = service();
    std::filesystem::create_directories(dir_ / "notifications.json.tmp");
    ASSERT_NE(s.ScheduleNotification(note(5, kNoon + 3600s)), nullptr);
    frames(30);
    EXPECT_EQ(Log::count("could not save the pending notes"), 1u);
    std::filesystem::remove(dir_ / "notifications.json.tmp");
    frames();
    EXPECT_TRUE(Log::contains("the pending notes are saved again"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "notifications.json"));
}

TEST_F(NotificationsTest, ACorruptStoreIsMovedAsideAndTheServiceStartsEmpty) {
    // The text written below is valid JSON of the right version, but its id is a word where a
    // number belongs, so a wrong type counts as corrupt too. It must be on disk before the service
    // is created, which is when the store is read.
    std::filesystem::create_directories(dir_);
    { std::ofstream(dir_ / "notifications.json") << "{\"version\": 1, \"pending\": [{\"id\": \"two\"}]}"; }
    NotificationService& s = service(false);
    EXPECT_TRUE(s.pending().empty());
    EXPECT_TRUE(Log::contains("notifications.json is corrupt", LogLevel::Error));
    int aside = 0;
    // Each matching name adds 1, since true converts to 1. The suffix after "corrupt-" varies, so
    // the test looks at the beginning of the name.
    for (const auto& f : std::filesystem::directory_iterator(dir_))
        aside += f.path().filename().string().starts_with("notifications.json.corrupt-");
    EXPECT_EQ(aside, 1) << "kept, not deleted";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "notifications.json"));
}

TEST_F(NotificationsTest, TheStoreReadsBackWhatItWritesAndRejectsWhatIsNotOurs) {
    platform::StoredNotifications stored;
    stored.badge = 4;
    // The odd millisecond shows that times are stored to the millisecond; rounding to seconds
    // would give back plain noon.
    platform::PendingNotification p{note(9, kNoon + 1ms), true};
    stored.pending.push_back(p);
    std::string error;
    auto back = platform::decodeNotifications(platform::encodeNotifications(stored), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->badge, 4);
    ASSERT_EQ(back->pending.size(), 1u);
    EXPECT_EQ(back->pending[0].notification.deliveryTime, kNoon + 1ms);
    EXPECT_TRUE(back->pending[0].reschedule);
    // In turn: no text, an array at the top, an unsupported version, no pending list, a note with
    // nothing but an id, and a reschedule flag given as a number where true or false is expected.
    for (const char* bad : {"", "[]", "{\"version\": 2, \"pending\": []}", "{\"version\": 1}",
                            "{\"version\": 1, \"pending\": [{\"id\": 1}]}",
                            "{\"version\": 1, \"pending\": [{\"id\": 1, \"deliverAtMs\": 5, \"reschedule\": 1}]}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(platform::decodeNotifications(bad, error));
    }
}

// Times past what the clock can hold (about the year 2262) saturate instead of overflowing: such a note
// is never due, one from before that range is long overdue.
TEST_F(NotificationsTest, StoredTimesBeyondTheClockSaturate) {
    const struct {
        const char* deliverAtMs;
        TimePoint expected;
    } cases[] = {
        {"9223372036854", TimePoint(std::chrono::milliseconds(9223372036854))},
        {"9223372036855", TimePoint::max()},
        {"9223372036854775807", TimePoint::max()},
        {"18446744073709551615", TimePoint::max()},
        {"-9223372036855", TimePoint::min()},
        {"-9223372036854775808", TimePoint::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deliverAtMs);
        const std::string text =
            std::string("{\"version\": 1, \"pending\": [{\"id\": 1, \"deliverAtMs\": ") + c.deliverAtMs + "}]}";
        std::string error;
        const auto stored = platform::decodeNotifications(text, error);
        ASSERT_TRUE(stored) << error;
        ASSERT_EQ(stored->pending.size(), 1u);
        EXPECT_EQ(stored->pending[0].notification.deliveryTime, c.expected);
    }
}

TEST_F(NotificationsTest, NotesMissedWhileClosedAreDroppedUnlessRescheduledThenDeliveredLate) {
    {
        NotificationService& s = service();
        // Notes 1 and 2 are due at the same time and differ in the reschedule flag alone, so the
        // flag decides what becomes of them.
        s.ScheduleNotification(note(1, kNoon + 60s));
        s.ScheduleNotification(note(2, kNoon + 60s))->reschedule = true;
        s.ScheduleNotification(note(3, kNoon + 7200s));
        frames();
    }
    // One hour on, notes 1 and 2 are 3540 s overdue while note 3 still has 3600 s to go.
    clock.advance(3600s);  // the game stays closed past the first two
    restart();
    NotificationService& s = service(false);
    frames(2);
    EXPECT_TRUE(s.delivered().empty()) << "nothing before the service is initialised";
    EXPECT_EQ(s.pending().size(), 3u);
    ASSERT_TRUE(s.Initialize({channel("game_channel0")}));
    // Initialising drops note 1 right away, before a frame runs: three pending become two.
    ASSERT_EQ(s.pending().size(), 2u);
    frames();
    ASSERT_EQ(s.delivered().size(), 1u);
    EXPECT_EQ(s.delivered()[0].notification.id, 2);
    // Note 2 was due while the game was closed, so it is marked late; a note whose time comes
    // during play is not.
    EXPECT_TRUE(s.delivered()[0].late);
    EXPECT_EQ(s.pending()[0]->notification.id, 3);
}

// A presenter that answers as told, on the main thread.
class FakePresenter : public platform::NotificationPresenter {
public:
    // Applies to notes presented after it is set. Tickets already handed out keep their own state.
    Outcome answer = Outcome::Shown;
    // Tickets are shared with the service, so a test can settle one later and the service sees the
    // answer.
    std::vector<std::shared_ptr<Ticket>> tickets;
    std::vector<std::string> shown;
    std::shared_ptr<Ticket> present(const Notification& n, const platform::NotificationChannel& c) override {
        shown.push_back(c.id + ": " + n.title);
        auto t = std::make_shared<Ticket>();
        // A pending outcome leaves the ticket open until the test settles it.
        if (answer != Outcome::Pending) t->settle(answer);
        tickets.push_back(t);
        return t;
    }
};

TEST_F(NotificationsTest, TheDesktopServiceShowsANoteAndTheGameShowsOneItDeclines) {
    auto presenter = std::make_shared<FakePresenter>();
    // Set on the class, not on one service, and before the first note falls due, so both notes
    // below go to the presenter.
    NotificationService::setPresenter(presenter);
    NotificationService& s = service();
    s.ScheduleNotification(note(1, kNoon));
    frames();
    EXPECT_EQ(presenter->shown, (std::vector<std::string>{"game_channel0: title 1"}));
    // The presenter said it showed the note, so the game adds no toast of its own.
    EXPECT_EQ(s.toastsShown(), 0);

    presenter->answer = FakePresenter::Outcome::Pending;
    s.ScheduleNotification(note(2, kNoon));
    frames(3);
    EXPECT_EQ(s.toastsShown(), 0) << "waits for the answer";
    // Settling the ticket does nothing visible by itself; the service looks at it on the next
    // frame and then opens the toast.
    presenter->tickets.back()->settle(FakePresenter::Outcome::Declined);
    frames();
    EXPECT_EQ(s.toastsShown(), 1);
    GameObject* title = ui::UiTestDriver::find("NotificationToast/Panel/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getComponent<ui::Text>()->text, "title 2");
    EXPECT_EQ(ui::UiTestDriver::find("NotificationToast/Panel/Body")->getComponent<ui::Text>()->text, "body 2");
    // Turns the toast's seconds into frames. The cast cuts off a fraction, and the two extra
    // frames make up for that and for rounding: a toast of 4 s would get about 242 frames.
    engine_->runFrames(static_cast<int>(s.toastSeconds / kFrame) + 2, kFrame);
    EXPECT_EQ(ui::UiTestDriver::find("NotificationToast"), nullptr) << "the toast goes after its time";
}

// ---- the manager --------------------------------------------------------------------------------------

TEST_F(NotificationsTest, TheFirstFrameRegistersTheThreeChannelsInOrder) {
    NotificationManager& m = manager();
    // Checked before a frame has run: the manager finds its service when it wakes.
    EXPECT_EQ(m.manager.get(), m.gameObject().getComponent<NotificationService>()) << "taken from its own object";
    frames();
    ASSERT_TRUE(m.manager->Initialized());
    const auto& channels = m.manager->channels();
    // An ASSERT and not an EXPECT, because the loop below indexes three entries.
    ASSERT_EQ(channels.size(), 3u);
    // The order is that of registration, not of the numbers in the ids: news_channel2 comes before
    // reminder_channel1.
    const char* expected[3][3] = {{"game_channel0", "Game Alerts", "Game notifications"},
                                  {"news_channel2", "News", "News and Events"},
                                  {"reminder_channel1", "Reminders", "Reminder notifications"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const platform::NotificationChannel& c = channels[i];
        EXPECT_EQ(c.id, expected[i][0]);
        EXPECT_EQ(c.name, expected[i][1]);
        EXPECT_EQ(c.description, expected[i][2]);
        EXPECT_TRUE(c.popup);
        EXPECT_TRUE(c.showsBadge);
        EXPECT_FALSE(c.showsLights);
        EXPECT_TRUE(c.vibrates);
        EXPECT_EQ(c.importance, platform::NotificationImportance::Default);
        EXPECT_EQ(c.visibility, platform::LockScreenVisibility::Public);
        EXPECT_EQ(c.vibrationPattern, (std::vector<int>{0, 400, 200, 400}));
    }
}

TEST_F(NotificationsTest, SendNotificationFillsTheNoteAsGiven) {
    NotificationManager& m = manager();
    frames();
    struct Case {
        const char* what;
        std::string channel;
        std::optional<int> badge;
        bool reschedule;
        const char* expectedChannel;
    };
    // The first case leaves out the channel and the badge; the second gives both and turns the
    // reschedule flag on.
    const Case cases[] = {
        {"an empty channel id sends on the game channel", "", std::nullopt, false, "game_channel0"},
        {"a named channel", "news_channel2", 7, true, "news_channel2"},
    };
    // Raised before each use, giving 21 and 22. With one id for both, the second note would
    // replace the first.
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::PendingNotification* p =
            m.SendNotification("T", "B", kNoon + 5s, ++id, c.badge, c.reschedule, c.channel, "s", "l");
        ASSERT_NE(p, nullptr);
        // Refers to the entry held by the service, so the checks see what was scheduled and not a
        // copy of the arguments.
        const Notification& n = p->notification;
        EXPECT_EQ(n.group, c.expectedChannel);
        EXPECT_EQ(n.badgeNumber, c.badge) << "no badge leaves the badge alone";
        EXPECT_EQ(p->reschedule, c.reschedule);
        EXPECT_EQ(n.id, id);
        EXPECT_EQ(n.title, "T");
        EXPECT_EQ(n.body, "B");
        EXPECT_EQ(n.deliveryTime, kNoon + 5s);
        EXPECT_EQ(n.smallIcon, "s");
        EXPECT_EQ(n.largeIcon, "l");
    }
}

TEST_F(NotificationsTest, TheShortLongAndReminderNotesCarryTheirTextsDelaysChannelsAndIcons) {
    NotificationManager& m = manager();
    frames();
    // The delays are counted from the clock's present time, so it is put on a known moment right
    // before the calls.
    clock.set(kNoon);
    m.ShortNote(1);
    m.LongNote(2);
    // The first argument is the delay in seconds and the last the id: this note is due 90 s after
    // noon with id 3.
    m.RetentionReminderTest(90, "Back?", "Come back", 3);
    const auto pending = m.manager->pending();
    ASSERT_EQ(pending.size(), 3u);
    struct Expected {
        const char* title;
        const char* body;
        std::chrono::seconds delay;
        const char* channel;
        const char* small;
        const char* large;
    };
    const Expected expected[] = {
        {"Thanks for playing!", "Hope you had fun!", 10s, "game_channel0", "icon_0", "icon_1"},
        {"Play again soon!", "We miss you!", 60s, "game_channel0", "icon_0", "icon_1"},
        {"Back?", "Come back", 90s, "reminder_channel1", "icon_0", "icon_1"},
    };
    // Pending notes come in the order they were scheduled, so entry i belongs to expected[i] and
    // has id i + 1.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Notification& n = pending[i]->notification;
        EXPECT_EQ(n.id, i + 1);
        EXPECT_EQ(n.title, expected[i].title);
        EXPECT_EQ(n.body, expected[i].body);
        EXPECT_EQ(n.deliveryTime, kNoon + expected[i].delay);
        EXPECT_EQ(n.group, expected[i].channel);
        EXPECT_EQ(n.smallIcon, expected[i].small);
        EXPECT_EQ(n.largeIcon, expected[i].large);
        EXPECT_FALSE(n.badgeNumber.has_value());
        EXPECT_FALSE(pending[i]->reschedule);
    }
}

TEST_F(NotificationsTest, AServiceThatMakesNoNoteDropsTheRequestWithoutAMessage) {
    NotificationManager& m = manager([](NotificationService& s) { s.refuseCreation = true; });
    frames();
    // Clears what start-up logged, so the empty log at the end speaks for the two requests alone.
    Log::clearCaptured();
    EXPECT_EQ(m.SendNotification("T", "B", kNoon, 1, std::nullopt, false, "", "", ""), nullptr);
    // ShortNote gets no note back either and has to cope with that quietly.
    m.ShortNote(2);
    EXPECT_TRUE(m.manager->pending().empty());
    EXPECT_TRUE(Log::captured().empty());
}

TEST_F(NotificationsTest, TheFirstFrameCancelsTheLastRunsNotesBeforeAnyOverdueOneIsDelivered) {
    {
        NotificationService& s = service();
        s.ScheduleNotification(note(8, kNoon + 60s))->reschedule = true;  // would be delivered late
        s.ScheduleNotification(note(9, kNoon + 7200s));
        frames();
    }
    // Note 8 is now 540 s overdue and flagged for rescheduling, so initialisation alone would keep
    // it and deliver it late. Note 9 still has 6600 s to go.
    clock.advance(600s);
    restart();
    NotificationManager& m = manager();
    // The first of these frames both initialises the service and cancels its notes. If the cancel
    // came after delivery, note 8 would appear among the delivered ones.
    frames(3);
    EXPECT_TRUE(m.manager->delivered().empty());
    EXPECT_TRUE(m.manager->pending().empty());
    // A third engine reads the store again, which shows whether the notes are gone from disk and
    // not just from memory.
    restart();
    EXPECT_TRUE(service(false).pending().empty()) << "the cancel reached the store";
}

TEST_F(NotificationsTest, AServiceNotInitialisedOnTheFirstFrameLeavesThePendingNotes) {
    {
        NotificationService& s = service();
        s.ScheduleNotification(note(9, kNoon + 7200s));
        frames();
    }
    restart();
    // The flag is set before the manager's first frame, so its attempt to initialise fails and it
    // leaves the stored note from the last run in place.
    NotificationManager& m = manager([](NotificationService& s) { s.refuseInitialisation = true; });
    frames(2);
    EXPECT_FALSE(m.manager->Initialized());
    EXPECT_EQ(m.manager->pending().size(), 1u);
}

TEST_F(NotificationsTest, ALaterManagerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    NotificationManager& first = manager();
    // The first manager gets its frame before the second is made, so it is settled as the instance
    // by then.
    frames();
    // A Ref reads as false once its object is destroyed, so the check below does not touch freed
    // memory.
    Ref<GameObject> second(&manager().gameObject());
    frames();
    EXPECT_FALSE(second);
    EXPECT_EQ(NotificationManager::Instance(), &first);
    // Objects in the kept scene stay when another scene is loaded.
    EXPECT_EQ(first.gameObject().scene(), &engine_->scenes().keptScene());
}

TEST_F(NotificationsTest, AManagerWithoutAServiceSaysSoAndSendsNothing) {
    GameObject* o = GameObject::create("Lonely");
    // No service was added to this object, so the manager finds none. A request must then return
    // null and not use the missing service.
    NotificationManager& m = o->addComponent<NotificationManager>();
    frames();
    EXPECT_TRUE(Log::contains("NotificationManager: no NotificationService on 'Lonely'", LogLevel::Error));
    EXPECT_EQ(m.SendNotification("T", "B", kNoon, 1, std::nullopt, false, "", "", ""), nullptr);
}

}  // namespace
