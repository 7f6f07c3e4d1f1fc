/*
 * Serves the files under one root folder over HTTP on loopback and, on demand, spoils the replies:
 * late, cut short, padded, mislabelled, redirected or never sent. HttpServer calls handle() on its
 * loop thread, which sends "/control/" paths to control() and the rest to serve(). serve() picks
 * the fault and the file, then only describes the outcome in an HttpReply; the loop does the
 * waiting and the pacing. The variant, the faults, the counts and the log are shared with callers
 * on other threads, so they are touched under mutex_. The port in url() is known only once start()
 * has bound it.
 */
#include "app/server/MakerServer.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>
#include <type_traits>

#include "engine/base/Log.h"

namespace app::server {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr size_t kDefaultOversize = 2u << 20;  // over every per-download cap, under the client's default
constexpr int kDefaultDelayMs = 3000;
constexpr int kDefaultStallMs = 60000;
constexpr int kDefaultTrickleMs = 1500;  // slower than the client's 1 byte a second floor

struct KindName {
    FaultKind kind;
    const char* name;
};
// The one table for names in both directions. A kind left out here could not be asked for by name,
// would be logged as "?" and would be absent from allFaultKinds(), which keeps this order.
constexpr KindName kKinds[] = {
    {FaultKind::None, "none"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Stall, "stall"},
    {FaultKind::Trickle, "trickle"},
    {FaultKind::WrongLength, "wrong-length"},
    {FaultKind::Oversized, "oversized"},
    {FaultKind::ErrorStatus, "error"},
    {FaultKind::Truncated, "truncated"},
    {FaultKind::Malformed, "malformed"},
    {FaultKind::Drop, "drop"},
    {FaultKind::RedirectLoop, "redirect-loop"},
    {FaultKind::RedirectScheme, "redirect-scheme"},
    {FaultKind::Html, "html"},
};

// A matching record that is not JSON, inside an outer object that is never closed.
constexpr const char* kMalformedJson =
    "{\"AppsList-Android\": [{\"BundleId\": \"com.stunts.game\", \"ShowAdsFlag\": tru, \"Version\": 99,";
// A key-and-value document whose value never closes.
constexpr const char* kMalformedXml = "<plist version=\"1.0\"><dict><key>CanRate</key><string>YES</dict>";
constexpr const char* kHtml =
    "<!DOCTYPE html>\n<html><head><title>Welcome</title></head>\n"
    "<body><h1>It works</h1><p>This page is served while the site is being set up.</p></body></html>\n";

constexpr const char* kServerToken = "{server}";

bool isPng(const fs::path& p) { return p.extension() == ".png"; }

// Goes by the extension alone and is case-sensitive: "a.PNG" goes out as text/plain.
const char* contentType(const fs::path& p) {
    if (isPng(p)) return "image/png";
    if (p.extension() == ".json") return "application/json";
    if (p.extension() == ".xml") return "application/xml";
    return "text/plain";
}

// Paths are plain names: letters, digits, '.', '_', '-', '/'; no "..", no empty segment.
bool isPlainPath(const std::string& path) {
    // The size test refuses "" and a bare "/"; serve() lets "/" through by itself and it ends as a
    // 404. ".." is refused anywhere, so "/a..b" fails too.
    if (path.size() < 2 || path.front() != '/' || path.find("..") != std::string::npos ||
        path.find("//") != std::string::npos) {
        return false;
    }
    // The lambda takes unsigned char because std::isalnum is undefined for negative values, which
    // a plain char above 0x7f may have.
    return std::all_of(path.begin(), path.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/'; });
}

// Stricter than a path: with no '.' and no '/', a variant name is one folder directly under
// "variants/" and cannot climb out of it.
bool isPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

constexpr size_t kMaxFileBytes = 16u << 20;  // the served files are small; a larger one is not read

// Opens `relative` under the root folder `rootFd`, every link followed but none out of it: the kernel
// refuses a ".." or a link (absolute, or relative past the root) that would leave it (RESOLVE_BENEATH), so
// the check and the read are of one and the same file. -1 when refused or missing.
int openBeneath(int rootFd, const std::string& relative) {
    // Zeroed first, because openat2 rejects a mode that is not zero when no file is being created.
    open_how how{};
    // Non-blocking: a FIFO under the root never holds the loop (and is no regular file anyway).
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    // Magic links, such as those under /proc, jump straight to an object instead of being resolved
    // by name, so they are refused as well.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

// The whole of a regular file of at most kMaxFileBytes; takes the descriptor.
std::optional<std::string> readRegular(int fd) {
    // Takes -1 so that the result of openBeneath() can be passed straight in; refused and missing
    // files look the same to the caller.
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    // The type and the size are checked before the buffer is made, so a folder, a device or a huge
    // file costs no memory.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxFileBytes) {
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        // read() may return less than was asked, hence the loop. A file that shrank since fstat
        // ends it early, and the resize then cuts off the unfilled zero bytes; one that grew is
        // read only up to the size first seen.
        while (got < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        bytes.resize(got);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // The escape takes six characters and the terminator, so eight bytes are enough.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Picks the broken body by the extension asked for; anything that is neither .png nor .xml gets
// the broken JSON.
std::string malformedLike(const fs::path& file) {
    if (isPng(file)) {
        // A PNG signature and a header that claims a picture, then noise.
        static const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0";
        // The explicit length keeps the zero bytes inside the header, where a plain C-string
        // constructor would stop, and drops only the closing terminator.
        std::string bytes(header, sizeof header - 1);
        // A fixed pattern (11, 48, 85, ...) rather than random noise, so each request gets the
        // same bytes.
        for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
        return bytes;
    }
    if (file.extension() == ".xml") return kMalformedXml;
    return kMalformedJson;
}

// A whole number in [low, high] and nothing else; nullopt otherwise.
std::optional<long long> wholeNumber(const std::string& text, long long low, long long high) {
    // At most 18 digits always fit a long long, so std::stoll below cannot throw. Signs and blanks
    // are refused; leading zeros are not, so "007" is 7.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const long long n = std::stoll(text);
    if (n < low || n > high) return std::nullopt;
    return n;
}

// 32 hex digits from the system's random source.
std::string newToken() {
    std::random_device device;
    std::string out;
    static constexpr char kHex[] = "0123456789abcdef";
    // Four 32-bit words of eight digits each, highest digit first: 0x1a2b3c4d is written as
    // "1a2b3c4d".
    for (int i = 0; i < 4; ++i) {
        const unsigned int word = device();
        for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 0xfu];
    }
    return out;
}

// Goes through the whole common length and gathers the differences instead of stopping at the
// first, so the time taken does not tell how many leading characters matched.
bool sameSecret(std::string_view a, std::string_view b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// HTTP requires a 405 to carry an Allow header naming the methods that do work.
HttpReply notAllowed(const char* allow) {
    HttpReply r = HttpReply::text(405, std::string("method not allowed: ") + allow + "\n");
    r.headers.emplace_back("Allow", allow);
    return r;
}

// One range of "bytes=FIRST-LAST", "bytes=FIRST-" or "bytes=-SUFFIX"; several ranges are not served
// (the whole body goes out instead), so a list of overlapping ranges cannot multiply a reply.
struct ByteRange {
    // Three outcomes: not wanted sends the whole body, wanted but not satisfiable gives 416, both
    // set gives 206 with first to last, both ends included.
    bool wanted = false;
    bool satisfiable = false;
    size_t first = 0, last = 0;
};

// For a body of 1000 bytes, "bytes=0-99" gives 0 to 99, "bytes=900-" and "bytes=-100" both give
// 900 to 999, "bytes=990-2000" is clipped to 990 to 999, and "bytes=1000-" cannot be satisfied. A
// header that does not parse is ignored, as if it had not been sent.
ByteRange rangeOf(const std::string* header, size_t size) {
    ByteRange r;
    if (!header || header->rfind("bytes=", 0) != 0 || header->find(',') != std::string::npos) return r;
    const std::string bounds = header->substr(6);
    const size_t dash = bounds.find('-');
    if (dash == std::string::npos) return r;
    const std::string from = bounds.substr(0, dash), to = bounds.substr(dash + 1);
    // Here -1 stands for a bound left out, while nullopt means one that is there but is no number
    // or exceeds 2^50. "bytes=-" leaves out both and is ignored.
    const auto a = from.empty() ? std::optional<long long>(-1) : wholeNumber(from, 0, 1LL << 50);
    const auto b = to.empty() ? std::optional<long long>(-1) : wholeNumber(to, 0, 1LL << 50);
    if (!a || !b || (*a < 0 && *b < 0)) return r;
    r.wanted = true;
    if (*a < 0) {  // the last b bytes
        if (*b == 0 || size == 0) return r;
        // A suffix longer than the body means all of it: with 10 bytes, "bytes=-50" starts at 0.
        // Without the min the subtraction would wrap around.
        r.first = size - std::min<size_t>(size, static_cast<size_t>(*b));
        r.last = size - 1;
    } else {
        if (static_cast<size_t>(*a) >= size || (*b >= 0 && *b < *a)) return r;
        r.first = static_cast<size_t>(*a);
        r.last = *b < 0 ? size - 1 : std::min(size - 1, static_cast<size_t>(*b));
    }
    r.satisfiable = true;
    return r;
}

constexpr size_t kPathKeyMax = 256;
constexpr size_t kLogTargetMax = 512;

}  // namespace

// The match is exact and case-sensitive; nullopt lets control() answer an unknown or missing kind
// with 400.
std::optional<FaultKind> faultKindNamed(std::string_view name) {
    for (const KindName& k : kKinds) {
        if (name == k.name) return k.kind;
    }
    return std::nullopt;
}

const char* faultKindName(FaultKind kind) {
    for (const KindName& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

// Built once, on the first call, and shared from then on. None is left out because it stands for
// the absence of a fault.
const std::vector<FaultKind>& allFaultKinds() {
    static const std::vector<FaultKind> kinds = [] {
        std::vector<FaultKind> out;
        for (const KindName& k : kKinds) {
            if (k.kind != FaultKind::None) out.push_back(k.kind);
        }
        return out;
    }();
    return kinds;
}

// The handler and the observer capture this, so the object must stay where it was built. No
// request can arrive before start(), which is why the root may be opened after http_ is made.
MakerServer::MakerServer(fs::path root, HttpLimits limits)
    : root_(std::move(root)),
      token_(newToken()),
      http_([this](const HttpRequest& req) { return handle(req); }, limits) {
    // An O_PATH descriptor cannot be read from; it only serves as the starting point for
    // openBeneath(). If the open fails it stays -1, each lookup fails and files answer 404.
    rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A request the server could not read is still a request: logged and counted under its line.
    http_.onRefusal([this](int status, std::string_view line) {
        // "GET /a HTTP/1.1" has its first space at 3 and its last at 6, so the target is the 2
        // characters between. With a single space, as in "GET /a", the length wraps to the largest
        // size_t and substr takes the rest. With no space, up to 16 characters count as the method
        // and the target is empty.
        const size_t sp = line.find(' ');
        const std::string method(line.substr(0, std::min(sp, size_t{16})));
        const std::string target(sp == std::string_view::npos ? "" : line.substr(sp + 1, line.rfind(' ') - sp - 1));
        record(method.empty() ? "-" : method, target, kOtherPaths, status, FaultKind::None);
    });
}

MakerServer::~MakerServer() {
    // Stopping joins the loop thread first; the descriptor may be closed only when no handler can
    // still use it.
    stop();
    if (rootFd_ >= 0) ::close(rootFd_);
}

bool MakerServer::start(int port) { return http_.start(port); }

void MakerServer::stop() { http_.stop(); }

std::string MakerServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

// An empty name switches variants off. A bad or unknown name returns false and leaves the current
// variant in place. With the error code, is_directory reports a failed lookup as false instead of
// throwing, and the lock is not held during the disk access.
bool MakerServer::setVariant(const std::string& name) {
    std::error_code ec;
    if (!name.empty() && (!isPlainName(name) || !fs::is_directory(root_ / "variants" / name, ec))) return false;
    std::lock_guard lock(mutex_);
    variant_ = name;
    return true;
}

std::string MakerServer::variant() const {
    std::lock_guard lock(mutex_);
    return variant_;
}

// Setting None removes the entry, so the path falls back to a "*" fault if there is one; None
// cannot exempt a single path from "*".
void MakerServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    if (fault.kind == FaultKind::None)
        faults_.erase(path);
    else
        faults_[path] = fault;
}

void MakerServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Looks under the key as record() stored it, after escapeForLog. A path that came in when the
// table was full was counted under kOtherPaths and gives 0 here.
int MakerServer::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// Returns a copy, so the caller can walk it while the loop thread goes on counting.
std::map<std::string, int> MakerServer::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

long long MakerServer::totalRequests() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::vector<std::string> MakerServer::requestLog() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

// Swapping with empty temporaries hands the storage over to be freed. One lock covers all three,
// so no reader sees a cleared log beside an old total.
void MakerServer::resetCounts() {
    std::lock_guard lock(mutex_);
    std::map<std::string, int>().swap(counts_);
    std::deque<std::string>().swap(log_);
    total_ = 0;
}

// Writes one request into the total, the counts and the log. Clients choose the paths, so both the
// number of keys and the number of log lines are capped.
void MakerServer::record(const std::string& method, const std::string& target, const std::string& path, int status,
                         FaultKind fault) {
    std::string line = engine::escapeForLog(method, 16) + " " + engine::escapeForLog(target, kLogTargetMax) + " " +
                       std::to_string(status);
    if (fault != FaultKind::None) line += std::string(" [") + faultKindName(fault) + "]";
    {
        std::lock_guard lock(mutex_);
        ++total_;
        std::string key = engine::escapeForLog(path, kPathKeyMax);
        // Once the table is full, known paths still count under their own key and new ones share
        // kOtherPaths, so the map never holds more than one entry above kMaxCountedPaths.
        if (counts_.size() >= kMaxCountedPaths && !counts_.contains(key)) key = kOtherPaths;
        ++counts_[key];
        if (log_.size() >= kLogLines) log_.pop_front();
        log_.push_back(line);
    }
    // Printed after the lock is released, so a slow terminal or pipe does not hold up threads that
    // read the counts.
    if (echo_) {
        std::printf("stunts-server: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

// A fault set for the exact path wins over "*". The result is a copy, so a change made meanwhile
// does not alter a reply half built.
Fault MakerServer::faultFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(path); it != faults_.end()) return it->second;
    if (auto it = faults_.find("*"); it != faults_.end()) return it->second;
    return {};
}

// The active variant is an overlay: with variant "night", "/a.json" is looked for as
// "variants/night/a.json" and then as "a.json". A variant therefore needs to hold only the files
// that differ.
std::optional<std::string> MakerServer::fileFor(const std::string& path) const {
    if (!isPlainPath(path)) return std::nullopt;
    const std::string relative = path.substr(1);
    const std::string v = variant();
    if (!v.empty()) {
        if (auto overlay = readRegular(openBeneath(rootFd_, "variants/" + v + "/" + relative))) return overlay;
    }
    if (relative.rfind("variants/", 0) == 0) return std::nullopt;  // variants only through the switch
    return readRegular(openBeneath(rootFd_, relative));
}

// Control requests are answered before anything is recorded, so reading or resetting the counts
// does not change them.
HttpReply MakerServer::handle(const HttpRequest& req) {
    if (req.path.rfind("/control/", 0) == 0) return control(req);
    HttpReply reply = (req.method == "GET" || req.method == "HEAD") ? serve(req) : notAllowed("GET, HEAD");
    if (reply.status == 405) record(req.method, req.target, req.path, 405, FaultKind::None);
    return reply;
}

// Works in a fixed order: check the path, choose the fault, read the file, answer the faults that
// need no file, answer 404 when there is none, and only then spoil or send the body.
HttpReply MakerServer::serve(const HttpRequest& req) {
    const std::string& target = req.target;
    if (req.path != "/" && !isPlainPath(req.path)) {
        // Undecodable, dot segments (plain or escaped), or any other character: never looked up.
        record(req.method, target, req.path, 400, FaultKind::None);
        return HttpReply::text(400, "bad path\n");
    }
    const Fault fault = faultFor(req.path);
    // Documents and pictures are told apart by the name asked for.
    const fs::path file = req.path;
    // Read even for faults that ignore the body, because a stalled request is logged with the 200
    // or 404 it would have had.
    std::optional<std::string> body = fileFor(req.path);
    int status = body ? 200 : 404;
    if (fault.kind == FaultKind::ErrorStatus) status = fault.status;
    if (fault.kind == FaultKind::RedirectLoop || fault.kind == FaultKind::RedirectScheme) status = 302;

    // Zero counts as not set: a delay fault with ms=0 waits the default 3000 ms.
    const auto ms = [&](int fallback) { return milliseconds(fault.ms > 0 ? fault.ms : fallback); };
    HttpReply reply;
    switch (fault.kind) {
        case FaultKind::ErrorStatus:
            record(req.method, target, req.path, status, fault.kind);
            return HttpReply::text(fault.status, "the server could not answer\n");
        case FaultKind::RedirectLoop:
        case FaultKind::RedirectScheme:
            record(req.method, target, req.path, status, fault.kind);
            reply = HttpReply::text(302, "");
            // The loop points back at the very target asked for, query included, so a client that
            // follows it asks again without end. The other kind names a scheme that is not HTTP.
            reply.headers.emplace_back("Location",
                                       fault.kind == FaultKind::RedirectLoop ? url(target) : "file:///etc/passwd");
            return reply;
        // Answers 200 with a web page even when the file is missing, and also where JSON or a
        // picture was asked for.
        case FaultKind::Html:
            record(req.method, target, req.path, 200, fault.kind);
            reply = HttpReply::text(200, kHtml);
            reply.contentType = "text/html";
            return reply;
        case FaultKind::Stall:
            record(req.method, target, req.path, status, fault.kind);
            reply.delay = ms(kDefaultStallMs);
            reply.silent = true;
            return reply;
        // Only sets the wait and goes on, so a late reply is otherwise the normal one, whether a
        // file, a range or a 404.
        case FaultKind::Delay: reply.delay = ms(kDefaultDelayMs); break;
        default: break;
    }
    // The remaining faults need a real body to spoil; for a missing file they end here as a plain
    // 404.
    if (!body) {
        record(req.method, target, req.path, 404, fault.kind);
        reply.status = 404;
        reply.body = "not found\n";
        return reply;
    }
    reply.contentType = contentType(file);
    // Documents name the server's own pictures as "{server}/..."; the port is only known now.
    if (file.extension() == ".json") {
        const std::string base = url();
        // The search resumes behind the inserted text: a token at 10 replaced by a 21-character
        // URL continues at 31. This runs before any size is taken, so lengths and ranges below
        // refer to the text as sent.
        for (size_t at = body->find(kServerToken); at != std::string::npos; at = body->find(kServerToken, at)) {
            body->replace(at, std::string_view(kServerToken).size(), base);
            at += base.size();
        }
    }
    switch (fault.kind) {
        case FaultKind::Trickle:
            reply.body = std::move(*body);
            reply.byteInterval = ms(kDefaultTrickleMs);
            break;
        case FaultKind::WrongLength:
            // The size must be read before the body is moved away. A 300-byte file is announced as
            // 400 bytes, and the connection closes after 300.
            reply.announcedLength = body->size() + 100;  // closes short of what was announced
            reply.body = std::move(*body);
            break;
        // The target size is at least one byte above the real one, so some padding goes out even
        // if fault.bytes is smaller than the file.
        case FaultKind::Oversized:
            // Still a valid document or picture when taken whole: JSON allows trailing blanks, PNG ignores
            // bytes after its end; so only a cap stops it. The padding is made as it goes out.
            reply.padTo = std::max(fault.bytes > 0 ? fault.bytes : kDefaultOversize, body->size() + 1);
            reply.pad = isPng(file) ? '\0' : ' ';
            reply.body = std::move(*body);
            break;
        // Keeps 60 percent, rounded down: 1000 bytes become 600. The announced length is that of
        // the cut body, so the transfer itself looks complete and only the content shows the
        // damage.
        case FaultKind::Truncated: reply.body = body->substr(0, body->size() * 6 / 10); break;
        case FaultKind::Malformed: reply.body = malformedLike(file); break;
        // Announces the real length but sends none of the body: the connection closes right after
        // the headers.
        case FaultKind::Drop:
            reply.closeAfterHeaders = true;
            reply.announcedLength = body->size();
            break;
        // Reached with no fault or with Delay. Ranges are honoured only here; the other faults
        // ignore a Range header.
        default: {
            reply.headers.emplace_back("Accept-Ranges", "bytes");
            const ByteRange range = rangeOf(req.header("range"), body->size());
            // The 416 reply still gives the full size in Content-Range, so the client can ask
            // again with bounds that fit.
            if (range.wanted && !range.satisfiable) {
                reply.status = 416;
                reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(body->size()));
                reply.body.clear();
            } else if (range.wanted) {
                reply.status = 206;
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                                std::to_string(range.last) + "/" +
                                                                std::to_string(body->size()));
                // Both ends are included, hence the + 1: 0 to 99 is 100 bytes.
                reply.body = body->substr(range.first, range.last - range.first + 1);
            } else {
                reply.body = std::move(*body);
            }
            break;
        }
    }
    // Recorded last because the status may have become 206 or 416 on the way.
    record(req.method, target, req.path, reply.status, fault.kind);
    return reply;
}

HttpReply MakerServer::control(const HttpRequest& req) {
    // Only for the one who started the server: a loopback Host (no page of another site reaches it by a
    // name it controls), the token, and GET alone (HEAD or any other method changes nothing).
    if (!isLoopbackHost(req.host)) return HttpReply::text(403, "control: the Host must be a loopback name\n");
    if (req.method != "GET") return notAllowed("GET");
    const std::optional<HttpHeaders> params = queryParams(req.query);
    if (!params) return HttpReply::text(400, "control: a broken escape in the query\n");
    std::map<std::string, std::string> values;
    // emplace does not overwrite, so a repeated key shows up as a failed insert. It is refused
    // rather than letting the first or last value win.
    for (const auto& [key, value] : *params) {
        if (!values.emplace(key, value).second) return HttpReply::text(400, "control: " + key + " given twice\n");
    }
    const auto token = values.find("token");
    if (token == values.end() || !sameSecret(token->second, token_)) {
        return HttpReply::text(403, "control: needs token= (printed by the server and in its port file)\n");
    }
    // Taken out so that only() below does not report the token as an unknown parameter.
    values.erase(token);
    const std::string what = req.path.substr(std::string_view("/control/").size());
    // Gives the error text for the first parameter outside the allowed list, or nullopt when all
    // are known; a misspelt name is thus reported instead of silently ignored.
    const auto only = [&](std::initializer_list<const char*> allowed) -> std::optional<std::string> {
        for (const auto& [key, value] : values) {
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) ==
                allowed.end()) {
                return "control: " + what + " takes no " + engine::escapeForLog(key, 64) + "\n";
            }
        }
        return std::nullopt;
    };
    // A missing parameter reads as empty, so "/control/variant" without a name switches the
    // variant off.
    const auto get = [&](const char* key) {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };

    if (what == "variant") {
        if (auto bad = only({"name"})) return HttpReply::text(400, *bad);
        const std::string name = get("name");
        if (!setVariant(name)) return HttpReply::text(404, "no variant '" + engine::escapeForLog(name, 64) + "'\n");
        return HttpReply::text(200, "variant '" + name + "'\n");
    }
    if (what == "fault") {
        if (auto bad = only({"path", "kind", "ms", "status", "bytes"})) return HttpReply::text(400, *bad);
        const auto kind = faultKindNamed(get("kind"));
        const std::string path = get("path");
        // "*" is not a plain path and has to be let in separately.
        if (!kind || !(path == "*" || isPlainPath(path))) {
            return HttpReply::text(
                400,
                "fault needs path=/... (or *) and kind=none|delay|stall|trickle|wrong-length|oversized|error|"
                "truncated|malformed|drop|redirect-loop|redirect-scheme|html\n");
        }
        Fault f{*kind};
        // A parameter that was not given counts as success and leaves the field at its default;
        // false means it was given but is no whole number in range. The generic out lets one
        // lambda fill fields of different types.
        const auto number = [&](const char* key, long long low, long long high, auto& out) {
            if (!values.contains(key)) return true;
            const auto n = wholeNumber(get(key), low, high);
            if (n) out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
            return n.has_value();
        };
        if (!number("ms", 0, kMaxFaultMs, f.ms)) {
            return HttpReply::text(400, "fault: ms is 0 to " + std::to_string(kMaxFaultMs) + "\n");
        }
        if (!number("status", 100, 599, f.status)) return HttpReply::text(400, "fault: status is 100 to 599\n");
        if (!number("bytes", 0, static_cast<long long>(kMaxOversizeBytes), f.bytes)) {
            return HttpReply::text(400, "fault: bytes is 0 to " + std::to_string(kMaxOversizeBytes) + "\n");
        }
        // Stored only after each number has passed, so a refused request leaves the earlier fault
        // as it was. With kind=none this removes the fault.
        setFault(path, f);
        return HttpReply::text(200, std::string("fault ") + faultKindName(*kind) + " on " + path + "\n");
    }
    // The commands below take no parameters. The check comes before the name is looked at, so an
    // unknown command with a parameter gets 400, not 404.
    if (auto bad = only({})) return HttpReply::text(400, *bad);
    if (what == "clear") {
        clearFaults();
        return HttpReply::text(200, "faults cleared\n");
    }
    if (what == "reset") {
        resetCounts();
        return HttpReply::text(200, "counts cleared\n");
    }
    if (what == "counts") {
        std::string out = "{";
        for (const auto& [path, n] : counts()) {
            // The size is 1 while only the opening brace is there, so the comma goes before each
            // entry but the first: {"/a": 2, "/b": 1}.
            if (out.size() > 1) out += ", ";
            out += jsonString(path) + ": " + std::to_string(n);
        }
        HttpReply r = HttpReply::text(200, out + "}\n");
        r.contentType = "application/json";
        return r;
    }
    if (what == "log") {
        std::string out;
        for (const std::string& line : requestLog()) out += line + "\n";
        return HttpReply::text(200, out);
    }
    return HttpReply::text(404, "control: variant, fault, clear, reset, counts, log\n");
}

}  // namespace app::server
