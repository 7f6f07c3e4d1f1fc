// Shared courses on a real stunts-records: a course uploaded with its author's run is proven on the file the
// server received before it is listed, then downloaded byte for byte; one whose author's run does not prove
// it is never listed; uploads the server cannot take are refused with a status and a reason.
#include <unistd.h>

#include <fstream>
#include <thread>

#include "RecordsFixture.h"
#include "app/records/Crypto.h"
#include "course/Base64.h"
#include "course/CourseEditor.h"
#include "course/CourseReader.h"

namespace records::test {
namespace {

// Labels are compared exactly and the first match wins. A label the palette does not hold throws,
// so a renamed piece stops the test here instead of quietly building another course.
const course::Piece& entry(const std::string& label) {
    for (const auto& e : course::palette()) {
        if (e.label == label) return e.piece;
    }
    throw std::runtime_error("no palette entry " + label);
}

// A short course laid in the editor's model, and the autopilot's run of it as its author's.
course::Course drivenCourse(const std::string& name, const std::vector<std::string>& pieces) {
    course::CourseEditor editor(name);
    for (const std::string& p : pieces) editor.place(entry(p));
    course::Course c = editor.course();
    {
        // Both files carry the process id in their names, so test processes that make the same
        // course at the same time do not overwrite each other's files.
        const fs::path dir = fs::path(STUNTS_RECORDS_POSTGRES_STATE).parent_path() / "records-test-courses";
        fs::create_directories(dir);
        const fs::path file = dir / (name + "-" + std::to_string(::getpid()) + ".course");
        const fs::path replay = dir / (name + "-" + std::to_string(::getpid()) + ".replay");
        std::string error;
        // The game runs as a process of its own and takes the course from disk. The file is
        // therefore written before the author's run is known; that run comes from driving this
        // very file.
        if (!course::writeCourseFile(file, c, error)) throw std::runtime_error(error);
        // The data folder is held in memory, so no earlier settings or bests of a player take
        // part. The game's output is thrown away, which leaves the exit code as the sign of
        // whether it worked.
        const std::string command = std::string(STUNTS_BIN) + " --headless --data-dir :memory: --course " +
                                    file.string() + " --autopilot --record " + replay.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the autopilot did not finish the course");
        // The replay is read twice: decoded here for its finish time, then as raw bytes. The
        // course thus embeds exactly what the game recorded, not a second encoding of it.
        const auto run = game::readReplayFile(replay, error);
        if (!run) throw std::runtime_error(error);
        std::ifstream in(replay, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The time is in seconds, while the server's listings give milliseconds. The replay is
        // binary and a course is written as text, hence the base64.
        c.author = course::AuthorRun{run->result.finishTime, course::encodeBase64(bytes)};
        fs::remove(file);
        fs::remove(replay);
    }
    return c;
}

const course::Course& provenCourse() {
    // Made on the first call and then kept for the whole process, so the autopilot drives it once
    // for both backends. Tests that need a changed course alter a copy. If making it throws, the
    // next call tries again.
    static const course::Course made = drivenCourse("Shared", {"ROAD", "BEND R", "CHECKPOINT", "ROAD"});
    return made;
}

// Needs a course that has its author's run in valid base64, as drivenCourse leaves it; both
// dereferences rely on that. A course whose author was reset must not come here.
Bytes authorReplayOf(const course::Course& c) {
    const auto bytes = course::decodeBase64(c.author->replay);
    return Bytes(bytes->begin(), bytes->end());
}

// Signatures, size limits and the download comparison all work on these bytes, so a test keeps the
// result when it has to compare with what it sent.
Bytes fileOf(const course::Course& c) {
    const std::string text = course::writeCourse(c);
    return Bytes(text.begin(), text.end());
}

// Holds the client's side of sharing. An upload is answered with an id before any verdict, so
// tests go from uploaded to waitForCourse and only then look at lists, downloads or boards.
class CourseShare : public RecordsFixture {
protected:
    // The signature is an HMAC-SHA256 in hex over the exact body, keyed with the player's secret.
    // One byte changed after signing would make it invalid.
    httplib::Result upload(const Player& p, const Bytes& file) {
        httplib::Headers headers{{"X-Player-Id", p.id},
                                 {"X-Signature", hmacSha256Hex(p.secret, file.data(), file.size())}};
        return http().Post("/v1/courses", headers, reinterpret_cast<const char*>(file.data()), file.size(),
                           "application/json");
    }
    // Expects the upload to be accepted and returns the course's id. The checks are not fatal, so
    // the test goes on after a failure, with 0 as the id if there was no answer or the answer held
    // none.
    std::int64_t uploaded(const Player& p, const Bytes& file) {
        auto res = upload(p, file);
        EXPECT_TRUE(res);
        if (!res) return 0;
        EXPECT_EQ(res->status, 202) << res->body;
        return json::parse(res->body).value("course", std::int64_t{0});
    }
    // Asks every 100 ms for up to 120 seconds. Whatever state is not "queued" ends the wait,
    // refusal included, so the caller must check which verdict came. After the deadline the test
    // is marked failed and the last status is returned.
    json waitForCourse(std::int64_t id) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        json status;
        while (std::chrono::steady_clock::now() < deadline) {
            status = getJson("/v1/courses/" + std::to_string(id) + "/status");
            if (status.is_object() && status.value("state", "") != "queued") return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "course " << id << " got no verdict in time: " << status.dump() << "\n" << server_->log();
        return status;
    }
    // Unlike a course upload, a run on a course is judged within the request: the tests expect 201
    // or 422 straight from this answer and do not poll.
    httplib::Result submitOn(std::int64_t course, const Player& p, const Bytes& replay) {
        httplib::Headers headers{{"X-Player-Id", p.id},
                                 {"X-Signature", hmacSha256Hex(p.secret, replay.data(), replay.size())}};
        return http().Post("/v1/courses/" + std::to_string(course) + "/runs", headers,
                           reinterpret_cast<const char*>(replay.data()), replay.size(), "application/octet-stream");
    }
    // Keeps the server's order, so comparing with a vector checks order as well as content. The
    // listing is const, and reading a key from a const JSON object requires that the key is there,
    // even if its array is empty.
    std::vector<std::int64_t> listedIds(const std::string& order) {
        std::vector<std::int64_t> ids;
        const json listing = getJson("/v1/courses?order=" + order);
        for (const json& c : listing["courses"]) ids.push_back(c["course"]);
        return ids;
    }
};

TEST_P(CourseShare, AProvenCourseIsListedAndDownloadedAsUploaded) {
    startServer({"--workers", "1"});
    const Player author = newPlayer("Course Maker");
    ASSERT_EQ(registerPlayer(author)->status, 201);
    const Bytes file = fileOf(provenCourse());
    const std::int64_t id = uploaded(author, file);
    // Not listed, nor handed out, before its verifier has proven it.
    const json early = getJson("/v1/courses/" + std::to_string(id) + "/status");
    // The worker runs alongside the test and may have reached its verdict already, so these checks
    // apply only if the course was seen waiting.
    if (early.value("state", "") == "queued") {
        EXPECT_TRUE(listedIds("newest").empty());
        EXPECT_EQ(http().Get("/v1/courses/" + std::to_string(id))->status, 404);
    }
    const json status = waitForCourse(id);
    EXPECT_EQ(status.value("state", ""), "proven") << status.dump() << "\n" << server_->log();
    EXPECT_EQ(status.value("author", ""), "Course Maker");
    EXPECT_EQ(status.value("name", ""), "Shared");

    // A second course (the same one, renamed: its author's run then proves nothing) stays off the lists.
    course::Course renamed = provenCourse();
    renamed.name = "Renamed";
    const std::int64_t other = uploaded(author, fileOf(renamed));
    EXPECT_EQ(waitForCourse(other).value("state", ""), "refused");

    // Comparing the whole list shows two things at once: the proven course is on it and the
    // refused one is not.
    EXPECT_EQ(listedIds("newest"), std::vector<std::int64_t>{id});
    // This is the download counted below. The possible request before the verdict got a 404 and
    // must not count, so the expected total is exactly 1.
    auto got = http().Get("/v1/courses/" + std::to_string(id));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200);
    EXPECT_EQ(Bytes(got->body.begin(), got->body.end()), file) << "the file as it was uploaded, byte for byte";
    const json listed = getJson("/v1/courses?order=driven").value("courses", json::array());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].value("downloads", 0), 1);
    // Seconds become whole milliseconds rounded to the nearest: 12.3456 s gives 12345.6, plus 0.5
    // is 12346.1, cut to 12346. Without the half it would be 12345.
    EXPECT_EQ(listed[0].value("authorMs", std::int64_t{0}),
              static_cast<std::int64_t>(provenCourse().author->time * 1000.0 + 0.5));

