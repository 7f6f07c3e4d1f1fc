/*
 * Serves HTTP on the loopback address from one thread, which runs an epoll loop over nonblocking
 * sockets. Input gathers in a connection until the parser finds a whole head and the body has
 * arrived; the handler's reply then passes through begin, startSending, fill and flush to done,
 * which goes back to reading or closes. Reply delays, byte pacing and time limits are all
 * deadlines in one timer queue. The handler runs on the loop thread, so a slow one holds up every
 * connection. Only stop() and its wake descriptor reach into the loop from outside.
 */
#include "app/server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <queue>
#include <unordered_map>

namespace app::server {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Values of epoll's user data for the two descriptors that are not connections. Connection ids
// start at 2, so they cannot collide with these.
constexpr std::uint64_t kListenId = 0;
constexpr std::uint64_t kWakeId = 1;
// Size of one body piece, and the amount of unsent output at which fill() adds no more, so a large
// padded reply is not built in memory as a whole.
constexpr std::size_t kSendPiece = 64 * 1024;

// ASCII only, so the locale cannot change how header names compare.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Also drops a trailing carriage return, but not a leading one.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A token character of a method or header name.
bool isTokenChar(unsigned char c) {
    // Accepts visible ASCII apart from the separators. Space and colon are out, so a header name
    // with a blank before its colon is refused.
    return c > 0x20 && c < 0x7f &&
           std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

// Splits "http://host:port/path?q" into host and "/path?q"; false for another scheme or no authority.
bool fromAbsoluteForm(std::string& target, std::string& host) {
    constexpr std::string_view scheme = "http://";
    if (target.size() < scheme.size() || !equalsNoCase(std::string_view(target).substr(0, scheme.size()), scheme)) {
        return false;
    }
    const std::size_t start = scheme.size();
    std::size_t end = target.find_first_of("/?", start);
    if (end == std::string::npos) end = target.size();
    host = target.substr(start, end - start);
    if (host.empty() || host.find('@') != std::string::npos) return false;
    std::string rest = target.substr(end);
    if (rest.empty() || rest.front() == '?') rest.insert(0, "/");
    target = std::move(rest);
    return true;
}

}  // namespace

// Parses from the start of `in` at each call and keeps no state, so it can be called again
// whenever more bytes arrive. Done means the head is complete and valid; the body may still be
// missing, and the caller compares headBytes + bodyBytes with what it holds. `out` should be
// fresh, since headers are appended to it.
HeadParse parseRequestHead(std::string_view in, const HttpLimits& limits, ParsedHead& out) {
    const auto refuse = [&](int status) {
        out.refusal = status;
        return HeadParse::Refused;
    };
    // The request line alone, as far as it came, for the refusal report.
    const std::size_t lineEnd = in.find('\n');
    // Filled before a verdict is reached, so even an Incomplete result carries the request line;
    // the timeout path in onTimer relies on that. The cut at maxHeadBytes bounds a line that has
    // no end yet.
    out.requestLine = std::string(in.substr(0, std::min(lineEnd, limits.maxHeadBytes)));
    if (!out.requestLine.empty() && out.requestLine.back() == '\r') out.requestLine.pop_back();

    std::size_t headEnd = in.find("\r\n\r\n");
    std::size_t sepLen = 4;
    // Bare line feeds may end the head too; whichever blank line comes first wins. When no
    // "\r\n\r\n" was found, headEnd is npos, the largest value, so a bare ending passes the
    // comparison.
    if (const std::size_t bare = in.find("\n\n"); bare != std::string_view::npos && bare + 2 <= headEnd) {
        headEnd = bare;
        sepLen = 2;
    }
    if (headEnd == std::string_view::npos) {
        // Without this check a client could send a head that never ends. Status 414 says the
        // request line itself is too long, 431 that the headers after it are.
        if (in.size() > limits.maxHeadBytes) return refuse(lineEnd == std::string_view::npos ? 414 : 431);
        return HeadParse::Incomplete;
    }
    if (headEnd + sepLen > limits.maxHeadBytes) return refuse(lineEnd >= limits.maxHeadBytes ? 414 : 431);
    out.headBytes = headEnd + sepLen;

    std::string_view head = in.substr(0, headEnd);
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        head.remove_prefix(nl + 1);
    }
    if (lines.empty()) return refuse(400);
    // The first line is the request line, so it does not count as a header.
    if (lines.size() - 1 > limits.maxHeaders) return refuse(431);

