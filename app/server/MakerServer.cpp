/*
 * Answers HTTP GET requests on loopback with files from a root folder, and can spoil those answers
 * on purpose. Requests outside /control/ go to serve(), which looks up a fault for the path, finds
 * and reads the file, records the request and only then builds the answer. Requests under
 * /control/ change the variant, faults and counters through the same public methods a test calls
 * directly. Handlers run on several threads, so this state sits behind one mutex. stop() wakes
 * paused handlers before it joins the listening thread.
 */
#include "app/server/MakerServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace app::server {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr size_t kDefaultOversize = 2u << 20;  // over every per-download cap, under the client's default
constexpr int kDefaultDelayMs = 3000;
constexpr int kDefaultStallMs = 60000;
constexpr int kDefaultTrickleMs = 1500;  // slower than the client's 1 byte a second floor

// Name lookup in both directions and the list of faults all read this one table, so a new kind
// needs a row here to be reachable by name.
struct KindName {
    FaultKind kind;
    const char* name;
};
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

// Replaced in .json bodies by the server's own address, see serve().
constexpr const char* kServerToken = "{server}";

bool isPng(const fs::path& p) { return p.extension() == ".png"; }

// The comparison is case-sensitive, so a file ending in ".PNG" goes out as text/plain.
const char* contentType(const fs::path& p) {
    if (isPng(p)) return "image/png";
    if (p.extension() == ".json") return "application/json";
    if (p.extension() == ".xml") return "application/xml";
    return "text/plain";
}