    // The same file again is the course already there.
    auto again = upload(author, file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409) << again->body;
    EXPECT_EQ(json::parse(again->body).value("course", std::int64_t{0}), id);
}

TEST_P(CourseShare, ACourseItsAuthorsRunDoesNotProveIsNeverListed) {
    startServer({"--workers", "1"});
    const Player author = newPlayer("Cheater");
    ASSERT_EQ(registerPlayer(author)->status, 201);
    course::Course changed = provenCourse();
    // The embedded run stays the one driven on the shorter piece. The file is still well-formed
    // and is accepted with 202, so it takes the verifier's verdict to turn it down.
    changed.pieces[1].length += 30;  // laid longer after the author drove it
    const std::int64_t id = uploaded(author, fileOf(changed));
    const json status = waitForCourse(id);
    EXPECT_EQ(status.value("state", ""), "refused");
    EXPECT_NE(status.value("verdict", "").find("does not prove"), std::string::npos) << status.dump();
    EXPECT_FALSE(status.contains("file"));
    EXPECT_TRUE(listedIds("newest").empty());
    EXPECT_TRUE(listedIds("driven").empty());
    // Knowing the id is not enough: the status of a refused course can be read, but its file is
    // not handed out.
    auto got = http().Get("/v1/courses/" + std::to_string(id));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 404) << got->body.substr(0, 200);
}

