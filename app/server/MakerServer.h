#pragma once
// The maker's server for a local install and for tests: serves the files under content/server/ on
// loopback (the ad configuration, the house-ad document and pictures, the promotion descriptor and icons,
// the links and names documents and pictures), with variants that replace some of them and fault
// switches per path so that tests can use it as a hostile peer.
//
// A variant NAME serves content/server/variants/NAME/PATH instead of PATH where that file exists.
// Control requests under /control/ switch variants and faults at run time (see docs/server.md); they need
// the server's token and a loopback Host, change state only on GET, and are neither logged nor counted.
// Everything else a client sends is logged (escaped, cut) and counted, in bounded memory.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/server/HttpServer.h"

namespace app::server {

enum class FaultKind {
    None,
    Delay,           // answers normally after `ms`
    Stall,           // answers nothing for `ms` (default a minute), then drops the connection
    Trickle,         // one byte of the body every `ms`
    WrongLength,     // announces more bytes than it sends, then closes
    Oversized,       // the real body padded to `bytes` (default 2 MiB), sent without a length
    ErrorStatus,     // `status` (default 500) with a short text
    Truncated,       // the first 60% of the body, with a matching length
    Malformed,       // a broken document of the same kind (JSON or PNG)
    Drop,            // the status line and headers, then the connection closes
    RedirectLoop,    // 302 back to itself
    RedirectScheme,  // 302 to a file:// address
    Html,            // 200 with an HTML page
};

struct Fault {
    FaultKind kind = FaultKind::None;
    int ms = 0;        // 0: the kind's default
    int status = 500;  // ErrorStatus
    size_t bytes = 0;  // Oversized; 0: 2 MiB
};

// What a control request may set: anything else is refused.
inline constexpr int kMaxFaultMs = 600'000;
inline constexpr size_t kMaxOversizeBytes = size_t{1} << 30;  // streamed, never held

// "delay", "stall", ... as in the list above ("none" too); nullopt for an unknown name.
[[nodiscard]] std::optional<FaultKind> faultKindNamed(std::string_view name);
[[nodiscard]] const char* faultKindName(FaultKind kind);
// Every kind but None, in declaration order.
[[nodiscard]] const std::vector<FaultKind>& allFaultKinds();

class MakerServer {
public:
    explicit MakerServer(std::filesystem::path root, HttpLimits limits = {});
    ~MakerServer();
    MakerServer(const MakerServer&) = delete;
    MakerServer& operator=(const MakerServer&) = delete;

    // Binds 127.0.0.1:port (0: one the system picks) and serves on a thread of its own. False when the
    // port cannot be had.
    bool start(int port = 0);
    // Ends the stalls and trickles at once, then stops.
    void stop();
    [[nodiscard]] int port() const noexcept { return http_.port(); }
    [[nodiscard]] std::string url(std::string_view path = "") const;
    // Every /control/ request carries it as `token=`; made anew for each server, never guessable.
    [[nodiscard]] const std::string& controlToken() const noexcept { return token_; }

    // An empty name serves the base files. False for a name without a folder under variants/.
    bool setVariant(const std::string& name);
    [[nodiscard]] std::string variant() const;
    // `path` is the address's path without its query ("/promo/descriptor.json"); "*" applies to every path
    // that has no fault of its own.
    void setFault(const std::string& path, Fault fault);
    void clearFaults();

    // Requests per path (without the query, escaped as in the log), served or not; control requests are
    // not counted. At most kMaxCountedPaths paths, the rest under kOtherPaths.
    static constexpr std::size_t kMaxCountedPaths = 1024;
    static constexpr const char* kOtherPaths = "(other paths)";
    [[nodiscard]] int count(const std::string& path) const;
    [[nodiscard]] std::map<std::string, int> counts() const;
    [[nodiscard]] long long totalRequests() const;
    // "GET /ads/config.json?time=1766612345 200", one a request, in arrival order: the last kLogLines.
    static constexpr std::size_t kLogLines = 1000;
    [[nodiscard]] std::vector<std::string> requestLog() const;
    // Forgets counts and the log (faults and the variant stay).
    void resetCounts();
    // Echo each request line to stdout (the program does; tests do not).
    void setEcho(bool on) { echo_ = on; }

private:
    HttpReply handle(const HttpRequest& req);
    HttpReply serve(const HttpRequest& req);
    HttpReply control(const HttpRequest& req);
    // The bytes served for `path` (the variant's file first), or nothing.
    [[nodiscard]] std::optional<std::string> fileFor(const std::string& path) const;
    [[nodiscard]] Fault faultFor(const std::string& path) const;
    void record(const std::string& method, const std::string& target, const std::string& path, int status,
                FaultKind fault);

    std::filesystem::path root_;
    int rootFd_ = -1;  // every file is opened beneath it, and nothing outside it
    std::string token_;
    HttpServer http_;
    bool echo_ = false;

    mutable std::mutex mutex_;
    std::string variant_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> counts_;
    long long total_ = 0;
    std::deque<std::string> log_;
};

}  // namespace app::server
