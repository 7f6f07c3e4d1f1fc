#pragma once
// Downloads from the maker's server: where it is, and what each kind of download may take.
//
// Addresses in scenes that start with "{server}" are on the maker's server; the server's own address is
// the stored setting "MakerServerUrl" (scripts/play points it at the local stunts-server), so no address
// is built into the logic. Every download passes its own body cap, and pictures are decoded off the
// frame thread with a side limit for their use.

#include <memory>
#include <string>
#include <string_view>

#include "engine/frame/Routine.h"
#include "engine/net/HttpClient.h"

namespace engine {
struct Image;
}

namespace game {

inline constexpr const char* kServerUrlKey = "MakerServerUrl";
inline constexpr const char* kServerToken = "{server}";

// Configuration, descriptors and the other documents; pictures.
inline constexpr size_t kDocumentBodyCap = 256 * 1024;
inline constexpr size_t kPictureBodyCap = 1024 * 1024;
// Icons are shown small; the promotion and house-ad pictures fill a panel at most.
inline constexpr int kIconMaxSide = 512;
inline constexpr int kPanelPictureMaxSide = 2048;

// The address with a leading "{server}" replaced by the stored server address (without a trailing "/").
[[nodiscard]] std::string serverAddress(std::string_view address);
// Whether a download from `address` is worth starting: the device is online (unless the caller does not
// ask) and, for an address on the
// maker's server, a server is set. Without one (a game not started by scripts/play) the downloads are
// skipped as if offline, said once a run in the log.
[[nodiscard]] bool canDownload(std::string_view address, bool checkReachability = true);

[[nodiscard]] engine::HttpOptions documentDownload();
[[nodiscard]] engine::HttpOptions pictureDownload();

// GET of a document with its cap; the address goes through serverAddress().
[[nodiscard]] std::shared_ptr<engine::HttpRequest> getDocument(std::string_view address);

// A picture: the bytes as downloaded and the decoded picture, or the reason it failed.
struct DownloadedPicture {
    std::string bytes;
    std::shared_ptr<const engine::Image> image;
    std::string error;  // empty on success
    [[nodiscard]] bool ok() const noexcept { return image != nullptr; }
};

// Downloads a picture with the picture cap and decodes it on the decoder's thread, refusing one with a
// side over maxSide. Run it from a behaviour's routine (co_await).
[[nodiscard]] engine::Routine<DownloadedPicture> downloadPicture(std::string address, int maxSide);
// Decodes bytes already at hand (a cached icon) the same way.
[[nodiscard]] engine::Routine<DownloadedPicture> decodePicture(std::string bytes, int maxSide);

// The text a failed download logs: its address, then curl's message or the status, both escaped for the
// log ("http://host/a.json: HTTP status 404"). The caller puts its component before it.
[[nodiscard]] std::string downloadError(const engine::HttpResult& result);
// A line about a document that arrived but cannot be taken: "the KIND from ADDRESS cannot be read: WHY",
// the address and the reason escaped.
[[nodiscard]] std::string unreadableDocument(std::string_view kind, std::string_view address, std::string_view why);

}  // namespace game