    // METHOD SP TARGET SP VERSION, each without control characters.
    const std::string_view line = lines.front();
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f) return refuse(400);
    }
    const std::size_t sp1 = line.find(' ');
    // Exactly two spaces are allowed. When the first is missing, sp2 becomes npos as well, so the
    // one test below covers both cases.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return refuse(400);
    HttpRequest& r = out.request;
    r.method = std::string(line.substr(0, sp1));
    r.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    r.version = std::string(line.substr(sp2 + 1));
    if (r.target.empty()) return refuse(400);
    if (r.method.empty() ||
        !std::all_of(r.method.begin(), r.method.end(), [](unsigned char c) { return isTokenChar(c); })) {
        return refuse(400);
    }
    if (r.version != "HTTP/1.1" && r.version != "HTTP/1.0") {
        // A well-formed name with another version, such as "HTTP/2.0", gets 505; something that is
        // not HTTP at all gets 400.
        return refuse(r.version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    }

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view h = lines[i];
        const std::size_t colon = h.find(':');
        // A folded line without a colon fails here; one that has a colon fails just below, because
        // its leading blank is no token character.
        if (colon == 0 || colon == std::string_view::npos) return refuse(400);  // also folded lines
        const std::string_view name = h.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return isTokenChar(c); })) return refuse(400);
        const std::string_view value = trimmed(h.substr(colon + 1));
        for (unsigned char c : value) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) return refuse(400);
        }
        // Names are stored in lower case, which is why header() can compare them exactly.
        r.headers.emplace_back(lowered(name), std::string(value));
    }

    const std::string* hostHeader = r.header("host");
    // The host in an absolute target takes precedence over the Host header, though HTTP/1.1 must
    // still send that header. After this step the target begins with '/'; other forms, such as
    // "*", have been refused.
    if (r.target.front() != '/') {
        if (!fromAbsoluteForm(r.target, r.host)) return refuse(400);
    } else if (hostHeader) {
        r.host = *hostHeader;
    }
    if (r.version == "HTTP/1.1" && !hostHeader) return refuse(400);  // HTTP/1.1 requires one

    // The query is cut off before decoding, so "/a%3Fb?c" gives path "/a?b" and query "c". The
    // query stays encoded for queryParams to split.
    const std::size_t q = r.target.find('?');
    const std::optional<std::string> path = percentDecode(std::string_view(r.target).substr(0, q));
    // A decoded path starts with '/', so an empty one tells the handler that the escapes were
    // malformed.
    r.path = path.value_or("");
    if (q != std::string::npos) r.query = r.target.substr(q + 1);

    if (r.header("transfer-encoding")) return refuse(411);  // no chunked uploads: a length or nothing
    if (const std::string* length = r.header("content-length")) {
        // Twelve digits fit easily in 64 bits, so stoull cannot throw on what passes here. Signs
        // and blanks fail the digit test.
        if (length->empty() || length->size() > 12 ||
            !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return refuse(400);
        }
        out.bodyBytes = std::stoull(*length);
        if (out.bodyBytes > limits.maxBodyBytes) return refuse(413);
    }
    const std::string* connection = r.header("connection");
    // HTTP/1.1 keeps the connection open unless told to close it; HTTP/1.0 closes it unless told
    // to keep it.
    out.keepAlive = r.version == "HTTP/1.1" ? !(connection && equalsNoCase(*connection, "close"))
                                            : (connection && equalsNoCase(*connection, "keep-alive"));
    return HeadParse::Done;
}

