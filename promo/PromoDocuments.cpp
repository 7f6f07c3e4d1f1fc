/*
 * Turns the promotion server's JSON texts into records and builds store addresses. The descriptor
 * is walked by hand over a parsed tree, while the links and names documents go through tables that
 * tie each key to a field. The three readers parse under the same limits and give nullopt on
 * failure, with the reason in `why` when the caller passed one. A record is handed out only once
 * the whole text has been accepted, so callers never see a half-filled one.
 */
#include "promo/PromoDocuments.h"

#include <cctype>

#include "core/ServerDownload.h"
#include "engine/formats/Json.h"

namespace game {
namespace {

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

engine::JsonLimits documentLimits() { return {kDocumentBodyCap, 16}; }

// An absent key counts as success and leaves `out` as it was, so a fresh item keeps its empty
// string. A value that is present but not a string fails, JSON null included. The type is tested
// first because get<std::string>() throws on any other type.
bool readText(const nlohmann::json& object, const char* key, std::string& out, std::string* why) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) {
        say(why, std::string("'") + key + "' is not a text");
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<CrossPromoDescriptor> parseCrossPromoDescriptor(std::string_view json, std::string* why) {
    std::string error;
    std::optional<nlohmann::json> tree = engine::parseJsonTree(json, &error, documentLimits());
    if (!tree) {
        say(why, error);
        return std::nullopt;
    }
    if (!tree->is_object()) {
        say(why, "the descriptor is not a JSON object");
        return std::nullopt;
    }
    CrossPromoDescriptor d;
    if (auto v = tree->find(KEY_VERSION); v != tree->end()) {
        // 3 passes the first test, while 3.0 and "3" fail it and take the whole descriptor with
        // them.
        if (!v->is_number_integer() || !engine::json_detail::convert(*v, d.Version)) {
            say(why, "'Version' is not a whole number");
            return std::nullopt;
        }
    }
    const std::string listKey = std::string(KEY_APPLIST) + KEY_ANDROID;
    if (auto list = tree->find(listKey); list != tree->end()) {
        if (!list->is_array()) {
            say(why, "'" + listKey + "' is not a list");
            return std::nullopt;
        }
        for (const nlohmann::json& node : *list) {
            // The cap is tested before the entry is looked at. Of 40 entries the first 32 are
            // kept, and a malformed 35th does not fail the descriptor.
            if (static_cast<int>(d.Items.size()) == kMaxPromoApps) break;
            if (!node.is_object()) {
                say(why, "an entry of '" + listKey + "' is not an object");
                return std::nullopt;
            }
            AppItem item;  // parseItem
            // The || chain stops at the first bad field, so `why` names that one.
            if (!readText(node, "AppTitle", item.AppTitle, why) || !readText(node, "IconUrl", item.IconUrl, why) ||
                !readText(node, "Id", item.Id, why)) {
                return std::nullopt;
            }
            d.Items.push_back(std::move(item));
        }
    }
    // Counted from the entries kept, not read from the document, so a loop up to AppsCount stays
    // inside Items.
    d.AppsCount = static_cast<int>(d.Items.size());
    return d;
}

std::optional<Credentials> parseLinksDocument(std::string_view json, std::string* why) {
    // The table is built on the first call and reused by later ones.
    static const auto reader = engine::FlatRecord<Credentials>()
                                   .field("Gameurl1", &Credentials::Gameurl1)
                                   .field("Gameurl2", &Credentials::Gameurl2)
                                   .field("Gameurl3", &Credentials::Gameurl3)
                                   .field("Gameurl4", &Credentials::Gameurl4);
    Credentials out;
    if (!reader.readText(json, out, why, documentLimits())) return std::nullopt;
    return out;
}

std::optional<NamesAndDescription> parseNamesDocument(std::string_view json, std::string* why) {
    using N = NamesAndDescription;
    static const auto reader = engine::FlatRecord<N>()
                                   .field("GameName1", &N::GameName1)
                                   .field("GameDesc1", &N::GameDesc1)
                                   .field("GameName2", &N::GameName2)
                                   .field("GameDesc2", &N::GameDesc2)
                                   .field("GameName3", &N::GameName3)
                                   .field("GameDesc3", &N::GameDesc3)
                                   .field("GameName4", &N::GameName4)
                                   .field("GameDesc4", &N::GameDesc4);
    N out;
    if (!reader.readText(json, out, why, documentLimits())) return std::nullopt;
    return out;
}

std::string storeDetailsUrl(std::string_view id) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "https://play.google.com/store/apps/details?id=";
    // The bytes are taken as unsigned because a negative char would be undefined for isalnum and
    // would give a negative index into `hex`.
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Any other byte becomes % and two hex digits, high half first: '&' is 0x26, so c >> 4
            // gives 2, c & 15 gives 6, and "%26" is added. An identifier therefore cannot start a
            // second query parameter.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace game