TEST_P(CourseShare, UploadsTheServerCannotTakeAreRefusedSayingWhy) {
    // With no workers nothing is verified later, so each refusal below has to come from the upload
    // request itself.
    startServer({"--workers", "0", "--max-course-bytes", "2048"});
    const Player author = newPlayer("Course Maker");
    ASSERT_EQ(registerPlayer(author)->status, 201);
    const Player stranger = newPlayer("Stranger");

    course::Course unproven = provenCourse();
    // Most cases below send this course without a run. That the unsigned and unregistered ones
    // expect 401 rather than 422 also fixes the order: who sends is checked before what the course
    // holds.
    unproven.author.reset();
    course::Course broken = unproven;
    // The expected answer names piece 1 and its gap, so the other fields set here must not be what
    // the server complains about.
    broken.pieces[1].type = course::PieceType::Jump;
    broken.pieces[1].length = 8;
    broken.pieces[1].rise = 1.6;
    broken.pieces[1].gap = 30;
    const std::string brokenText = course::writeCourse(broken);
    Bytes oversized = fileOf(unproven);
    // Padded past the limit of 2048 bytes with spaces, which JSON allows after a value, so the
    // size is the one thing wrong. The same course unpadded is under the limit, or the "never
    // driven" case would get 413 too.
    oversized.resize(3000, ' ');

    // One refused upload. The signer's secret is used only when sign is true, what labels a
    // failure, and says is a fragment to be found in the server's error text.
    struct Case {
        const char* what;
        Bytes body;
        const Player* signer;
        bool sign;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"unsigned", fileOf(unproven), &author, false, 401, "X-Player-Id and X-Signature"},
        {"unregistered", fileOf(unproven), &stranger, true, 401, "no player is registered"},
        {"oversized", oversized, &author, true, 413, "at most 2048 bytes"},
        {"not JSON", Bytes{'{', 'n', 'o'}, &author, true, 400, "not a course this server can read"},
        {"broken piece", Bytes(brokenText.begin(), brokenText.end()), &author, true, 400,
         "piece 1 (jump), field \"gap\""},
        {"never driven", fileOf(unproven), &author, true, 422, "holds no author's run"},
    };
    for (const Case& k : cases) {
        // Left empty for the unsigned case, so both headers are missing. That is also why the
        // request is built here and not by upload, which always signs.
        httplib::Headers headers;
        if (k.sign)
            headers = {{"X-Player-Id", k.signer->id},
                       {"X-Signature", hmacSha256Hex(k.signer->secret, k.body.data(), k.body.size())}};
        auto res = http().Post("/v1/courses", headers, reinterpret_cast<const char*>(k.body.data()), k.body.size(),
                               "application/json");
        ASSERT_TRUE(res) << k.what;
        EXPECT_EQ(res->status, k.status) << k.what << ": " << res->body;
        EXPECT_NE(json::parse(res->body, nullptr, false).value("error", "").find(k.says), std::string::npos)
            << k.what << ": " << res->body;
    }
    // A signature by another key.
    const Bytes body = fileOf(unproven);
    // The id is registered but the key is another player's, so this must fail on the signature and
    // not as an unknown player.
    httplib::Headers forged{{"X-Player-Id", author.id},
                            {"X-Signature", hmacSha256Hex(stranger.secret, body.data(), body.size())}};
    auto res =
        http().Post("/v1/courses", forged, reinterpret_cast<const char*>(body.data()), body.size(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_NE(res->body.find("the signature does not match"), std::string::npos) << res->body;
    // An order the server does not know is an error; it does not fall back to one of the two.
    EXPECT_EQ(getJson("/v1/courses?order=sideways", 400).value("error", ""), "\"order\" is newest or driven");
    EXPECT_TRUE(listedIds("newest").empty());
}

TEST_P(CourseShare, ARunProvenOnASharedCourseEntersItsBoardAndAnotherCoursesRunIsRefused) {
    startServer({"--workers", "1"});
    const Player author = newPlayer("Course Maker");
    ASSERT_EQ(registerPlayer(author)->status, 201);
    static const course::Course other = drivenCourse("Other", {"ROAD", "BEND L", "ROAD"});
    const std::int64_t shared = uploaded(author, fileOf(provenCourse()));
    const std::int64_t second = uploaded(author, fileOf(other));
    // Fatal checks, because without two proven courses the answers below would say nothing about
    // the runs.
    ASSERT_EQ(waitForCourse(shared).value("state", ""), "proven");
    ASSERT_EQ(waitForCourse(second).value("state", ""), "proven");

    const Player driver = newPlayer("Course Driver");
    ASSERT_EQ(registerPlayer(driver)->status, 201);
    // The run inside the author's course file serves as another player's drive. Its bytes are not
    // tied to who drove it; the signature and player id sent along decide whose entry it becomes.
    const Bytes run = authorReplayOf(provenCourse());
    auto res = submitOn(shared, driver, run);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body << "\n" << server_->log();
    const std::int64_t runId = json::parse(res->body).value("run", std::int64_t{0});

    // Another course's run, signed and well-formed, proves nothing here.
    res = submitOn(shared, author, authorReplayOf(other));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422) << res->body;
    EXPECT_NE(res->body.find("does not prove"), std::string::npos) << res->body;
    // The same inputs again, by anyone, are the run already there.
    res = submitOn(shared, author, run);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 409) << res->body;
    // Ids are positive, so this sum is above both and names neither course: ids 1 and 2 give 4.
    EXPECT_EQ(submitOn(shared + second + 1, driver, run)->status, 404);

    const json board = getJson("/v1/courses/" + std::to_string(shared) + "/board");
    ASSERT_EQ(board.value("entries", json::array()).size(), 1u) << board.dump();
    const json& first = board["entries"][0];
    EXPECT_EQ(first.value("player", ""), "Course Driver");
    EXPECT_EQ(first.value("run", std::int64_t{0}), runId);
    EXPECT_EQ(first.value("timeMs", std::int64_t{0}),
              static_cast<std::int64_t>(provenCourse().author->time * 1000.0 + 0.5));
    // The board entry supplies the path of its replay, so following it checks that the link works
    // as well as that the bytes are the submitted ones.
    auto ghost = http().Get(first.value("replay", ""));
    ASSERT_TRUE(ghost);
    ASSERT_EQ(ghost->status, 200);
    EXPECT_EQ(Bytes(ghost->body.begin(), ghost->body.end()), run);
    // The run refused on the first course was driven on this one, yet it must not turn up here: a
    // board takes only runs sent to its own course.
    EXPECT_TRUE(getJson("/v1/courses/" + std::to_string(second) + "/board").value("entries", json::array()).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CourseShare, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
}  // namespace records::test
