/*
 * Sends the player's new best runs to a records server, asks it for boards and fetches record
 * replays as ghosts. The work goes through pump(), called by update() and in a loop by drain(): it
 * takes finished answers first, then starts at most one registration or send, then handles boards
 * and the ghost job. A new best is queued on disk and stays there while the server cannot be
 * reached. An empty server_ turns the network side off; sends_ also needs a data folder this game
 * may write. A downloaded replay gets its final name only after a verifier process accepts it.
 */
#include "online/RecordsClient.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayFile.h"
#include "replay/RunRecorder.h"

// POSIX leaves it to the program to declare this; startVerifier hands it on so the child gets the
// same environment.
extern char** environ;

namespace game {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t kAnswerCap = 256 * 1024;
constexpr std::size_t kReplayCap = 16 * 1024 * 1024;  // the replay reader's own bound
// Counted from the start of the verifier process, not from the download.
constexpr auto kVerifyLimit = 120s;
constexpr auto kLongestWait = 300s;

// The options for every request in this client. Only the ghost download passes a larger cap, since
// a replay can outgrow a JSON answer; the 30 seconds hold for it too.
engine::HttpOptions apiCall(std::size_t cap = kAnswerCap) {
    engine::HttpOptions o;
    o.connectTimeout = 5s;
    o.totalTimeout = 30s;
    o.maxBodyBytes = cap;
    o.followRedirects = false;  // a redirected POST would arrive as a GET
    return o;
}

// The server's reason for a refusal, or its status when it gave none.
std::string refusal(const engine::HttpResult& r) {
    // Parsed without exceptions, because a refusal may carry any body: one that is not JSON is
    // simply no object and falls through to the status.
    const json body = json::parse(r.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return "HTTP " + std::to_string(r.httpCode) + ": " + body["error"].get<std::string>();
    return r.error.empty() ? "HTTP " + std::to_string(r.httpCode) : r.error;
}

// Gives nullopt for a value that is no object, a missing name, or a number that is not an integer,
// such as 12.5 or "12", so callers can read server answers without checking first.
std::optional<int> intField(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_number_integer()) return std::nullopt;
    return object[name].get<int>();
}

// Beside a kept record run: the number the server gave it, so it is not fetched and proven again.
std::filesystem::path runNumberFile(std::filesystem::path ghost) { return ghost.replace_extension(".run"); }

std::string runs(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

// The program that proves a downloaded run: the one asked for, else `stunts` beside this program (the
// window program's own headless twin), else this program.
std::string verifier() {
    if (!RecordsClient::verifierProgram.get().empty()) return RecordsClient::verifierProgram.get();
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Even when the link cannot be read, its own path can still be started and leads to this same
    // program.
    if (ec) return "/proc/self/exe";
    const std::filesystem::path beside = self.parent_path() / "stunts";
    return std::filesystem::exists(beside, ec) ? beside.string() : self.string();
}

// Starts the proof of `file` and returns at once with the process id, or -1 with `error`. The
// caller owns the child and must collect it with waitpid.
pid_t startVerifier(const std::filesystem::path& file, std::string& error) {
    const std::string program = verifier();
    const std::string content = engine::Engine::current().options().contentDir.string();
    std::vector<std::string> args{program, "--headless", "--verify-replay", file.string()};
    if (!content.empty()) {
        args.emplace_back("--content");
        args.push_back(content);
    }
    std::vector<char*> argv;
    // argv holds pointers into the strings of `args`, so `args` must not grow or go away before
    // the spawn. The null added next marks the end of the list.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    // The child gets /dev/null for all three standard streams, so it neither reads the game's
    // input nor mixes its output with the game's; its exit status is the whole answer.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace

void RecordsClient::reflect(engine::TypeBuilder<RecordsClient>& b) {
    b.field("boardMaxAgeSeconds", &RecordsClient::boardMaxAgeSeconds);
}

void RecordsClient::awake() {
    // A second client leaves here with claimed_ still false, which makes its update() and
    // onDestroy() do nothing to the first one's work.
    if (!claimInstance(instance, *this)) return;
    claimed_ = true;
    engine::dontDestroyOnLoad(gameObject());
    // A replay being watched or proven (here, or in the records server's verifier) talks to no server: its
    // settings are the recording's.
    if (!RunRecorder::keepsRuns) return;
    server_ = engine::PlayerPrefs::getString(kServerUrlKey, "");
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
    if (server_.empty()) {
        engine::Log::info(std::string("records: no records server is set (the setting \"") + kServerUrlKey +
                          "\" or --records URL); runs are kept on this machine only");
        return;
    }
    // rfind with position 0 looks at the start only, so this is a prefix test. Clearing the
    // address is what switches pump(), board(), refreshBoard() and drain() off.
    if (server_.rfind("http://", 0) != 0 && server_.rfind("https://", 0) != 0) {
        engine::Log::warning("records: the records server " + engine::escapeForLog(server_) +
                             " is not an http:// or https:// address; no records this run");
        server_.clear();
        return;
    }
    // An empty folder means this game's runs are not kept, and then nothing is sent either. Boards
    // can still be asked for.
    dataDir_ = best::keptDataDir();
    sends_ = !dataDir_.empty();
    std::string error;
    if (sends_) {
        identity_ = records::loadOrCreateIdentity(dataDir_, error);
        if (!identity_) {
            engine::Log::error("records: no player can be kept (" + error + "); runs are not sent");
            // Without an identity a run could be neither registered nor signed, so no outbox is
            // made and the hook below is not set.
            sends_ = false;
        } else {
            outbox_.emplace(dataDir_);
        }
    } else if (const auto& dir = engine::Engine::current().options().dataDir; !dir.empty()) {
        identity_ = records::readIdentity(dir, error);  // another game holds the folder: read only
    }
    engine::Log::info("records: the records server is " + server_ +
                      (sends_ ? std::string() : "; this game's runs are not saved, so none are sent"));
    if (sends_) {
        // Set only after outbox_ exists, because queueRun uses it unchecked. The function holds
        // `this`, so onDestroy() has to take it away again.
        RunRecorder::bestKept = [this](const Replay& replay) { queueRun(replay); };
        if (const std::size_t n = runsWaiting(); n > 0)
            engine::Log::info("records: " + runs(n) + " waiting to be sent");
    }
}

void RecordsClient::onDestroy() {
    if (!claimed_) return;
    // Replaced by an empty function first, so a best kept after this object is gone cannot call
    // into it.
    RunRecorder::bestKept = std::function<void(const Replay&)>();
    for (auto& [key, board] : boards_)
        if (board.request) board.request->cancel();
    if (registerRequest_) registerRequest_->cancel();
    if (sendRequest_) sendRequest_->cancel();  // its file stays queued
    if (ghost_ && ghost_->download) ghost_->download->cancel();
    // Killed and then waited for: the kill makes the wait short, and the wait keeps a finished
    // child from staying in the process table.
    if (ghost_ && ghost_->verifier > 0) {
        ::kill(ghost_->verifier, SIGKILL);
        ::waitpid(ghost_->verifier, nullptr, 0);
    }
}

void RecordsClient::update() {
    if (claimed_) pump();
}

std::string RecordsClient::url(const std::string& path) const { return server_ + path; }

std::size_t RecordsClient::runsWaiting() const { return outbox_ ? outbox_->waiting().size() : 0; }

// Called through RunRecorder::bestKept. The run goes to disk before any network work, so it
// outlives a crash or an unreachable server.
void RecordsClient::queueRun(const Replay& replay) {
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    std::string error;
    if (!outbox_->add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error)) {
        engine::Log::error("records: the new best of level " + std::to_string(replay.level) +
                           " cannot be queued for the records server: " + error);
        return;
    }
    engine::Log::info("records: the new best of level " + std::to_string(replay.level) + " with vehicle " +
                      std::to_string(replay.vehicle) + " is queued for the records server");
    // This cuts short a wait set by retryLater() but leaves failures_ alone, so if the server is
    // still away the doubling goes on from where it was.
    nextAttempt_ = Clock::now();  // a new run is worth a try at once
}

// One step of all network work; it does not wait for an answer, so it can run each frame. The
// order matters: an answer taken here frees its request, and the next one can start in the same
// call.
void RecordsClient::pump() {
    if (server_.empty()) return;
    if (registerRequest_ && registerRequest_->isDone()) registrationAnswered();
    if (sendRequest_ && sendRequest_->isDone()) sendAnswered();
    // Registration and sending share this gate, so at most one of the two is under way and each
    // run meets a server that has already accepted the player.
    if (sends_ && !stopped_ && !registerRequest_ && !sendRequest_ && Clock::now() >= nextAttempt_) {
        if (!registered_) {
            startRegistration();
        } else {
            sendNext();
        }
    }
    // sendAnswered() may empty boards_, which is why it runs before this loop; clearing the map in
    // here would leave `board` pointing at nothing.
    for (auto& [key, board] : boards_) {
        if (board.request && board.request->isDone()) boardAnswered(key, board);
    }
    pumpGhost();
}

// The chosen name from the settings, unless it is empty or was refused, else the stored one. It
// needs identity_, which is there whenever sends_ is true.
std::string RecordsClient::displayName() const {
    const std::string chosen = engine::PlayerPrefs::getString(kPlayerNameKey, "");
    return chosen.empty() || nameRefused_ ? identity_->name : chosen;
}

void RecordsClient::startRegistration() {
    // Kept because the setting can change while the request is under way; the answer must be
    // judged against the name that was really sent.
    registeringAs_ = displayName();
    const json body = {{"id", identity_->id}, {"secret", identity_->secret}, {"name", registeringAs_}};
    registerRequest_ =
        engine::Engine::current().http().post(url("/v1/players"), {body.dump(), "application/json", {}}, apiCall());
}

void RecordsClient::registrationAnswered() {
    // The result is copied out before the request is dropped; the empty pointer then lets pump()
    // start the next step.
    const engine::HttpResult r = registerRequest_->result();
    registerRequest_.reset();
    // A refused chosen name sets no wait, so the same pump() call registers again with the stored
    // name. If that is refused with 400 too, the names are now equal, the second test fails and
    // the third branch stops sending.
    if (r.status == engine::HttpStatus::Success) {
        registered_ = true;
        failures_ = 0;
        engine::Log::info("records: registered as \"" + engine::escapeForLog(registeringAs_) + "\"");
    } else if (r.status == engine::HttpStatus::HttpError && r.httpCode == 400 && registeringAs_ != identity_->name) {
        // The name the player chose is refused: register under the one made at the first start instead.
        nameRefused_ = true;
        engine::Log::error("records: the name \"" + engine::escapeForLog(registeringAs_) + "\" is refused (" +
                           engine::escapeForLog(refusal(r)) + "); the player is \"" + identity_->name + "\"");
    } else if (r.status == engine::HttpStatus::HttpError && (r.httpCode == 400 || r.httpCode == 409)) {
        // The id is another player's, or the name is refused: sending runs would only be refused too.
        stopped_ = true;
        engine::Log::error("records: the server refuses this player (" + engine::escapeForLog(refusal(r)) +
                           "); runs stay queued in " + outbox_->folder().string());
    } else {
        if (failures_ == 0)  // said once while it stays away
            engine::Log::info("records: the records server cannot be reached (" + engine::escapeForLog(refusal(r)) +
                              "); runs wait and are sent later");
        // Must come after the log test above, since it raises failures_ and that count is what
        // keeps the message from repeating.
        retryLater(0s);
    }
}

// Sends the first queued run only. The file is left in the outbox until sendAnswered() decides
// about it.
void RecordsClient::sendNext() {
    const auto waiting = outbox_->waiting();
    if (waiting.empty()) return;
    sendingFile_ = waiting.front();
    engine::FileRead read = engine::readFileBounded(sendingFile_, kReplayCap, "queued run");
    if (!read) {
        // A file the bounded reader refuses would block the front of the queue, so it is put aside
        // with the reason.
        if (read.status == engine::FileRead::Status::Refused) outbox_->refuse(sendingFile_, read.error);
        return;
    }
    engine::HttpPost post{std::move(read.bytes), "application/octet-stream", {}};
    // The signature covers post.body, the exact bytes that go out; read.bytes was moved from in
    // the line above and may no longer be used.
    post.headers = {{"X-Player-Id", identity_->id}, {"X-Signature", records::signRun(identity_->secret, post.body)}};
    sendRequest_ = engine::Engine::current().http().post(url("/v1/runs"), std::move(post), apiCall());
}

void RecordsClient::sendAnswered() {
    const engine::HttpResult r = sendRequest_->result();
    sendRequest_.reset();
    const std::string name = sendingFile_.filename().string();
    if (r.status == engine::HttpStatus::Success) {
        // The run number serves the log line only, so an answer without one still counts as sent.
        const json body = json::parse(r.body, nullptr, false);
        const auto run = intField(body, "run");
        engine::Log::info("records: run " + name + " sent" + (run ? " as run " + std::to_string(*run) : "") +
                          "; the server proves it before it is ranked");
        outbox_->remove(sendingFile_);
        failures_ = 0;
        boards_.clear();  // the next look at a board asks again
        return;
    }
    // No HTTP status came back, so nothing is known about the run itself: keep it and let the wait
    // grow.
    if (r.status != engine::HttpStatus::HttpError) {
        engine::Log::info("records: run " + name + " not sent (" + engine::escapeForLog(refusal(r)) +
                          "); it waits and is sent later");
        retryLater(0s);
        return;
    }
    // These codes decide the file's fate: 409 removes it, 400, 413 and 422 put it aside, and the
    // others keep it queued for another try.
    switch (r.httpCode) {
        case 409:  // the same inputs are there already: an earlier send whose answer was lost
            engine::Log::info("records: run " + name + " is on the server already (" +
                              engine::escapeForLog(refusal(r)) + ")");
            outbox_->remove(sendingFile_);
            return;
        case 401:  // the server has forgotten this player (a new database): register again, then resend
            // Clearing the flag makes pump() choose startRegistration() at the next attempt; the
            // run is still queued and follows after that.
            registered_ = false;
            retryLater(0s);
            return;
        case 429:  // the server's limits count a minute's runs
            engine::Log::info("records: the server asks to wait before the next run; run " + name + " waits");
            // A fixed wait leaves failures_ as it is, because the server did answer and is not
            // away.
            retryLater(60s);
            return;
        case 400:
        case 413:
        case 422:  // refused for good: kept aside so it is never lost, and the queue goes on
            outbox_->refuse(sendingFile_, refusal(r));
            return;
        default:
            engine::Log::info("records: run " + name + " not sent (" + engine::escapeForLog(refusal(r)) +
                              "); it waits and is sent later");
            retryLater(0s);
    }
}

// Sets the earliest time of the next registration or send. Zero asks for the growing wait, any
// other value is used as given.
void RecordsClient::retryLater(std::chrono::seconds wait) {
    if (wait == 0s) {
        // 2, 4, 8 ... seconds, at most five minutes, while the server stays away.
        failures_ = std::min(failures_ + 1, 8);
        // The first failure waits 1 << 1 = 2 seconds, the third 8. From the eighth on it stays at
        // 1 << 8 = 256, under the 300 of kLongestWait, and the bound on failures_ keeps the shift
        // small.
        wait = std::min<std::chrono::seconds>(kLongestWait, std::chrono::seconds(1 << failures_));
    }
    nextAttempt_ = Clock::now() + wait;
}

// Blocks the caller for about `limit` at most and drives pump() itself. What is still queued at
// the end stays on disk.
void RecordsClient::drain(std::chrono::milliseconds limit) {
    if (server_.empty() || !sends_ || stopped_) return;
    const auto end = Clock::now() + limit;
    const std::size_t waiting = runsWaiting();
    if (waiting == 0) return;
    engine::Log::info("records: sending " + runs(waiting) + " before the game ends");
    // Forgets earlier failures and their wait, so that the server gets one fresh try even if it
    // was away a moment ago.
    failures_ = 0;
    nextAttempt_ = Clock::now();
    // The requests are tested too, since an answer may still be outstanding when no file is left
    // to count.
    while (Clock::now() < end && (runsWaiting() > 0 || sendRequest_ || registerRequest_)) {
        pump();
        // With no request open, a later nextAttempt_ means retryLater() was called, and waiting
        // here would only hold up the exit.
        if (!sendRequest_ && !registerRequest_ && nextAttempt_ > Clock::now()) break;  // the server is away
        std::this_thread::sleep_for(5ms);
    }
    if (const std::size_t left = runsWaiting(); left > 0)
        engine::Log::info("records: " + runs(left) + " waiting for the next start");
}

// Returns what is known now and asks in the background, so a caller repeats the call until it gets
// a view. The pointer leads into boards_, which a sent run clears: use it at once and do not keep
// it past the next pump().
const BoardView* RecordsClient::board(int level, int vehicle) {
    if (server_.empty()) return nullptr;
    Board& b = boards_[{level, vehicle}];
    const bool old = Clock::now() - b.heard > std::chrono::duration<float>(boardMaxAgeSeconds);
    // An outdated view is still returned while the new answer is on its way, so the display does
    // not go blank.
    if (!b.request && (!b.view || old)) refreshBoard(level, vehicle);
    return b.view ? &*b.view : nullptr;
}

void RecordsClient::refreshBoard(int level, int vehicle) {
    if (server_.empty()) return;
    Board& b = boards_[{level, vehicle}];
    // One request per board at a time; a second call while one is open changes nothing.
    if (b.request) return;
    // Level 3 with vehicle 2 asks for "/v1/boards/3?vehicle=2&limit=1". One entry is enough
    // because boardAnswered() reads only the top one.
    std::string path = "/v1/boards/" + std::to_string(level) + "?vehicle=" + std::to_string(vehicle) + "&limit=1";
    if (identity_) path += "&player=" + identity_->id;
    b.request = engine::Engine::current().http().get(url(path), apiCall());
}

void RecordsClient::boardAnswered(std::pair<int, int> key, Board& board) {
    const engine::HttpResult r = board.request->result();
    board.request.reset();
    // Noted for a failed answer too, so a board that has a view keeps it and is not asked again
    // until boardMaxAgeSeconds have passed.
    board.heard = Clock::now();
    if (r.status != engine::HttpStatus::Success) {
        engine::Log::info("records: the board of level " + std::to_string(key.first) + " cannot be had (" +
                          engine::escapeForLog(refusal(r)) + ")");
        return;
    }
    const json body = json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
        engine::Log::warning("records: the board of level " + std::to_string(key.first) + " is not a board");
        return;
    }
    // Built fresh and assigned whole at the end, so a field missing from this answer does not keep
    // its value from an older one.
    BoardView view;
    view.players = intField(body, "players").value_or(0);
    if (!body["entries"].empty()) {
        const json& top = body["entries"][0];
        view.recordMs = intField(top, "timeMs");
        if (top.contains("player") && top["player"].is_string()) view.recordHolder = top["player"].get<std::string>();
        view.recordRun = intField(top, "run").value_or(0);
        // Without an identity this is false, and the record is then treated as another player's.
        view.recordIsYours = identity_ && top.contains("playerId") && top["playerId"] == identity_->id;
    }
    if (body.contains("you") && body["you"].is_object()) {
        view.rank = intField(body["you"], "rank");
        view.yourMs = intField(body["you"], "timeMs");
    }
    board.view = view;
    ++boardsHeard_;
    maybeFetchGhost(key.first, key.second, view);
}

// Decides whether the record run of a board is worth downloading, and only queues it; pumpGhost()
// does the work. Without sends_ there is no folder to keep a ghost in.
void RecordsClient::maybeFetchGhost(int level, int vehicle, const BoardView& view) {
    if (!sends_) return;
    if (view.recordIsYours) {
        // The player's own best is the record now: the ghost follows it, not an older record.
        std::error_code ec;
        // Only the replay is removed. Its run number file may stay, which is why the test further
        // down also wants the replay to exist.
        std::filesystem::remove(best::recordReplayFile(dataDir_, level, vehicle), ec);
        return;
    }
    if (view.recordRun <= 0) return;
    if (engine::PlayerPrefs::getInt(GhostVehicle::kGhostOfKey, 0) != 1) return;
    // A new entry starts at 0 and recordRun is above 0 here, so the first look passes. The number
    // is noted before any result, so a run that fails is not fetched again by this client.
    long long& tried = ghostsTried_[{level, vehicle}];
    if (tried == view.recordRun) return;
    tried = view.recordRun;
    // Proven at an earlier start: kept, with the number of the run it is.
    const auto kept = best::recordReplayFile(dataDir_, level, vehicle);
    std::error_code ec;
    const engine::FileRead run = engine::readFileBounded(runNumberFile(kept), 32, "record run number");
    // The number is compared as bare text, just as ghostVerified() writes it; a missing, longer or
    // different file means the run is fetched again.
    if (run && run.bytes == std::to_string(view.recordRun) && std::filesystem::exists(kept, ec)) return;
    ghostsWanted_.push_back({level, vehicle, view.recordRun, nullptr, {}, -1, {}});
}

void RecordsClient::pumpGhost() {
    if (!ghost_ && !ghostsWanted_.empty()) {
        // One at a time: each is a download and then a verifier process.
        ghost_ = std::move(ghostsWanted_.front());
        ghostsWanted_.pop_front();
        ghost_->download = engine::Engine::current().http().get(
            url("/v1/runs/" + std::to_string(ghost_->run) + "/replay"), apiCall(kReplayCap));
    }
    if (!ghost_) return;
    if (ghost_->download && ghost_->download->isDone()) ghostDownloaded();
    // ghostDownloaded() may have dropped the job, so ghost_ is tested again before its verifier is
    // looked at.
    if (!ghost_ || ghost_->verifier <= 0) return;
    int status = 0;
    // With WNOHANG this returns at once: 0 while the child runs, its id once it has ended, and a
    // negative value on an error.
    const pid_t done = ::waitpid(ghost_->verifier, &status, WNOHANG);
    if (done == ghost_->verifier) {
        ghostVerified(status);
    } else if (done < 0 || Clock::now() - ghost_->started > kVerifyLimit) {
        ::kill(ghost_->verifier, SIGKILL);
        ::waitpid(ghost_->verifier, nullptr, 0);
        engine::Log::warning("records: the record run " + std::to_string(ghost_->run) +
                             " was not proven in time; no ghost of it");
        std::error_code ec;
        std::filesystem::remove(ghost_->file, ec);
        ghost_.reset();
    }
}

void RecordsClient::ghostDownloaded() {
    const engine::HttpResult r = ghost_->download->result();
    ghost_->download.reset();
    const std::string what =
        "the record run " + std::to_string(ghost_->run) + " of level " + std::to_string(ghost_->level);
    std::string error;
    // Decoding doubles as the first check of the bytes. `error` is filled only by the decoder, so
    // the message below picks refusal() when the download itself failed.
    const auto replay = r.status == engine::HttpStatus::Success
                            ? decodeReplay(reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size(), error)
                            : std::nullopt;
    if (!replay) {
        engine::Log::warning("records: " + what + " cannot be had (" +
                             engine::escapeForLog(r.status == engine::HttpStatus::Success ? error : refusal(r)) + ")");
        ghost_.reset();
        return;
    }
    // The file name is built from the level and vehicle asked for, so a run of another pair would
    // be kept under the wrong name.
    if (replay->level != ghost_->level || replay->vehicle != ghost_->vehicle) {
        engine::Log::warning("records: " + what + " is a run of level " + std::to_string(replay->level) +
                             " with vehicle " + std::to_string(replay->vehicle) + "; no ghost of it");
        ghost_.reset();
        return;
    }
    // Proven here as any replay is, by the game's own verifier in a process of its own, before it is kept.
    const auto final = best::recordReplayFile(dataDir_, ghost_->level, ghost_->vehicle);
    // A name of its own in the final folder: an unproven run is not found under the ghost's name,
    // and the later rename stays within one folder.
    ghost_->file = final.parent_path() / (".proving-" + final.filename().string());
    // The downloaded bytes are written as they came, not encoded again, so the file that is proven
    // is the file that is kept.
    if (!engine::writeFileAtomically(ghost_->file, r.body, &error)) {
        engine::Log::error("records: " + what + " cannot be kept: " + error);
        ghost_.reset();
        return;
    }
    ghost_->verifier = startVerifier(ghost_->file, error);
    ghost_->started = Clock::now();
    if (ghost_->verifier <= 0) {
        engine::Log::error("records: " + what + " cannot be proven: " + error);
        ghost_.reset();
    }
}

void RecordsClient::ghostVerified(int status) {
    // Copied before the reset, because the rest still needs the paths and numbers while ghost_ is
    // already free for the next job.
    const GhostJob job = *ghost_;
    ghost_.reset();
    const auto final = best::recordReplayFile(dataDir_, job.level, job.vehicle);
    std::error_code ec;
    // Only a normal exit with 0 counts as proof. A child ended by a signal is logged as 128 plus
    // its number, so signal 9 shows as 137.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        engine::Log::warning("records: the record run " + std::to_string(job.run) + " of level " +
                             std::to_string(job.level) + " does not prove on this game (verifier exit " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                             "); no ghost of it");
        std::filesystem::remove(job.file, ec);
        return;
    }
    // Takes the place of an older record ghost in one step, so a reader finds either the old file
    // or the new one.
    std::filesystem::rename(job.file, final, ec);
    if (ec) {
        engine::Log::error("records: the proven record run cannot be kept as " + final.string() + ": " + ec.message());
        return;
    }
    std::string error;
    // Written after the rename: the other way round, a stop in between would leave the new number
    // beside the old replay, and maybeFetchGhost() would take that for the proven run.
    if (!engine::writeFileAtomically(runNumberFile(final), std::to_string(job.run), &error))
        engine::Log::warning("records: " + error + " (the record run is proven again at the next start)");
    engine::Log::info("records: the record run " + std::to_string(job.run) + " of level " + std::to_string(job.level) +
                      " with vehicle " + std::to_string(job.vehicle) + " is proven here; its ghost is kept in " +
                      final.string());
}

}  // namespace game
