// What a submission must be before it is queued, and what the verifiers refuse: every refusal a status and
// a JSON message.
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include "RecordsFixture.h"
#include "app/records/Crypto.h"
#include "replay/Versions.h"

namespace records::test {
namespace {

// Runs a real server process for each test and checks, over HTTP, how it answers registrations and
// run submissions. A test starts the server with its own switches, registers its players, then
// submits altered copies of one recorded run. Refusals come at two points: at once, as an error
// status with a JSON message, or later, when a queued run (202) is polled until a verifier gives
// its verdict. Tests that need no verdict start the server with no workers, so runs stay in the
// queue.
class RecordsSubmissions : public RecordsFixture {};

// Gives back some text for every outcome, so a failed search for the expected words also prints
// what came instead. The parse is told not to throw: a body that is not JSON becomes a discarded
// value, which is not an object and takes the last branch.
std::string errorOf(const httplib::Result& res) {
    if (!res) return "(no answer)";
    const json body = json::parse(res->body, nullptr, false);
    return body.is_object() ? body.value("error", "(no error field: " + res->body + ")")
                            : "(not JSON: " + res->body + ")";
}

TEST_P(RecordsSubmissions, PlayersRegisterWithAValidName) {
    startServer({"--workers", "0"});
    struct Case {
        const char* name;
        int status;
        const char* why;
    };
    // The accepted names cover non-ASCII letters, digits, a hyphen and a dot. "Twenty-one
    // characters" is exactly 21 long, one over the limit. The byte 0xff cannot occur in UTF-8, so
    // that row expects a complaint about the JSON and not about the name rules.
    const Case cases[] = {
        {"Ana", 201, ""},
        {"Zoë Ñandú-2.0", 201, ""},
        {"A", 400, "2 to 20"},
        {"Twenty-one characters", 400, "2 to 20"},
        {"Tab\there", 400, "control character"},
        {"Bell\x07", 400, "control character"},
        {"Bad\xff utf", 400, "JSON"},
        {"<script>", 400, "other than letters"},
        {" Padded", 400, "space"},
        {"Two  spaces", 400, "two spaces"},
    };
    for (const Case& c : cases) {
        const auto res = registerPlayer(newPlayer(c.name));
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
        EXPECT_NE(errorOf(res).find(c.why), std::string::npos) << c.name << ": " << res->body;
    }
    // The id and the secret are the game's random hex; the same id with another secret is someone else.
    Player p = newPlayer("Dee");
    // 201 is for a new player; the same id and secret sent again with another name answer 200.
    ASSERT_EQ(registerPlayer(p)->status, 201);
    p.name = "Dee Renamed";
    EXPECT_EQ(registerPlayer(p)->status, 200) << "the same player may rename";
    Player impostor = p;
    // Only the secret is swapped and the id stays Dee's, so the 409 comes from the mismatch with
    // the stored player.
    impostor.secret = newPlayer("x").secret;
    EXPECT_EQ(registerPlayer(impostor)->status, 409);
    Player badId = newPlayer("Eve");
    badId.id = "not-hex";
    EXPECT_EQ(registerPlayer(badId)->status, 400);
    // Posted directly, because the body has to be JSON that breaks off in the middle.
    EXPECT_EQ(http().Post("/v1/players", "{\"id\": 7", "application/json")->status, 400);
}

TEST_P(RecordsSubmissions, ForgedAndAlteredRunsAreRefused) {
    // Workers are needed here: the rows that expect 202 wait for a verdict, which would not come
    // without a verifier.
    startServer({"--workers", "2"});
    const Player owner = newPlayer("Owner"), thief = newPlayer("Thief");
    ASSERT_EQ(registerPlayer(owner)->status, 201);
    ASSERT_EQ(registerPlayer(thief)->status, 201);
    const Bytes& run = recordedRun(0, 0);
    // The owner's run goes in first; the 409 for the resubmitted copy and the board check at the
    // end both depend on it.
    ASSERT_EQ(submit(owner, run)->status, 202);

    // Computes the real content version of another level or vehicle. With it the edited header
    // passes the content check at submission, and the false level or vehicle is left for the
    // verifier to find.
    const auto content = [](int level, int vehicle) {
        std::string error;
        return game::contentVersion(fs::path(STUNTS_SOURCE_DIR) / "content", level, vehicle, error).value();
    };
    using Edit = std::function<void(game::Replay&)>;
    struct Case {
        const char* what;
        Edit edit;
        int status;        // at submission
        const char* says;  // in the refusal, or in the verdict when queued (202)
    };
    const Case cases[] = {
        {"header names another level",
         [&](game::Replay& r) {
             r.level = 1;
             r.contentVersion = content(1, 0);
         },
         202, "header"},
        {"header names another vehicle",
         [&](game::Replay& r) {
             r.vehicle = 1;
             r.contentVersion = content(0, 1);
         },
         202, "header"},
        {"inputs changed",
         [](game::Replay& r) {
             // Turns every key press into a release and the reverse, while the poses and the
             // result stay as recorded.
             for (auto& f : r.frames)
                 for (auto& e : f.events)
                     if (e.kind == engine::InputEvent::Kind::Key) e.down = !e.down;
         },
         202, "differ"},
        {"pose track moved",
         [](game::Replay& r) {
             for (auto& p : r.poses) p.position.y += 0.5f;
         },
         202, "pose"},
        {"pose track and finish moved",
         [](game::Replay& r) {
             // Track and finish shift by the same 1.0, so they still agree with each other. The
             // expected verdict is therefore "differ", not the "pose" of the row above.
             for (auto& p : r.poses) p.position.x += 1.0f;
             r.result.position.x += 1.0f;
         },
         202, "differ"},
        {"a faster finish claimed", [](game::Replay& r) { r.result.finishTime -= 1.0; }, 202, "differ"},
        {"another program", [](game::Replay& r) { r.programVersion = "stunts 0.0.1 (GNU 1.0, Debug)"; }, 422,
         "update the game to stunts"},
        {"other content", [](game::Replay& r) { r.contentVersion = "00000000deadbeef"; }, 422,
         "update the game's content"},
        {"no such level", [](game::Replay& r) { r.level = 999; }, 422, "level 999"},
    };
    // The nine rows get 10 to 18 idle frames. The unpadded run and the copy with 5 frames are used
    // elsewhere in this test, so a new row must not reuse those lengths.
    int n = 0;
    for (const Case& c : cases) {
        // Each from other inputs (idle frames after the finish), so that none is refused as a duplicate before
        // a verifier has looked at it.
        game::Replay r = decode(variant(run, 10 + n++));
        // The edit is made on the decoded replay, which is then encoded again, so the refusal
        // concerns what the run claims and not a damaged file.
        c.edit(r);
        const auto res = submit(thief, encode(r));
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        // A run refused at submission has no verdict to poll; its reason is in the response
        // itself.
        if (c.status != 202) {
            EXPECT_NE(errorOf(res).find(c.says), std::string::npos) << c.what << ": " << res->body;
            continue;
        }
        const json verdict = waitForVerdict(json::parse(res->body)["run"]);
        EXPECT_EQ(verdict.value("state", ""), "refused") << c.what << ": " << verdict.dump();
        EXPECT_NE(verdict.value("verdict", "").find(c.says), std::string::npos) << c.what << ": " << verdict.dump();
    }

    // The file as such: signed by someone else, cut short, not a replay, unsigned.
    const auto stolen = submit(thief, run);
    EXPECT_EQ(stolen->status, 409) << "another player's run resubmitted";
    EXPECT_NE(errorOf(stolen).find("submitted before"), std::string::npos);
    const Bytes other = variant(run, 5);
    // Five idle frames make this a run the server has not seen, so the answer is about the
    // signature and not about a duplicate. The signature is made with the owner's secret but sent
    // under the thief's id.
    const auto wrongKey = submitSigned(thief, other, hmacSha256Hex(owner.secret, other.data(), other.size()));
    EXPECT_EQ(wrongKey->status, 401);
    EXPECT_NE(errorOf(wrongKey).find("signature"), std::string::npos);
    // The first half keeps the start of a real replay, so the reader is expected to say
    // "truncated".
    const Bytes cut(run.begin(), run.begin() + static_cast<long>(run.size() / 2));
    const auto truncated = submit(thief, cut);
    EXPECT_EQ(truncated->status, 400);
    EXPECT_NE(errorOf(truncated).find("truncated"), std::string::npos) << truncated->body;
    const Bytes junk(200, 0x41);
    EXPECT_EQ(submit(thief, junk)->status, 400);
    // Sent without player or signature headers: 401 is expected even though the body is no replay
    // either.
    EXPECT_EQ(http().Post("/v1/runs", "x", "application/octet-stream")->status, 401);
    Player stranger = newPlayer("Nobody");
    EXPECT_EQ(submit(stranger, other)->status, 401) << "an unregistered player";

    // Nothing refused reached a board.
    const json board = getJson("/v1/boards/0");
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["player"], "Owner");
    EXPECT_TRUE(getJson("/v1/boards/1")["entries"].empty());
}

TEST_P(RecordsSubmissions, RateLimitsPerPlayerAndPerAddress) {
    // Each limit is a count over 60 seconds. The player limit (2) is below the address limit (3),
    // so that each can be reached on its own.
    startServer({"--workers", "0", "--player-runs", "2/60", "--address-runs", "3/60", "--address-players", "4/60"});
    const Bytes& run = recordedRun(0, 0);
    const Player a = newPlayer("Aa"), b = newPlayer("Bb");
    ASSERT_EQ(registerPlayer(a)->status, 201);
    ASSERT_EQ(registerPlayer(b)->status, 201);
    EXPECT_EQ(submit(a, variant(run, 1))->status, 202);
    EXPECT_EQ(submit(a, variant(run, 2))->status, 202);
    // The third run of this player goes over its limit of two. It must not use up the address's
    // allowance, or the next player's first run would be refused as the address's fourth.
    const auto limited = submit(a, variant(run, 3));
    EXPECT_EQ(limited->status, 429);
    EXPECT_NE(errorOf(limited).find("this player"), std::string::npos);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "60");
    // Another player from the same address has one run left of the address's three.
    EXPECT_EQ(submit(b, variant(run, 4))->status, 202);
    // This is only the second run of this player, within its own limit, but the fourth for the
    // address, so the message must name the address.
    const auto address = submit(b, variant(run, 5));
    EXPECT_EQ(address->status, 429);
    EXPECT_NE(errorOf(address).find("this address"), std::string::npos);
    // Registrations: four an address.
    EXPECT_EQ(registerPlayer(newPlayer("Cc"))->status, 201);
    EXPECT_EQ(registerPlayer(newPlayer("Dd"))->status, 201);
    // The two players registered at the start count as well, which makes this the fifth
    // registration against a limit of four.
    EXPECT_EQ(registerPlayer(newPlayer("Ee"))->status, 429);
}

