/*
 * Proves queued runs by handing them to a verifier program that runs as a child process. Each
 * worker thread claims a job from the store, writes its replay to a scratch file, sends the path
 * to its own child as one line and reads one line back. The verdict then goes to the store, or the
 * job is released for another try. A child stays up between jobs and is replaced after it fails to
 * give a verdict. Under one mutex the threads share the stop flag and the count of wake-ups.
 */
#include "app/records/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

extern char** environ;

namespace records {
namespace {

// Answers come on a descriptor of their own, so that whatever the child prints to standard output
// cannot be taken for a verdict.
constexpr int kAnswerFd = 3;

void closeFd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

VerifierProcess::VerifierProcess(std::filesystem::path program, std::filesystem::path contentDir)
    : program_(std::move(program)), contentDir_(std::move(contentDir)) {}

VerifierProcess::~VerifierProcess() { stop(); }

// Expects no child to be running. The pipes are close-on-exec so that children started by other
// workers do not inherit them; a stray copy of a write end would hide the end of file. The copies
// made by dup2 lose that flag, which is how descriptors 0 and 3 stay open in this child.
bool VerifierProcess::start(std::string& error) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], kAnswerFd);
    const std::string program = program_.string(), content = contentDir_.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--verifier-child"),
                            const_cast<char*>("--content"), const_cast<char*>(content.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent now drops the child's ends. If it kept out[1], verify() would never read an end
    // of file after the child died.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns its error code instead of setting errno.
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        ::close(in[1]);
        ::close(out[0]);
        pid_ = -1;
        return false;
    }
    toChild_ = in[1];
    fromChild_ = out[0];
    // Half an answer from an earlier child must not be joined to this one's.
    pending_.clear();
    return true;
}

