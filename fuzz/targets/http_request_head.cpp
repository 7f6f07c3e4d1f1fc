// stunts-server's request head reader on any bytes: a head it takes lies within the input and its limit,
// has a method and a target, and a refusal has a status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/server/HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    app::server::HttpLimits limits;
    limits.maxHeadBytes = 2048;
    limits.maxHeaders = 20;
    app::server::ParsedHead head;
    switch (app::server::parseRequestHead(input, limits, head)) {
        case app::server::HeadParse::Done:
            if (head.headBytes > size || head.headBytes > limits.maxHeadBytes) std::abort();
            if (head.bodyBytes > limits.maxBodyBytes || head.request.headers.size() > limits.maxHeaders) std::abort();
            if (head.request.method.empty() || head.request.target.empty() || head.request.target[0] != '/')
                std::abort();
            (void)app::server::queryParams(head.request.query);
            (void)app::server::isLoopbackHost(head.request.host);
            break;
        case app::server::HeadParse::Refused:
            if (head.refusal < 400 || head.refusal > 599) std::abort();
            break;
        case app::server::HeadParse::Incomplete:
            if (size > limits.maxHeadBytes) std::abort();  // past the limit it must decide
            break;
    }
    return 0;
}