// Sends the head of a request declaring a `declared`-byte body and only `sent` bytes of it, then waits: the
// server's answer, once its read timeout has run out.
std::string cutRequest(int port, size_t declared, size_t sent) {
    // A raw socket is used because the request has to promise more bytes than it sends.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "(no connection)";
    // Bounds each read to ten seconds, well beyond the server's 500 ms read timeout, so a silent
    // server fails the test and does not hang it.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string head =
        "POST /v1/runs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Player-Id: 0\r\nX-Signature: 0\r\n"
        "Content-Type: application/octet-stream\r\nContent-Length: " +
        std::to_string(declared) + "\r\n\r\n";
    (void)!::write(fd, head.data(), head.size());
    const std::string body(sent, 'x');
    (void)!::write(fd, body.data(), body.size());
    std::string answer;
    char buffer[4096];
    // Stops once the headers are complete and the text ends in '}', the end of a JSON body, so it
    // need not wait for the connection to close. The last character is looked at only after the
    // blank line was found, so the answer is not empty there.
    for (ssize_t n; answer.find("\r\n\r\n") == std::string::npos || answer.back() != '}';) {
        // Zero means the server closed the connection, a negative value an error or the timeout;
        // what arrived until then is returned.
        if ((n = ::read(fd, buffer, sizeof buffer)) <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST_P(RecordsSubmissions, OversizedAndTruncatedBodiesAreRefused) {
    startServer({"--workers", "0", "--max-replay-bytes", "65536", "--read-timeout-ms", "500"});
    const Player p = newPlayer("Big");
    ASSERT_EQ(registerPlayer(p)->status, 201);
    // One byte over the limit of 65536.
    const auto big = submit(p, Bytes(65537, 0));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_NE(errorOf(big).find("larger"), std::string::npos) << big->body;
    // A body that ends before its length (the client went away) gets no run, and the server serves on.
    const int port = port_;
    // 50000 is under the size limit, so the only thing wrong with the body is that 49000 of its
    // bytes never come.
    const std::string answer = cutRequest(port, 50000, 1000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    EXPECT_NE(answer.find("cut short"), std::string::npos) << answer;
    // With no workers nothing could have taken a run out of the queue, so zero shows that none was
    // stored.
    EXPECT_EQ(getJson("/v1/health")["queue"], 0);
    // Declares 1 GiB but sends ten bytes: the 413 has to come from the declared length.
    const std::string declaredTooLarge = cutRequest(port, 1u << 30, 10);
    EXPECT_EQ(declaredTooLarge.rfind("HTTP/1.1 413", 0), 0u) << declaredTooLarge;
    EXPECT_NE(declaredTooLarge.find("\"error\""), std::string::npos) << declaredTooLarge;
    // Unknown addresses and bad board queries are refusals with a message too.
    for (const char* path : {"/v1/nothing", "/v1/boards/x", "/v1/boards/0?limit=1000", "/v1/runs/99/replay"}) {
        auto res = http().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_GE(res->status, 400) << path;
        EXPECT_NE(errorOf(res).find(' '), std::string::npos) << path << ": " << res->body;
    }
}

// Runs every test above once for each database, so an expectation has to hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, RecordsSubmissions, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
}  // namespace records::test
