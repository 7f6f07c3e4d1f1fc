#pragma once
// The verifier of shared courses: a thread that claims an uploaded course, writes it to a scratch file and
// proves its author's replay on it with the game's own `--verify-course` path, in a fresh child process of
// this program for each course (courses are few; a fresh process leaves nothing of one course to the
// next, and a course that crashes or hangs the simulation takes down only its child, killed after the
// timeout). Only a proven course is listed.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/records/CourseStore.h"
#include "app/records/Verifier.h"

namespace records {

// `stunts-records --verify-course-child FILE`: the game's course verification of one file; exits 0 proven,
// 1 not proven, 2 a file that cannot be used, with the game's reason as one line on descriptor 3.
int runCourseVerifierChild(const std::filesystem::path& file, const std::filesystem::path& contentDir);

// Proves one course file in a child process.
Verdict verifyCourseFile(const std::filesystem::path& program, const std::filesystem::path& contentDir,
                         const std::filesystem::path& file, std::chrono::milliseconds timeout);

class CourseVerifier {
public:
    CourseVerifier(Database& db, WorkerOptions options);
    ~CourseVerifier();
    void start();
    void stop();
    void wake();

private:
    void work();
    bool sleepFor(std::chrono::milliseconds d);

    CourseStore store_;
    WorkerOptions options_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stopping_ = false;
    int wakes_ = 0;
};

}  // namespace records
