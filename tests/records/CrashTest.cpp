// Workers and servers that die: a run is verified once, by a worker that lives, and never entered twice; every
// run the server accepted is there after it was killed.
#include <signal.h>

#include <set>
#include <thread>

#include "RecordsFixture.h"
#include "app/records/RecordsStore.h"

namespace records::test {
namespace {

class RecordsCrashes : public RecordsFixture {};

TEST_P(RecordsCrashes, AJobOfAKilledVerifierIsVerifiedOnceByAnother) {
    startServer({"--workers", "0"});
    const Player p = newPlayer("Kay");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    auto res = submit(p, recordedRun(0, 0));
    ASSERT_EQ(res->status, 202) << res->body;
    const std::int64_t run = json::parse(res->body)["run"];

    // The first worker is killed as soon as it has claimed the run, in the middle of the simulation.
    auto first = startWorker({"--workers", "1", "--lease-ms", "3000", "--verify-timeout-ms", "2500"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    json status;
    while (std::chrono::steady_clock::now() < deadline) {
        status = getJson("/v1/runs/" + std::to_string(run));
        if (status.value("attempts", 0) > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    first->kill(SIGKILL);
    first->wait();
    status = getJson("/v1/runs/" + std::to_string(run));
    ASSERT_EQ(status["state"], "queued") << "killed before its verdict: " << status.dump() << "\n" << first->log();

    auto second = startWorker({"--workers", "1", "--lease-ms", "60000", "--verify-timeout-ms", "50000"});
    status = waitForVerdict(run);
    EXPECT_EQ(status["state"], "proven") << status.dump();
    EXPECT_EQ(status["attempts"], 2) << "claimed again once the lease ran out";
    EXPECT_EQ(status["verifiedBy"].get<std::string>().find(std::to_string(second->pid())),
              status["verifiedBy"].get<std::string>().find(':') + 1)
        << status.dump();
    EXPECT_EQ(getJson("/v1/boards/0")["entries"].size(), 1u);
}

TEST_P(RecordsCrashes, AVerifierThatNeverAnswersIsStoppedAndTheRunRefusedAfterThreeTries) {
    // Far too short for a run: the child is killed each time, started again, and the job goes back.
    startServer({"--workers", "1", "--lease-ms", "1000", "--verify-timeout-ms", "100"});
    const Player p = newPlayer("Sam");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    auto res = submit(p, recordedRun(0, 0));
    ASSERT_EQ(res->status, 202) << res->body;
    const json status = waitForVerdict(json::parse(res->body)["run"]);
    EXPECT_EQ(status["state"], "refused") << status.dump();
    EXPECT_EQ(status["attempts"], 3);
    EXPECT_NE(status.value("verdict", "").find("no verdict after 3 tries: the verification took longer than 100 ms"),
              std::string::npos)
        << status.dump();
    EXPECT_TRUE(getJson("/v1/boards/0")["entries"].empty());
}

TEST_P(RecordsCrashes, AVerdictAfterTheLeaseRanOutIsDropped) {
    startServer({"--workers", "0"});
    const Player p = newPlayer("Lee");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    ASSERT_EQ(submit(p, recordedRun(0, 0))->status, 202);
    auto db = openDatabase();
    RecordsStore store(*db);
    const auto slow = store.claim("slow", 1);
    ASSERT_TRUE(slow);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto fast = store.claim("fast", 60000);
    ASSERT_TRUE(fast) << "a lease that ran out is claimed again";
    EXPECT_FALSE(store.claim("third", 60000)) << "a job under a live lease is not";
    EXPECT_FALSE(store.finish(*slow, "slow", true, "late")) << "the first claim is no longer valid";
    EXPECT_TRUE(store.finish(*fast, "fast", true, "proven"));
    EXPECT_FALSE(store.finish(*fast, "fast", true, "proven")) << "a job is finished once";
    const Board board = store.board(0, kAllVehicles, 10, "");
    ASSERT_EQ(board.entries.size(), 1u);
    EXPECT_EQ(store.run(board.entries[0].runId)->verifiedBy, "fast");
}

TEST_P(RecordsCrashes, EveryAcceptedRunIsThereOnceAfterTheServerIsKilled) {
    startServer({"--workers", "0", "--player-runs", "0/60", "--address-runs", "0/60"});
    const Player p = newPlayer("Max");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    constexpr int kRuns = 60;
    std::vector<Bytes> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(variant(recordedRun(0, 0), i + 1));

    // Submissions stream in while the server is killed (a few milliseconds after the first third has been
    // answered, so in the middle of a request); each one either has an answer or none.
    std::map<int, std::int64_t> accepted;
    std::set<int> unanswered;
    std::thread killer;
    for (int i = 0; i < kRuns; ++i) {
        if (i == kRuns / 3) {
            killer = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                server_->kill(SIGKILL);
            });
        }
        const auto res = submit(p, runs[static_cast<size_t>(i)]);
        if (res && res->status == 202)
            accepted[i] = json::parse(res->body)["run"];
        else
            unanswered.insert(i);
    }
    killer.join();
    server_->wait();
    ASSERT_FALSE(accepted.empty()) << "the server was killed before it accepted anything";
    ASSERT_FALSE(unanswered.empty()) << "the server was killed after the stream";

    // After a restart: every accepted run is there; a run sent again is found, never stored a second time.
    startServer({"--workers", "0", "--player-runs", "0/60", "--address-runs", "0/60"});
    for (const auto& [i, id] : accepted) {
        const json status = getJson("/v1/runs/" + std::to_string(id));
        EXPECT_EQ(status["state"], "queued") << i;
        const auto again = submit(p, runs[static_cast<size_t>(i)]);
        EXPECT_EQ(again->status, 409) << i;
        EXPECT_EQ(json::parse(again->body)["run"], id) << i;
    }
    for (int i : unanswered) {
        const auto res = submit(p, runs[static_cast<size_t>(i)]);
        ASSERT_TRUE(res);
        EXPECT_TRUE(res->status == 202 || res->status == 409) << i << ": " << res->body;
    }
    auto db = openDatabase();
    const auto rows = db->connection()->query("SELECT COUNT(*), COUNT(DISTINCT inputs_hash) FROM runs");
    EXPECT_EQ(rows[0].integer(0), kRuns);
    EXPECT_EQ(rows[0].integer(1), kRuns);
    EXPECT_EQ(getJson("/v1/health")["queue"], kRuns);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsCrashes, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
}  // namespace records::test
