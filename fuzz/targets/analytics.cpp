// The analytics client's files in the data folder: the stored tracking answer (analytics/tracking.json)
// and the search for a torn last line of analytics/events.jsonl.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/EventLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto answer = platform::AnalyticsClient::decodeTrackingStatus(text)) {
        // An answer read is one the client could have written.
        const std::string written =
            std::string("{\"authorization\": \"") + platform::trackingAuthorizationName(*answer) + "\"}\n";
        if (platform::AnalyticsClient::decodeTrackingStatus(written) != answer) std::abort();
    }
    // The whole lines end after a line break or at the start, and what follows holds none.
    const std::string_view tail(text);
    const std::size_t end = platform::wholeLinesEnd(tail, 0);
    if (end > tail.size() || (end > 0 && tail[end - 1] != '\n')) std::abort();
    if (tail.substr(end).find('\n') != std::string_view::npos) std::abort();
    // A tail that starts inside the file either finds a line break or says it cannot tell.
    const std::size_t inside = platform::wholeLinesEnd(tail, 100);
    if (inside != std::string_view::npos && inside != end + 100) std::abort();
    if (inside == std::string_view::npos && tail.find('\n') != std::string_view::npos) std::abort();
    return 0;
}
