#pragma once
// Plain sockets to a loopback server, for requests no HTTP library would send: odd targets, a head a byte
// at a time, hundreds of clients at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace game::test {

// A connected socket with send and receive timeouts, or -1.
inline int connectLoopback(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything until the server closes (or the timeout, or `limit` bytes).
inline std::string readAll(int fd, size_t limit = 64u << 20) {
    std::string out;
    char buffer[16384];
    while (out.size() < limit) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Sends `raw` on a new connection and returns all the server sends back.
inline std::string exchange(int port, const std::string& raw) {
    const int fd = connectLoopback(port);
    if (fd < 0) return "<no connection>";
    sendAll(fd, raw);
    std::string out = readAll(fd);
    ::close(fd);
    return out;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 for anything else.
inline int statusOf(const std::string& reply) {
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
    return std::atoi(reply.c_str() + 9);
}

inline std::string bodyOf(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

// A GET with Host and "Connection: close", so the reply ends with the connection.
inline std::string get(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n",
                       const char* method = "GET") {
    return std::string(method) + " " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
}

}  // namespace game::test
