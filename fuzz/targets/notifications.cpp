// The notification service's store (notifications.json in the data folder): a refusal says why, and
// what it reads is written back to a text that reads to the same notes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/notifications/NotificationStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto stored = platform::decodeNotifications(text, error);
    if (!stored) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Times beyond the clock saturate on the first read, so the written form is what must be stable.
    const std::string written = platform::encodeNotifications(*stored);
    const auto again = platform::decodeNotifications(written, error);
    if (!again || again->pending.size() != stored->pending.size() || again->badge != stored->badge) std::abort();
    if (platform::encodeNotifications(*again) != written) std::abort();
    return 0;
}
