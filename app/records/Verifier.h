#pragma once
// Verifier workers. A run is proven by the game's own verification (the one `stunts --verify-replay` runs),
// in a child process of this program that links the game: the game's statics are one per process, so each
// worker thread keeps a child of its own; the child keeps the parsed content between runs, so a run costs
// its simulation and not a program start; a replay that crashes or hangs the simulation takes down only the
// child, which is killed after a timeout and started again.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/records/RecordsStore.h"

namespace records {

struct Verdict {
    enum class Kind { Proven, Refused, NoVerdict } kind = Kind::NoVerdict;
    std::string message;
};

// One child process, verifying one replay file at a time.
class VerifierProcess {
public:
    VerifierProcess(std::filesystem::path program, std::filesystem::path contentDir);
    ~VerifierProcess();
    VerifierProcess(const VerifierProcess&) = delete;
    VerifierProcess& operator=(const VerifierProcess&) = delete;

    Verdict verify(const std::filesystem::path& replay, std::chrono::milliseconds timeout);
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

private:
    bool start(std::string& error);
    void stop() noexcept;

    std::filesystem::path program_, contentDir_;
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string pending_;
};

// One job's proof: its bytes written to the scratch `file`, proven by `verify`, the file removed again, and
// the job named in the verdict where the child named the scratch file.
Verdict verifyJobFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                      const std::string& jobName, const std::function<Verdict(const std::filesystem::path&)>& verify);

// The child's side: reads replay paths, one a line, on standard input and answers each on descriptor 3 with
// "0 message" (proven), "1 message" (differs) or "2 message" (cannot be used), one a line.
int runVerifierChild(const std::filesystem::path& contentDir);

struct WorkerOptions {
    int threads = 1;
    std::string name;                  // this worker's name in the runs it verifies
    std::filesystem::path program;     // this program (started again as the child)
    std::filesystem::path contentDir;  // the content runs are proven on
    std::filesystem::path scratchDir;  // where a job's replay is written for the child
    std::chrono::milliseconds lease{120000};
    std::chrono::milliseconds timeout{100000};  // shorter than the lease: a live worker answers in time
    std::chrono::milliseconds idlePoll{250};
    int maxAttempts = 3;  // claims that gave no verdict before the run is refused
    bool echo = true;     // a line on standard output for each verdict
};

// Threads that claim jobs, verify them and write the verdicts, until stopped.
class VerifierPool {
public:
    VerifierPool(Database& db, WorkerOptions options);
    ~VerifierPool();
    void start();
    void stop();
    // A job was queued: an idle thread looks at once instead of at its next poll.
    void wake();
    [[nodiscard]] std::int64_t verified() const noexcept { return verified_.load(); }

private:
    void work(int index);
    bool sleepFor(std::chrono::milliseconds d);

    RecordsStore store_;
    WorkerOptions options_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stopping_ = false;
    int wakes_ = 0;
    std::atomic<std::int64_t> verified_{0};
};

}  // namespace records