namespace {

// Writes either a chunked encoding or a length, never both. The length is the caller's and need
// not match the body: HEAD replies and announced lengths depend on that.
std::string headLines(const HttpReply& reply, std::size_t length, bool chunked, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    out += "Server: stunts-server\r\n";
    if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    if (chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else
        out += "Content-Length: " + std::to_string(length) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

}  // namespace

// `lowerName` must already be in lower case. The first of several equal names is returned, and the
// pointer is good only while `headers` is unchanged.
const std::string* HttpRequest::header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return &value;
    }
    return nullptr;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must be inside the text: "%41" passes and gives 'A', while "%4" fails. A
            // bad escape fails the whole text and is not copied through.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// "a=1&b&&c=x+y" gives (a, 1), (b, empty) and (c, "x y"): empty pairs are skipped, a key without
// '=' has an empty value, and order and duplicates are kept. One bad escape rejects the whole
// query.
std::optional<HttpHeaders> queryParams(std::string_view query) {
    HttpHeaders out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            auto key = percentDecode(pair.substr(0, eq), true);
            auto value = percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
            if (!key || !value) return std::nullopt;
            out.emplace_back(std::move(*key), std::move(*value));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

bool isLoopbackHost(std::string_view host) {
    std::string_view name = host;
    if (!name.empty() && name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view rest = name.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        name = name.substr(1, close - 1);
        return name == "::1";
    }
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = name.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        name = name.substr(0, colon);
    }
    if (equalsNoCase(name, "localhost")) return true;
    // 127.0.0.0/8 in dotted form only.
    in_addr address{};
    if (name.empty() || ::inet_pton(AF_INET, std::string(name).c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

HttpReply HttpReply::text(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// One connection's state; every field is the loop thread's.
struct Connection {
    // Reading gathers a request, Waiting sits out a reply's delay, Sending has output to write,
    // Pacing waits for the next single byte, and Closing has ended its own side and drops what
    // still comes in. The state decides what the deadline means when it passes.
    enum class State { Reading, Waiting, Sending, Pacing, Closing };

    int fd = -1;
    std::uint64_t id = 0;
    State state = State::Reading;
    Clock::time_point deadline;
    std::string in;
    std::string out;
    // How much of `out` the socket has taken. The buffer is cleared, and this reset, once
    // everything in it has gone.
    std::size_t outSent = 0;
    int served = 0;

    // The reply being sent.
    HttpReply reply;
    bool head = false;       // HEAD: no body
    bool keepAlive = false;  // after this reply
    bool chunked = false;
    std::size_t bodySent = 0;  // of the body (with padding) handed to `out`
    std::size_t bodyTotal = 0;
    bool finished = false;  // nothing more to hand to `out`
    bool byteDue = false;   // a paced reply's next byte may go
    bool queued = false;    // input holds a request not yet taken
    unsigned events = 0;    // what epoll watches now
};

// The loop and its connections live on the server thread, so nothing here takes a lock. Several
// methods can close the connection they are given, after which the reference is dead; callers that
// go on afterwards look it up again by id.
struct HttpServer::Loop {
    HttpServer& server;
    int epoll = -1;
    // Ids are not reused, unlike descriptors, so a late event or timer for a closed connection
    // finds nothing and cannot hit a newer one with the same descriptor.
    std::uint64_t nextId = 2;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    using Timer = std::pair<Clock::time_point, std::uint64_t>;
    // Earliest deadline on top. An entry counts only while it equals its connection's current
    // deadline; run() discards the others.
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;

    explicit Loop(HttpServer& s) : server(s) {}

    void watch(Connection& c, unsigned events) {
        if (c.events == events) return;
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = c.id;
        ::epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &ev);
        c.events = events;
    }

    void setDeadline(Connection& c, Clock::time_point when) {
        c.deadline = when;
        timers.emplace(when, c.id);
        // Replaced deadlines stay in the queue until their time; past a few per connection they are dropped.
        if (timers.size() > 4 * connections.size() + 1024) {
            decltype(timers) live;
            for (const auto& [id, conn] : connections) live.emplace(conn->deadline, id);
            // accept() sets a deadline before the connection is in the map, so it is added
            // separately. If it was in the map, the second, equal entry turns stale once the first
            // has been handled.
            live.emplace(when, c.id);
            timers.swap(live);
        }
    }

    // Closing the descriptor also takes it out of the epoll set, and its timers go stale with the
    // id.
    void close(Connection& c) {
        ::close(c.fd);
        connections.erase(c.id);  // `c` is gone after this
    }

    void accept() {
        for (;;) {
            const int fd = ::accept4(server.listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN, or a client that left before it was taken
            // Over the limit a client is accepted and closed at once. Left in the backlog, it
            // would keep the listening socket readable and the loop spinning.
            if (connections.size() >= server.limits_.maxConnections) {
                ::close(fd);
                continue;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->id = nextId++;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = c->id;
            c->events = EPOLLIN;
            if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                continue;
            }
            setDeadline(*c, Clock::now() + server.limits_.headDeadline);
            connections.emplace(c->id, std::move(c));
        }
    }

    // Reads what there is; false when the connection is gone.
    bool readSome(Connection& c) {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<std::size_t>(n));
                // Never more than a head and a body's worth is held.
                if (c.in.size() > server.limits_.maxHeadBytes + server.limits_.maxBodyBytes) return true;
                continue;
            }
            if (n == 0) {
                close(c);
                return false;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            close(c);
            return false;
        }
    }

    // The connection is not kept after a refusal: where the next request would start in the input
    // is unknown.
    void refuse(Connection& c, int status, std::string_view line) {
        if (server.refused_) server.refused_(status, line);
        HttpReply r = HttpReply::text(status, std::string(reason(status)) + "\n");
        begin(c, std::move(r), false, false);
    }

    // Takes whole requests from the input, one at a time.
    void process(Connection& c) {
        if (c.state != Connection::State::Reading || c.in.empty()) return;
        ParsedHead parsed;
        const HeadParse result = parseRequestHead(c.in, server.limits_, parsed);
        if (result == HeadParse::Incomplete) return;
        if (result == HeadParse::Refused) {
            refuse(c, parsed.refusal, parsed.requestLine);
            return;
        }
        // Nothing is taken from the input until the body is whole; the next read parses the head
        // again.
        if (c.in.size() < parsed.headBytes + parsed.bodyBytes) return;  // the body is still coming
        parsed.request.body = c.in.substr(parsed.headBytes, parsed.bodyBytes);
        c.in.erase(0, parsed.headBytes + parsed.bodyBytes);
        ++c.served;
        // The request that reaches maxRequestsPerConnection is still answered, with "Connection:
        // close".
        const bool keepAlive = parsed.keepAlive && c.served < server.limits_.maxRequestsPerConnection;
        HttpReply reply;
        try {
            reply = server.handler_(parsed.request);
        } catch (const std::exception& e) {
            reply = HttpReply::text(500, std::string("the server failed: ") + e.what() + "\n");
        }
        begin(c, std::move(reply), parsed.request.method == "HEAD", keepAlive);
    }

    // Takes over the reply and sets every sending field anew. With no delay it writes at once, so
    // on return the reply may be fully sent or the connection already closed.
    void begin(Connection& c, HttpReply reply, bool head, bool keepAlive) {
        c.reply = std::move(reply);
        c.head = head;
        const HttpReply& r = c.reply;
        // A reply that is cut short, or whose announced length may differ from its body, leaves
        // the client unsure where the next one starts, so the connection cannot be used again.
        c.keepAlive = keepAlive && !r.silent && !r.closeAfterHeaders && !r.announcedLength;
        // Padding makes the reply chunked: a body of 10 bytes with padTo 100 sends 100 bytes, the
        // last 90 of them `pad`.
        c.chunked = r.padTo > r.body.size();
        c.bodyTotal = c.chunked ? r.padTo : r.body.size();
        c.bodySent = 0;
        c.finished = false;
        // The first byte of a paced reply goes out together with the head; only the later ones
        // wait.
        c.byteDue = true;
        c.out.clear();
        c.outSent = 0;
        // No input is read while a reply is under way, so further requests wait in the socket.
        // Errors and hang-ups are reported by epoll even with an empty mask.
        watch(c, 0);
        if (r.delay.count() > 0) {
            c.state = Connection::State::Waiting;
            setDeadline(c, Clock::now() + r.delay);
            return;
        }
        startSending(c);
    }

    void startSending(Connection& c) {
        const HttpReply& r = c.reply;
        // A silent reply sends no byte at all, not even a head, though a delay has been sat out by
        // now.
        if (r.silent) {
            close(c);
            return;
        }
        c.out = headLines(r, r.announcedLength.value_or(r.body.size()), c.chunked, c.keepAlive);
        // Marked finished before fill() runs, so the body is skipped while the head still shows
        // the body's length or encoding.
        if (c.head || r.closeAfterHeaders) c.finished = true;
        c.state = Connection::State::Sending;
        fill(c);
        flush(c);
    }

    // Hands the next piece of the body to `out`.
    void fill(Connection& c) {
        if (c.finished || c.out.size() - c.outSent >= kSendPiece) return;
        const HttpReply& r = c.reply;
        const bool paced = r.byteInterval.count() > 0;
        if (paced && !c.byteDue) return;
        c.byteDue = false;
        const std::size_t left = c.bodyTotal - c.bodySent;
        // A paced reply moves one byte at a time; any other up to 64 KiB. An empty body gives 0
        // here and goes straight to the finish below.
        const std::size_t n = std::min(left, paced ? std::size_t{1} : kSendPiece);
        if (n > 0) {
            std::string piece;
            // A piece may straddle the end of the body: substr then returns less than n bytes, and
            // the padding makes up the rest.
            if (c.bodySent < r.body.size()) piece = r.body.substr(c.bodySent, n);
            if (piece.size() < n) piece.append(n - piece.size(), r.pad);
            if (c.chunked) {
                char size[24];
                // Chunk sizes are hexadecimal: a piece of 100 bytes is announced as "64".
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                c.out += size;
                c.out += piece;
                c.out += "\r\n";
            } else {
                c.out += piece;
            }
            c.bodySent += n;
        }
        if (c.bodySent >= c.bodyTotal) {
            // The zero-size chunk tells the client that the body is complete, so it must follow
            // the last piece exactly once.
            if (c.chunked) c.out += "0\r\n\r\n";
            c.finished = true;
        }
    }

    // Writes what `out` holds; then goes on with the body, waits for the next byte's time, or ends.
    void flush(Connection& c) {
        for (;;) {
            while (c.outSent < c.out.size()) {
                // MSG_NOSIGNAL turns a write to a client that has gone into an error return; the
                // default would be SIGPIPE, which ends the process.
                const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
                if (n > 0) {
                    c.outSent += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    watch(c, EPOLLOUT);
                    // Set again each time the socket is full, so the limit is on a stall and not
                    // on the whole reply: a slow client that keeps taking bytes stays connected.
                    setDeadline(c, Clock::now() + server.limits_.writeStall);
                    return;
                }
                close(c);
                return;
            }
            c.out.clear();
            c.outSent = 0;
            if (c.finished) {
                done(c);
                return;
            }
            // `out` is empty here, so the time to the next byte counts from when the last one was
            // handed to the socket.
            if (c.reply.byteInterval.count() > 0) {
                c.state = Connection::State::Pacing;
                watch(c, 0);
                setDeadline(c, Clock::now() + c.reply.byteInterval);
                return;
            }
            fill(c);
        }
    }

    void done(Connection& c) {
        if (!c.keepAlive) {
            // Closing with unread input would reset the connection and could lose the reply: the rest is
            // read and dropped until the client closes, for a second at most.
            ::shutdown(c.fd, SHUT_WR);
            c.state = Connection::State::Closing;
            c.in.clear();
            watch(c, EPOLLIN);
            setDeadline(c, Clock::now() + milliseconds(1000));
            return;
        }
        // Frees the old body now, so an idle connection does not hold it.
        c.reply = HttpReply{};
        c.state = Connection::State::Reading;
        watch(c, EPOLLIN);
        setDeadline(c, Clock::now() + server.limits_.headDeadline);
        // Bytes already taken from the socket raise no new epoll event, so without this mark a
        // request read along with the last one would wait for more input.
        c.queued = !c.in.empty();  // a request that came in behind this one: taken by drain()
    }

    // Takes the requests already read, one after another (not by recursion: a client may pipeline
    // thousands of tiny ones).
    void drain(std::uint64_t id) {
        for (;;) {
            // Looked up afresh on each round because process() may have closed the connection.
            auto it = connections.find(id);
            if (it == connections.end()) return;
            Connection& c = *it->second;
            if (c.state != Connection::State::Reading || !c.queued) return;
            // Cleared first: if the input holds only part of a request, process() returns without
            // a reply and the loop ends; done() sets the mark again after a reply.
            c.queued = false;
            process(c);
        }
    }

    // The deadline has passed; what that means depends on the state. The connection may be gone on
    // return.
    void onTimer(Connection& c) {
        switch (c.state) {
            case Connection::State::Reading:
                if (c.in.empty()) {
                    close(c);  // an idle connection: nothing to answer
                } else {
                    // Part of a request came but not the rest in time. It is parsed once more only
                    // for its request line, which goes into the refusal report.
                    ParsedHead parsed;
                    parseRequestHead(c.in, server.limits_, parsed);
                    refuse(c, 408, parsed.requestLine);
                }
                return;
            case Connection::State::Waiting: startSending(c); return;
            case Connection::State::Pacing:
                c.state = Connection::State::Sending;
                // Releases exactly one byte. A body of 3 bytes thus takes two intervals, since the
                // first went with the head.
                c.byteDue = true;
                fill(c);
                flush(c);
                return;
            case Connection::State::Sending:  // the client took nothing for too long
            case Connection::State::Closing: close(c); return;
        }
    }

    void onEvent(Connection& c, unsigned events) {
        if (c.state == Connection::State::Closing) {
            // readSome closes the connection itself once the client has ended its side.
            if (readSome(c)) c.in.clear();
            return;
        }
        if (c.state == Connection::State::Reading) {
            if (!readSome(c)) return;
            // If the head is valid at this size, its whole body is here as well, since both parts
            // are within their limits; process() then takes the request and keeps the excess as
            // the next one.
            if (c.in.size() > server.limits_.maxHeadBytes + server.limits_.maxBodyBytes) {
                ParsedHead parsed;
                if (parseRequestHead(c.in, server.limits_, parsed) != HeadParse::Done) {
                    refuse(c, parsed.refusal ? parsed.refusal : 431, parsed.requestLine);
                    return;
                }
            }
            process(c);
            return;
        }
        // Only the states that do not read come here; a reading connection learns of an error from
        // recv. This is how a client that left during a delay or between paced bytes is noticed.
        if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            close(c);
            return;
        }
        if (c.state == Connection::State::Sending && (events & EPOLLOUT) != 0) {
            fill(c);
            flush(c);
        }
    }

    void run() {
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kListenId;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, server.listenFd_, &ev);
        ev.data.u64 = kWakeId;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, server.wakeFd_, &ev);

        epoll_event events[256];
        while (!server.stopping_.load(std::memory_order_acquire)) {
            int timeout = -1;
            while (!timers.empty()) {
                const auto [when, id] = timers.top();
                auto it = connections.find(id);
                // A changed deadline leaves its old entry behind; comparing the times tells the
                // two apart without searching the queue.
                if (it == connections.end() || it->second->deadline != when) {
                    timers.pop();  // stale
                    continue;
                }
                const auto now = Clock::now();
                if (when <= now) {
                    timers.pop();
                    onTimer(*it->second);
                    // The timer may have completed a reply while another request was already
                    // buffered, so that one is taken now.
                    drain(id);
                    continue;
                }
                // The cast rounds down, so 2.7 ms would wait 2 and wake too early, and 0.4 ms
                // would not wait at all and spin. One more gives 3 and 1.
                timeout = static_cast<int>(std::chrono::duration_cast<milliseconds>(when - now).count() + 1);
                break;
            }
            const int n = ::epoll_wait(epoll, events, 256, timeout);
            // On an interrupted wait n is -1 and the loop body is skipped. The wake descriptor
            // needs no handling: it only ends the wait, and the loop condition then sees the stop
            // flag.
            for (int i = 0; i < n; ++i) {
                const std::uint64_t id = events[i].data.u64;
                if (id == kListenId) {
                    accept();
                } else if (id != kWakeId) {
                    auto it = connections.find(id);
                    // An earlier event or timer may have closed this connection after the event
                    // was collected.
                    if (it == connections.end()) continue;
                    onEvent(*it->second, events[i].events);
                    drain(id);
                }
            }
        }
        for (auto& [id, c] : connections) ::close(c->fd);
        connections.clear();
        ::close(epoll);
    }
};

HttpServer::HttpServer(Handler handler, HttpLimits limits) : handler_(std::move(handler)), limits_(limits) {}

HttpServer::~HttpServer() { stop(); }

// Port 0 lets the system choose; getsockname then overwrites `address` with the real port, which
// is kept in port_. On failure listenFd_ is back at -1, so stop() has nothing to close.
bool HttpServer::start(int port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, limits_.backlog) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
    return true;
}

void HttpServer::run() {
    Loop loop(*this);
    loop.run();
}

// May be called again, as the destructor does after an explicit stop: by then the thread is joined
// and both descriptors are -1. The flag stays set, so a loop started on this object afterwards
// would end at once.
void HttpServer::stop() {
    stopping_.store(true, std::memory_order_release);
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // Without this write the loop could sleep in epoll_wait with no timeout and not see the
        // flag.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    // The join comes before the closes because the loop uses both descriptors until it ends.
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

}  // namespace app::server
