#include "menus/RatingDocuments.h"

#include <algorithm>

#include "core/ServerDownload.h"
#include "engine/base/Log.h"
#include "engine/net/Download.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/IncentiveRating.h"

namespace game {
namespace {

// A value from the server as the log shows it: quoted, escaped and cut short.
std::string forLog(const std::string& value) { return "\"" + engine::escapeForLog(value, 40) + "\""; }

// Copies the document's value of `key` into the stored settings as a string; true when it was there.
bool storeString(const KeyValues& values, const char* key, const std::string& who) {
    auto it = values.find(key);
    if (it == values.end()) return false;
    engine::PlayerPrefs::setString(key, it->second);
    engine::Log::info(who + ": \"" + key + "\" is " + forLog(it->second));
    return true;
}

}  // namespace

engine::Routine<std::optional<KeyValues>> fetchKeyValues(std::string address, std::string who) {
    if (address.empty()) {
        engine::Log::info(who + ": no document address is set; nothing is fetched");
        co_return std::nullopt;
    }
    // Without a maker's server the shared download check says so once a run.
    if (!canDownload(address)) co_return std::nullopt;
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(address));
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error(who + ": " + downloadError(result));
        co_return std::nullopt;
    }
    std::string why;
    std::optional<KeyValues> values = parseKeyValueDocument(result.body, &why, {kDocumentBodyCap});
    if (!values) engine::Log::error(who + ": " + unreadableDocument("document", address, why));
    co_return values;
}

void Rating::reflect(engine::TypeBuilder<Rating>& b) { b.field("serverUrl", &Rating::serverUrl); }

void Rating::start() { startRoutine(ReadRatingDocument()); }

engine::Routine<> Rating::ReadRatingDocument() {
    std::optional<KeyValues> values = co_await fetchKeyValues(serverUrl, "Rating");
    ended_ = true;
    if (!values) co_return;
    ratingDictionary = std::move(*values);
    storeString(ratingDictionary, "CanRate", "Rating");
}

void GetSplashLink::reflect(engine::TypeBuilder<GetSplashLink>& b) {
    b.field("mainServerUrl", &GetSplashLink::mainServerUrl);
}

void GetSplashLink::start() { startRoutine(ReadSplashDocument()); }

engine::Routine<> GetSplashLink::ReadSplashDocument() {
    std::optional<KeyValues> values = co_await fetchKeyValues(mainServerUrl, "GetSplashLink");
    ended_ = true;
    if (!values) co_return;
    ratingDictionary = std::move(*values);
    if (!storeString(ratingDictionary, "CanshowCustomPopup", "GetSplashLink")) co_return;
    // The popup looked when the menu opened, before the answer was here.
    if (CheckRating* check = engine::findObjectOfType<CheckRating>()) check->CheckIncentivePopup();
}

}  // namespace game
