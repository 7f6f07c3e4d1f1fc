/*
 * Runs the queue of uploaded courses on one background thread and judges each in a child process.
 * The thread claims a job, has its file written to scratch, spawns this program again on it, and
 * turns the exit code and the one line read from a pipe into a Verdict. That verdict is stored
 * with finish, or the job is released for another try. start launches the thread, wake cuts its
 * idle sleep short, and stop, also called by the destructor, joins it; mutex_ guards the stop flag
 * and the wake count they share.
 */
#include "app/records/CourseVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/game/GameTypes.h"
#include "app/headless/CourseRun.h"
#include "app/headless/Options.h"
#include "engine/base/Log.h"

extern char** environ;

namespace records {
namespace {

// Agreed between the two sides: the parent places the pipe here and the child writes its answer
// here. Standard output goes to /dev/null, so what is printed there cannot mix with the answer.
constexpr int kAnswerFd = 3;
constexpr size_t kMaxVerdict = 2000;

}  // namespace

// Runs in the spawned child. It asks to be killed when its parent dies and closes the descriptors
// above the answer pipe before any game code runs.
int runCourseVerifierChild(const std::filesystem::path& file, const std::filesystem::path& contentDir) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the death signal was set up, in which case the signal would
    // never come; being adopted by process 1 shows that.
    if (::getppid() == 1) return 2;
    ::close_range(kAnswerFd + 1, ~0u, 0);
    game::registerGameTypes();
    engine::Log::setConsole(false);
    // Captured entries are the source of the message below, so this must come before the
    // verification.
    engine::Log::setCapture(true);
    app::RunOptions options;
    options.headless = true;
    options.course = file;
    options.verifyCourse = true;
    options.contentDir = contentDir;
    const int code = app::verifyCourse(options);
    std::string message;
    for (const engine::LogEntry& e : engine::Log::captured()) {
        // A success keeps only the lines that start with "course " and contain " verified"; a
        // failure keeps every error, joined with "; ".
        const bool wanted = code == 0 ? e.text.rfind("course ", 0) == 0 && e.text.find(" verified") != std::string::npos
                                      : e.level == engine::LogLevel::Error;
        if (!wanted) continue;
        if (!message.empty()) message += "; ";
        message += e.text;
    }
    // The message must not stay empty, since the parent takes an empty answer as no verdict
    // whatever the exit code.
    if (message.empty()) message = code == 0 ? "course verified" : "the author's replay does not prove the course";
    const std::string line = engine::escapeForLog(message, kMaxVerdict) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(kAnswerFd, line.data(), line.size());
    // Codes other than 0 and 1 are folded into 2, so the parent has three outcomes to tell apart.
    return code == 0 ? 0 : code == 1 ? 1 : 2;
}