// Paths are plain names: letters, digits, '.', '_', '-', '/'; no "..", no empty segment.
bool isPlainPath(const std::string& path) {
    // The "//" test matters beyond tidiness: fileFor() drops the first slash and joins the rest to
    // the root, and joining an absolute path would replace the root altogether. A lone "/" names
    // no file and is refused by its length.
    if (path.size() < 2 || path.front() != '/' || path.find("..") != std::string::npos ||
        path.find("//") != std::string::npos) {
        return false;
    }
    // isalnum is undefined for negative values, hence the unsigned char parameter.
    return std::all_of(path.begin(), path.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/'; });
}

// Without dots and slashes a variant name can only be a folder directly under variants/.
bool isPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// nullopt means the file could not be opened. An empty file gives an empty string, which serve()
// still counts as found.
std::optional<std::string> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Chosen by extension: anything that is neither a picture nor XML gets the broken JSON, plain text
// files included.
std::string malformedLike(const fs::path& file) {
    if (isPng(file)) {
        // A PNG signature and a header that claims a picture, then noise.
        static const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0";
        // The explicit length keeps the zero bytes inside the header; building from the pointer
        // alone would stop at the first one. The minus one drops the literal's terminator.
        std::string bytes(header, sizeof header - 1);
        // Computed rather than random, so each run sends the same bytes: 11, 48, 85 and so on,
        // wrapping at 256.
        for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
        return bytes;
    }
    if (file.extension() == ".xml") return kMalformedXml;
    return kMalformedJson;
}

// A missing, non-numeric or overflowing value gives the fallback. stoi stops at the first
// character that is no digit, so "250ms" reads as 250.
int numberParam(const httplib::Request& req, const char* key, int fallback) {
    if (!req.has_param(key)) return fallback;
    try {
        return std::stoi(req.get_param_value(key));
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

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

// Built once, on the first call, in the order of the table.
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

MakerServer::MakerServer(fs::path root) : root_(std::move(root)), http_(std::make_unique<httplib::Server>()) {
    // One request a connection: an idle pooled connection would hold a server thread for nothing.
    http_->set_keep_alive_max_count(1);
    // Stalls and trickles each hold a thread; the game downloads a dozen things at once.
    http_->new_task_queue = [] { return new httplib::ThreadPool(48); };
    // Handlers are tried in the order they were added, and the pattern below also matches
    // /control/, so this one has to come first.
    http_->Get(R"(/control/(.*))", [this](const httplib::Request& req, httplib::Response& res) { control(req, res); });
    http_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
}

// The thread must be joined before the members go, since destroying a joinable std::thread ends
// the program.
MakerServer::~MakerServer() { stop(); }

// Binds on the caller's thread and only listens on the new one, so a taken port is reported by the
// return value and port() and url() are usable as soon as this returns true.
bool MakerServer::start(int port) {
    port_ = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // stop() only takes once the accept loop runs.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i) std::this_thread::sleep_for(milliseconds(1));
    return true;
}

// The flag is set under the mutex so that a handler between checking it and going to sleep cannot
// miss the wake-up. Waking comes before the join, which would otherwise wait out a stall of up to
// a minute. The joinable test allows a second call, such as the destructor's after an explicit
// stop, and a call without a start.
void MakerServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    if (thread_.joinable()) {
        http_->stop();
        thread_.join();
    }
}

// The path is appended as it stands, so it needs its leading slash. The port is known only after
// start().
std::string MakerServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// A refused name leaves the current variant in place. The folder is checked before the lock is
// taken, so disk access does not hold up other requests.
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

// None removes the entry instead of storing it, so a path cleared this way falls back to the "*"
// fault if there is one; it is not exempt from it.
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

int MakerServer::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// Returns a copy, so the caller can walk it without the lock while requests keep counting.
std::map<std::string, int> MakerServer::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::vector<std::string> MakerServer::requestLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void MakerServer::resetCounts() {
    std::lock_guard lock(mutex_);
    counts_.clear();
    log_.clear();
}

// Count and log line change under one lock. The echo comes after it is released, so a slow stdout
// does not block the other handlers' state.
void MakerServer::record(const std::string& line, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        ++counts_[path];
        log_.push_back(line);
    }
    if (echo_) {
        std::printf("stunts-server: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

// The wait gives up the mutex while it sleeps, so other requests go on. The predicate covers
// spurious wake-ups and a stop that came before the wait began.
bool MakerServer::pause(milliseconds duration) {
    std::unique_lock lock(mutex_);
    stopping_.wait_for(lock, duration, [this] { return stopped_; });
    return !stopped_;
}

// Hands out a copy, so changing or clearing faults does not affect a request already under way.
Fault MakerServer::faultFor(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(path); it != faults_.end()) return it->second;
    if (auto it = faults_.find("*"); it != faults_.end()) return it->second;
    return {};
}

// With variant v, "/a/b.json" is looked up as variants/v/a/b.json and then as a/b.json. variant()
// takes the mutex, which is not recursive, so this must not be called with it held.
std::optional<fs::path> MakerServer::fileFor(const std::string& path) const {
    if (!isPlainPath(path)) return std::nullopt;
    const std::string relative = path.substr(1);
    std::error_code ec;
    const std::string v = variant();
    if (!v.empty()) {
        const fs::path overlay = root_ / "variants" / v / relative;
        if (fs::is_regular_file(overlay, ec)) return overlay;
    }
    if (relative.rfind("variants/", 0) == 0) return std::nullopt;  // variants only through the switch
    const fs::path file = root_ / relative;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// Faults and counts go by the path without its query, while the log and the redirect back use the
// full target.
void MakerServer::serve(const httplib::Request& req, httplib::Response& res) {
    const std::string target = req.target.empty() ? req.path : req.target;
    const Fault fault = faultFor(req.path);
    const std::optional<fs::path> file = fileFor(req.path);
    std::optional<std::string> body = file ? readAll(*file) : std::nullopt;
    int status = body ? 200 : 404;
    if (fault.kind == FaultKind::ErrorStatus) status = fault.status;
    if (fault.kind == FaultKind::RedirectLoop || fault.kind == FaultKind::RedirectScheme) status = 302;
    // Recorded before any pause, so a test can see a stalled request while it is still being held.
    record("GET " + target + " " + std::to_string(status) +
               (fault.kind != FaultKind::None ? std::string(" [") + faultKindName(fault.kind) + "]" : ""),
           req.path);

    const auto ms = [&](int fallback) { return milliseconds(fault.ms > 0 ? fault.ms : fallback); };
    // These faults need no file and answer even for a path that has none. Delay is the exception:
    // it leaves the switch after its wait and continues as a normal request, 404 included.
    switch (fault.kind) {
        case FaultKind::ErrorStatus:
            res.status = fault.status;
            res.set_content("the server could not answer\n", "text/plain");
            return;
        case FaultKind::RedirectLoop:
            res.status = 302;
            // The target keeps its query, so the client comes back to the same path, meets the
            // same fault and is counted again on each hop.
            res.set_header("Location", url(target));
            return;
        case FaultKind::RedirectScheme:
            res.status = 302;
            // Only the header is sent; nothing on this side opens that path.
            res.set_header("Location", "file:///etc/passwd");
            return;
        case FaultKind::Html:
            res.status = 200;
            res.set_content(kHtml, "text/html");
            return;
        case FaultKind::Stall:
            pause(ms(kDefaultStallMs));
            // One byte is announced and the provider gives up at once, which closes the
            // connection. The result of the pause is not needed, because a stop and a full wait
            // end the same way.
            res.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        case FaultKind::Delay:
            if (!pause(ms(kDefaultDelayMs))) return;
            break;
        default: break;
    }
    // The faults below all reshape a real body, so on a path without a file they end as a plain
    // 404.
    if (!body) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    const char* type = contentType(*file);
    // Documents name the server's own pictures as "{server}/..."; the port is only known now.
    if (file->extension() == ".json") {
        const std::string base = url();
        // The search resumes after the inserted address. With port 8080 the 8 characters of the
        // token become 21, and the lengths used by the faults below are taken after this step.
        for (size_t at = body->find(kServerToken); at != std::string::npos; at = body->find(kServerToken, at)) {
            body->replace(at, std::string_view(kServerToken).size(), base);
            at += base.size();
        }
    }
    // Content providers run after this function has returned, so each one shares ownership of the
    // body instead of referring to a local.
    auto shared = std::make_shared<std::string>(std::move(*body));
    switch (fault.kind) {
        case FaultKind::Trickle: {
            const milliseconds every = ms(kDefaultTrickleMs);
            // The library calls this again with the next offset until the announced size is
            // reached. At 1500 ms a byte, a 40-byte document takes a minute.
            res.set_content_provider(shared->size(), type,
                                     [this, shared, every](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (!pause(every)) return false;
                                         return sink.write(shared->data() + offset, 1);
                                     });
            return;
        }
        case FaultKind::WrongLength:
            // A 300-byte body is announced as 400. The first calls send the 300, and the next one
            // finds nothing left and gives up.
            res.set_content_provider(shared->size() + 100, type,
                                     [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= shared->size())
                                             return false;  // closes short of what was announced
                                         return sink.write(shared->data() + offset, shared->size() - offset);
                                     });
            return;
        case FaultKind::Oversized: {
            // Never less than the body itself, so the resize only pads: asking for 10 bytes of a
            // 300-byte file still sends 300.
            const size_t total = std::max(fault.bytes > 0 ? fault.bytes : kDefaultOversize, shared->size());
            // Still a valid document or picture when taken whole: JSON allows trailing blanks, PNG ignores
            // bytes after its end; so only a cap stops it.
            shared->resize(total, isPng(*file) ? '\0' : ' ');
            // Chunked, so no length warns the client in advance. The default 2 MiB goes out as 32
            // pieces of 64 KiB, and done() follows the last.
            res.set_chunked_content_provider(type, [shared](size_t offset, httplib::DataSink& sink) {
                const size_t n = std::min<size_t>(64 * 1024, shared->size() - offset);
                if (n > 0 && !sink.write(shared->data() + offset, n)) return false;
                if (offset + n >= shared->size()) sink.done();
                return true;
            });
            return;
        }
        // Multiplying first keeps the integer division useful: 7 bytes give 42 / 10 = 4. The
        // length sent matches the cut body, so only parsing it reveals the damage.
        case FaultKind::Truncated: res.set_content(shared->substr(0, shared->size() * 6 / 10), type); return;
        case FaultKind::Malformed: res.set_content(malformedLike(*file), type); return;
        case FaultKind::Drop:
            res.set_content_provider(shared->size(), type, [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        // Requests without a fault and those whose delay has run out end here.
        default: res.set_content(*shared, type); return;
    }
}

// The methods called here lock for themselves, so this one must not hold the mutex around them.
// Changes reach requests that look up their fault or file afterwards.
void MakerServer::control(const httplib::Request& req, httplib::Response& res) {
    const std::string what = req.matches.size() > 1 ? req.matches[1].str() : "";
    if (what == "variant") {
        // A missing name reads as empty, which switches back to the base files.
        const std::string name = req.get_param_value("name");
        if (!setVariant(name)) {
            res.status = 404;
            res.set_content("no variant '" + name + "'\n", "text/plain");
            return;
        }
        res.set_content("variant '" + name + "'\n", "text/plain");
    } else if (what == "fault") {
        const auto kind = faultKindNamed(req.get_param_value("kind"));
        const std::string path = req.get_param_value("path");
        if (!kind || path.empty()) {
            res.status = 400;
            res.set_content(
                "fault needs path=/... and kind=none|delay|stall|trickle|wrong-length|oversized|error|"
                "truncated|malformed|drop|redirect-loop|redirect-scheme|html\n",
                "text/plain");
            return;
        }
        // The clamp comes before the cast, because a negative number would turn into an enormous
        // size_t. Zero then selects the default size in serve().
        Fault f{*kind, numberParam(req, "ms", 0), numberParam(req, "status", 500),
                static_cast<size_t>(std::max(0, numberParam(req, "bytes", 0)))};
        setFault(path, f);
        res.set_content(std::string("fault ") + faultKindName(*kind) + " on " + path + "\n", "text/plain");
    } else if (what == "clear") {
        clearFaults();
        res.set_content("faults cleared\n", "text/plain");
    } else if (what == "reset") {
        resetCounts();
        res.set_content("counts cleared\n", "text/plain");
    } else if (what == "counts") {
        std::string out = "{";
        for (const auto& [path, n] : counts()) {
            // The opening brace alone has size 1, so the first entry gets no comma: {"/a": 2,
            // "/b": 1}.
            if (out.size() > 1) out += ", ";
            out += jsonString(path) + ": " + std::to_string(n);
        }
        res.set_content(out + "}\n", "application/json");
    } else if (what == "log") {
        std::string out;
        for (const std::string& line : requestLog()) out += line + "\n";
        res.set_content(out, "text/plain");
    } else {
        res.status = 404;
        res.set_content("control: variant, fault, clear, reset, counts, log\n", "text/plain");
    }
}

}  // namespace app::server
