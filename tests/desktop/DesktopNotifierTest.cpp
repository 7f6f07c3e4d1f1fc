// Delivered notes on the desktop's notification service: on a private session bus, a note nobody takes is
// declined (and the game shows it itself); once a notification service owns the name, the note reaches it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/desktop/DesktopNotifier.h"
#include "support/GameProcess.h"

namespace {

using Outcome = platform::NotificationPresenter::Outcome;

std::string readAll(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits for an outcome: the deadline only guards against a hang, it decides nothing.
Outcome settled(const platform::NotificationPresenter::Ticket& t) {
    for (int i = 0; i < 3000 && t.outcome() == Outcome::Pending; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return t.outcome();
}

// A session bus of the test's own, so the tester's desktop never sees these notes.
class PrivateBus {
public:
    PrivateBus() {
        FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!p) return;
        char line[512];
        if (fgets(line, sizeof line, p)) address_ = std::string(line).substr(0, std::string(line).find('\n'));
        if (fgets(line, sizeof line, p)) pid_ = std::atoi(line);
        pclose(p);
    }
    ~PrivateBus() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    [[nodiscard]] bool running() const { return pid_ > 0 && !address_.empty(); }
    [[nodiscard]] const std::string& address() const { return address_; }

private:
    std::string address_;
    int pid_ = -1;
};

platform::Notification note(const char* title, const char* body) {
    platform::Notification n;
    n.title = title;
    n.body = body;
    return n;
}

TEST(DesktopNotifierTest, ANoteNobodyTakesIsDeclinedAndOneTheServiceTakesIsShown) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    desktop_test::TempDir dir("notifier");
    const std::string received = dir.path() + "/received.txt";

    app::desktop::DesktopNotifier notifier("Stunts test");
    platform::NotificationChannel channel;
    channel.id = "reminder_channel1";
    auto first = notifier.present(note("Unheard", "nobody listens"), channel);
    EXPECT_EQ(settled(*first), Outcome::Declined);

    const std::string daemon = std::string(STUNTS_TOOLS_DIR) + "/fake_notification_daemon";
    const std::string start = daemon + " '" + received + "' & echo $!";
    FILE* p = popen(start.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char pidText[32] = {};
    ASSERT_NE(fgets(pidText, sizeof pidText, p), nullptr);
    pclose(p);
    const int daemonPid = std::atoi(pidText);
    for (int i = 0; i < 3000 && readAll(received).find("ready") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(readAll(received).find("ready"), std::string::npos) << "the fake service never owned its name";

    auto second = notifier.present(note("We miss you!", "You've been away for 2 hours"), channel);
    EXPECT_EQ(settled(*second), Outcome::Shown);
    EXPECT_NE(readAll(received).find("We miss you!|You've been away for 2 hours"), std::string::npos)
        << readAll(received);
    kill(daemonPid, SIGTERM);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
