// The autopilot's runs of several levels, submitted by two players, proven by the server's verifiers and
// ranked: per level over every vehicle, per vehicle, with the caller's rank and the ghost to download.
#include "RecordsFixture.h"

namespace records::test {
namespace {

class RecordsBoards : public RecordsFixture {};

std::int64_t queued(const httplib::Result& res) {
    EXPECT_TRUE(res);
    if (!res) return 0;
    EXPECT_EQ(res->status, 202) << res->body;
    return json::parse(res->body).value("run", std::int64_t{0});
}

TEST_P(RecordsBoards, ProvenRunsAreRankedBestFirst) {
    startServer({"--workers", "2"});
    const Player ana = newPlayer("Ana"), bo = newPlayer("Bo Wheeler");
    ASSERT_EQ(registerPlayer(ana)->status, 201);
    ASSERT_EQ(registerPlayer(bo)->status, 201);

    struct Run {
        const Player* player;
        int level, vehicle;
    };
    const Run runs[] = {{&ana, 0, 0}, {&ana, 1, 0}, {&ana, 2, 0}, {&bo, 0, 1}};
    std::vector<std::int64_t> ids;
    for (const Run& r : runs) ids.push_back(queued(submit(*r.player, recordedRun(r.level, r.vehicle))));
    for (std::int64_t id : ids) EXPECT_EQ(waitForVerdict(id).value("state", ""), "proven") << id;

    // Level 0: both players, best first, whatever the vehicle.
    const game::Replay a0 = decode(recordedRun(0, 0)), b0 = decode(recordedRun(0, 1));
    const auto ms = [](const game::Replay& r) { return static_cast<std::int64_t>(r.result.finishTime * 1000.0 + 0.5); };
    const bool anaFirst = ms(a0) <= ms(b0);
    const json board = getJson("/v1/boards/0?player=" + bo.id);
    ASSERT_EQ(board["entries"].size(), 2u) << board.dump();
    EXPECT_EQ(board["players"], 2);
    EXPECT_EQ(board["entries"][0]["player"], anaFirst ? "Ana" : "Bo Wheeler");
    EXPECT_LE(board["entries"][0]["timeMs"].get<std::int64_t>(), board["entries"][1]["timeMs"].get<std::int64_t>());
    EXPECT_EQ(board["you"]["rank"], anaFirst ? 2 : 1);
    EXPECT_EQ(board["you"]["timeMs"], ms(b0));

    // One vehicle's board holds only its runs; a level nobody drove is empty.
    const json vehicle1 = getJson("/v1/boards/0?vehicle=1&player=" + ana.id);
    ASSERT_EQ(vehicle1["entries"].size(), 1u);
    EXPECT_EQ(vehicle1["entries"][0]["player"], "Bo Wheeler");
    EXPECT_TRUE(vehicle1["you"].is_null());
    for (int level : {1, 2}) {
        const json b = getJson("/v1/boards/" + std::to_string(level));
        ASSERT_EQ(b["entries"].size(), 1u);
        EXPECT_EQ(b["entries"][0]["timeMs"], ms(decode(recordedRun(level, 0))));
    }
    EXPECT_TRUE(getJson("/v1/boards/7")["entries"].empty());

    // The record's ghost is the very file that was proven.
    const std::string ghostPath = board["entries"][0]["replay"];
    auto ghost = http().Get(ghostPath);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->status, 200);
    const Bytes& expected = recordedRun(0, anaFirst ? 0 : 1);
    EXPECT_EQ(Bytes(ghost->body.begin(), ghost->body.end()), expected);
}

TEST_P(RecordsBoards, ABetterRunReplacesThePlayersEntryAndAWorseOneDoesNot) {
    startServer({"--workers", "1"});
    const Player p = newPlayer("Cy");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    // The same run with idle frames after the finish: other inputs, the same time. Then a run of another
    // vehicle on the same level.
    const std::int64_t first = queued(submit(p, recordedRun(0, 0)));
    const std::int64_t second = queued(submit(p, variant(recordedRun(0, 0), 30)));
    const std::int64_t other = queued(submit(p, recordedRun(0, 1)));
    for (std::int64_t id : {first, second, other}) EXPECT_EQ(waitForVerdict(id).value("state", ""), "proven");
    const json board = getJson("/v1/boards/0?player=" + p.id);
    ASSERT_EQ(board["entries"].size(), 1u) << "one entry a player: " << board.dump();
    const game::Replay r0 = decode(recordedRun(0, 0)), r1 = decode(recordedRun(0, 1));
    EXPECT_EQ(board["entries"][0]["run"], r1.result.finishTime < r0.result.finishTime ? other : first)
        << "the best, and of equal times the first";
    EXPECT_EQ(getJson("/v1/boards/0?vehicle=0")["entries"][0]["run"], first);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsBoards, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
}  // namespace records::test
