#pragma once
// A stunts-records of a test's own, on SQLite in a folder of that test, stopped with it.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace desktop_test {

class LocalRecords {
public:
    // Starts the server and waits for the port it reports; port() is 0 when it did not start.
    explicit LocalRecords(const std::string& dir);
    ~LocalRecords();
    LocalRecords(const LocalRecords&) = delete;
    LocalRecords& operator=(const LocalRecords&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Waits until the board of the level with vehicle 0 holds `entries` proven runs.
    [[nodiscard]] bool waitForBoard(int level, std::size_t entries) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace desktop_test