Verdict verifyCourseFile(const std::filesystem::path& program, const std::filesystem::path& contentDir,
                         const std::filesystem::path& file, std::chrono::milliseconds timeout) {
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copy made by dup2 does not
    // carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return {Verdict::Kind::NoVerdict, std::string("pipe: ") + std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], kAnswerFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string prog = program.string(), content = contentDir.string(), path = file.string();
    // posix_spawn wants non-const pointers. They point into the three named strings above, which
    // must live until the spawn.
    std::vector<char*> argv{const_cast<char*>(prog.c_str()),    const_cast<char*>("--verify-course-child"),
                            const_cast<char*>(path.c_str()),    const_cast<char*>("--content"),
                            const_cast<char*>(content.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's own write end is closed next; while it stayed open, read would never report the
    // end of the answer.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        // posix_spawn returns its error number, so rc is used here rather than errno.
        return {Verdict::Kind::NoVerdict, "cannot start " + prog + ": " + std::strerror(rc)};
    }
    std::string answer;
    bool timedOut = false;
    // One fixed deadline for the whole exchange: each poll waits only for what is left, so a child
    // that keeps writing cannot extend its time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // Reading goes on past the cap, with the rest thrown away, so the child does not block on
        // a full pipe. The size is tested before appending, so the answer can exceed the cap by up
        // to one buffer.
        if (answer.size() < kMaxVerdict * 2) answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    // Reaps the child in every case, killed or not, so that no zombie remains.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (const auto nl = answer.find('\n'); nl != std::string::npos) answer.resize(nl);
    // Tested before the signal case, because a child killed above for its timeout would otherwise
    // be reported as killed by a signal.
    if (timedOut)
        return {Verdict::Kind::NoVerdict,
                "the verification took longer than " + std::to_string(timeout.count()) + " ms"};
    if (WIFSIGNALED(status))
        return {Verdict::Kind::NoVerdict,
                "the verifier process was killed by signal " + std::to_string(WTERMSIG(status))};
    const int code = WEXITSTATUS(status);
    // An exit code counts only together with a message. A child that exits 0 or 2 in silence, or
    // with another code such as 127, falls through to NoVerdict and can be tried again.
    if (code == 0 && !answer.empty()) return {Verdict::Kind::Proven, answer};
    if ((code == 1 || code == 2) && !answer.empty()) return {Verdict::Kind::Refused, answer};
    return {Verdict::Kind::NoVerdict, "the verifier process ended with status " + std::to_string(code)};
}

CourseVerifier::CourseVerifier(Database& db, WorkerOptions options) : store_(db), options_(std::move(options)) {}

CourseVerifier::~CourseVerifier() { stop(); }

void CourseVerifier::start() {
    std::error_code ec;
    std::filesystem::create_directories(options_.scratchDir, ec);
    thread_ = std::thread([this] { work(); });
}

// The flag is set under the lock so the worker cannot miss it between testing its condition and
// going to sleep. The join waits for a verification in progress. Calling it again, or without
// start, does no harm.
void CourseVerifier::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CourseVerifier::wake() {
    {
        std::lock_guard lock(mutex_);
        // Counted rather than flagged, so a wake that arrives while a course is being verified is
        // kept. Two such wakes make the next two sleeps return at once.
        ++wakes_;
    }
    wakeUp_.notify_one();
}

// Returns false when the worker should end. Each call uses up at most one wake.
bool CourseVerifier::sleepFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    wakeUp_.wait_for(lock, d, [this] { return stopping_ || wakes_ > 0; });
    if (wakes_ > 0) --wakes_;
    return !stopping_;
}

void CourseVerifier::work() {
    const std::string name = options_.name + "/courses";
    // The process id keeps processes that share a scratch directory from writing the same file.
    const auto file = options_.scratchDir / ("course-" + std::to_string(::getpid()) + ".course");
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        try {
            // The thread sleeps only when nothing is claimable; after a finished job it claims the
            // next one straight away.
            auto job = store_.claim(name, options_.lease.count());
            if (!job) {
                if (!sleepFor(options_.idlePoll)) break;
                continue;
            }
            Verdict verdict =
                verifyJobFile(file, job->file, "course " + std::to_string(job->courseId), [&](const auto& f) {
                    return verifyCourseFile(options_.program, options_.contentDir, f, options_.timeout);
                });
            // attempts includes this claim. With maxAttempts at 3, the first two tries without a
            // verdict go back to the queue and the third is stored as refused.
            if (verdict.kind == Verdict::Kind::NoVerdict && job->attempts < options_.maxAttempts) {
                std::fprintf(stderr,
                             "stunts-records: %s: course %lld gave no verdict (%s); it goes back to the queue\n",
                             name.c_str(), static_cast<long long>(job->courseId), verdict.message.c_str());
                store_.release(*job);
                continue;
            }
            if (verdict.kind == Verdict::Kind::NoVerdict)
                verdict.message = "no verdict after " + std::to_string(job->attempts) + " tries: " + verdict.message;
            const bool proven = verdict.kind == Verdict::Kind::Proven;
            const bool entered = store_.finish(*job, name, proven, verdict.message);
            if (!options_.echo) continue;
            std::printf("stunts-records: %s: course %lld %s\n", name.c_str(), static_cast<long long>(job->courseId),
                        !entered ? "was claimed again by another worker; verdict dropped"
                        : proven ? "proven and listed"
                                 : ("refused: " + verdict.message).c_str());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            // A job claimed before the exception is not released here; it becomes claimable again
            // when its lease runs out. The longer pause avoids hammering a failing database.
            std::fprintf(stderr, "stunts-records: %s: %s\n", name.c_str(), e.what());
            if (!sleepFor(options_.idlePoll * 4)) break;
        }
    }
}

}  // namespace records