// Kills without asking and then reaps, so no zombie is left. Calling it again does nothing, and
// the next verify() starts a new child.
void VerifierProcess::stop() noexcept {
    closeFd(toChild_);
    closeFd(fromChild_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

Verdict verifyJobFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                      const std::string& jobName, const std::function<Verdict(const std::filesystem::path&)>& verify) {
    {
        // The inner scope closes the file, and so flushes it, before the verifier opens it by
        // name.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Verdict verdict = verify(file);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    const std::string path = file.string();
    // Keeps the scratch path out of the stored verdict: the message names the job, such as "run
    // 7", instead.
    for (auto at = verdict.message.find(path); at != std::string::npos; at = verdict.message.find(path, at))
        verdict.message.replace(at, path.size(), jobName);
    return verdict;
}

Verdict VerifierProcess::verify(const std::filesystem::path& replay, std::chrono::milliseconds timeout) {
    std::string error;
    if (pid_ < 0 && !start(error)) return {Verdict::Kind::NoVerdict, error};
    const std::string line = replay.string() + "\n";
    // A child that died since the last job shows as a broken pipe here, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);
    if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        stop();
        return {Verdict::Kind::NoVerdict, "the verifier process could not be given the replay"};
    }
    // Fixed once, so that interrupted polls and answers arriving in pieces do not extend the time
    // allowed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            const std::string answer = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            // Drops the digit and the space: "1 too slow" leaves "too slow", and "0 " leaves an
            // empty message.
            const std::string message = answer.size() > 2 ? answer.substr(2) : "";
            if (answer.rfind("0 ", 0) == 0) return {Verdict::Kind::Proven, message};
            if (answer.rfind("1 ", 0) == 0 || answer.rfind("2 ", 0) == 0) return {Verdict::Kind::Refused, message};
            stop();
            return {Verdict::Kind::NoVerdict, "the verifier process answered \"" + answer + "\""};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The child is killed, not just given up on: its late answer would otherwise be read as
        // the verdict on the next job.
        if (left.count() <= 0) {
            stop();
            return {Verdict::Kind::NoVerdict,
                    "the verification took longer than " + std::to_string(timeout.count()) + " ms"};
        }
        pollfd p{fromChild_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
        // Not stop() here: the child is reaped without a kill, so that the message can tell how it
        // ended by itself.
        if (n <= 0) {
            int status = 0;
            const pid_t pid = pid_;
            closeFd(toChild_);
            closeFd(fromChild_);
            ::waitpid(pid, &status, 0);
            pid_ = -1;
            const std::string how = WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status))
                                                        : "ended with status " + std::to_string(WEXITSTATUS(status));
            return {Verdict::Kind::NoVerdict, "the verifier process " + how};
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

VerifierPool::VerifierPool(Database& db, WorkerOptions options) : store_(db), options_(std::move(options)) {}

VerifierPool::~VerifierPool() { stop(); }

void VerifierPool::start() {
    std::error_code ec;
    std::filesystem::create_directories(options_.scratchDir, ec);
    for (int i = 0; i < options_.threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

// Workers look at the flag between jobs and when they sleep, so this waits for verifications in
// hand. A second call finds no threads and returns.
void VerifierPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

// Wake-ups are counted, so one that comes while all workers are busy is not lost: the next
// sleepFor() uses it up and returns at once.
void VerifierPool::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    wakeUp_.notify_one();
}

bool VerifierPool::sleepFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    wakeUp_.wait_for(lock, d, [this] { return stopping_ || wakes_ > 0; });
    if (wakes_ > 0) --wakes_;
    return !stopping_;
}

void VerifierPool::work(int index) {
    const std::string name = options_.name + "/" + std::to_string(index);
    VerifierProcess verifier(options_.program, options_.contentDir);
    // Process id and index keep workers that share a scratch directory on one machine from
    // overwriting each other's replay.
    const auto file =
        options_.scratchDir / ("job-" + std::to_string(::getpid()) + "-" + std::to_string(index) + ".replay");
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        try {
            // The lease should outlast options_.timeout; otherwise another worker can claim the
            // run while it is still being verified here, and this verdict is dropped.
            auto job = store_.claim(name, options_.lease.count());
            if (!job) {
                if (!sleepFor(options_.idlePoll)) break;
                continue;
            }
            Verdict verdict =
                verifyJobFile(file, job->replay, "run " + std::to_string(job->runId),
                              [&](const std::filesystem::path& f) { return verifier.verify(f, options_.timeout); });
            // attempts counts this claim too. With maxAttempts 3, the first and second tries go
            // back to the queue and the third falls through, to be recorded as not proven.
            if (verdict.kind == Verdict::Kind::NoVerdict && job->attempts < options_.maxAttempts) {
                std::fprintf(stderr, "stunts-records: %s: run %lld gave no verdict (%s); it goes back to the queue\n",
                             name.c_str(), static_cast<long long>(job->runId), verdict.message.c_str());
                store_.release(*job);
                continue;
            }
            const bool proven = verdict.kind == Verdict::Kind::Proven;
            bool entered = false;
            if (verdict.kind == Verdict::Kind::NoVerdict)
                verdict.message = "no verdict after " + std::to_string(job->attempts) + " tries: " + verdict.message;
            try {
                entered = store_.finish(*job, name, proven, verdict.message);
            } catch (const std::exception&) {
                // Back to the queue now rather than when the lease runs out.
                try {
                    store_.release(*job);
                } catch (const std::exception&) {
                }
                // Passed on to the outer handler, which logs it and pauses. If the release failed
                // as well, the job comes back when its lease runs out.
                throw;
            }
            // Counts verdicts that were written, refusals included.
            if (entered) ++verified_;
            if (!options_.echo) continue;
            if (entered) {
                // The temporary string behind c_str() lives until the whole printf call is done.
                std::printf("stunts-records: %s: run %lld %s\n", name.c_str(), static_cast<long long>(job->runId),
                            proven ? "proven" : ("refused: " + verdict.message).c_str());
            } else {
                std::printf("stunts-records: %s: run %lld was claimed again by another worker; verdict dropped\n",
                            name.c_str(), static_cast<long long>(job->runId));
            }
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "stunts-records: %s: %s\n", name.c_str(), e.what());
            // Waits four idle polls, so that a failing database is not hammered; a wake-up or
            // stop() cuts the pause short.
            if (!sleepFor(options_.idlePoll * 4)) break;
        }
    }
}

}  // namespace records
