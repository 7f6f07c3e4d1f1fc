/*
 * Turns addresses from scenes into size-capped HTTP requests, and their results into pictures or
 * log text. Both functions that start a request resolve the address through serverAddress()
 * themselves, so callers pass it with its token still in place. Neither of them asks
 * canDownload(); that is left to the caller, before the request. A picture goes from the request
 * on to decodePicture(), and a failure at either stage comes back as text in `error` with no
 * image.
 */
#include "core/ServerDownload.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "engine/net/Download.h"
#include "engine/net/PictureDecoder.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {
namespace {

engine::HttpOptions withCap(size_t cap) {
    engine::HttpOptions options;
    options.maxBodyBytes = cap;
    // Our own server's small files: five seconds without a byte a second is a dead transfer, and the
    // pictures of a list come one after another.
    options.lowSpeedTime = std::chrono::seconds(5);
    // Ends a transfer that trickles along just fast enough to pass the low-speed test.
    options.totalTimeout = std::chrono::milliseconds(20'000);
    return options;
}

}  // namespace

std::string serverAddress(std::string_view address) {
    const std::string_view token(kServerToken);
    if (address.substr(0, token.size()) != token) return std::string(address);
    std::string base = engine::PlayerPrefs::getString(kServerUrlKey, "");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(address.substr(token.size()));
}

bool canDownload(std::string_view address, bool checkReachability) {
    engine::Engine& e = engine::Engine::current();
    if (checkReachability && e.application().internetReachability() == engine::Reachability::NotReachable) {
        return false;
    }
    if (address.substr(0, std::string_view(kServerToken).size()) != kServerToken) return true;
    if (!engine::PlayerPrefs::getString(kServerUrlKey, "").empty()) return true;
    static engine::Static<bool> said{false};
    if (!said) {
        said = true;
        engine::Log::info(std::string("no maker's server is set (the setting \"") + kServerUrlKey +
                          "\"): its ads and promotions are not downloaded in this run");
    }
    return false;
}

engine::HttpOptions documentDownload() { return withCap(kDocumentBodyCap); }
engine::HttpOptions pictureDownload() { return withCap(kPictureBodyCap); }

std::shared_ptr<engine::HttpRequest> getDocument(std::string_view address) {
    return engine::Engine::current().http().get(serverAddress(address), documentDownload());
}

std::string downloadError(const engine::HttpResult& result) {
    const std::string what = result.error.empty() ? "HTTP status " + std::to_string(result.httpCode) : result.error;
    return engine::escapeForLog(result.url) + ": " + engine::escapeForLog(what);
}

std::string unreadableDocument(std::string_view kind, std::string_view address, std::string_view why) {
    return "the " + std::string(kind) + " from " + engine::escapeForLog(serverAddress(address)) +
           " cannot be read: " + engine::escapeForLog(why);
}

engine::Routine<DownloadedPicture> decodePicture(std::string bytes, int maxSide) {
    DownloadedPicture out;
    std::shared_ptr<engine::DecodeJob> job = engine::Engine::current().pictures().decode(bytes, maxSide);
    // Moved only after decode() has been given the bytes; the other way round it would get an
    // emptied string. They stay in the result even when decoding fails, so success is told by the
    // image alone.
    out.bytes = std::move(bytes);
    out.image = co_await engine::WaitForDecode(job);
    if (!out.image) out.error = engine::escapeForLog(job->error());
    co_return out;
}

// The address is taken by value because the routine can outlast the caller's string across its
// waits.
engine::Routine<DownloadedPicture> downloadPicture(std::string address, int maxSide) {
    auto request = engine::Engine::current().http().get(serverAddress(address), pictureDownload());
    engine::HttpResult result = co_await engine::WaitForDownload(request);
    DownloadedPicture out;
    if (result.status != engine::HttpStatus::Success) {
        out.error = downloadError(result);
        co_return out;
    }
    // Awaited apart from the co_return: clang 14 (the fuzz build) cannot compile the two together.
    out = co_await decodePicture(std::move(result.body), maxSide);
    // Only the body was moved out of `result`, so its url can still name the picture.
    // decodePicture() has already escaped its reason, so only the url is escaped here.
    if (!out.ok()) out.error = engine::escapeForLog(result.url) + ": " + out.error;
    co_return out;
}

}  // namespace game
