#pragma once
// The small key-and-value document the maker's server sends for the rating prompt: a property list of
// <key> elements, each followed by a <string> or <integer> value,
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <plist version="1.0"><dict>
//     <key>CanRate</key><string>YES</string>
//     <key>Version</key><integer>1</integer>
//   </dict></plist>
//
// (a bare <dict> root is read too). It is outside input, so the reader is strict and bounded: a size cap,
// no recursion (a nested <dict> or <array> is refused, not descended into), the five XML entities and
// character references only (a DOCTYPE that declares entities of its own is refused), valid UTF-8, and
// every refusal says where: "line L, column C: ..." (columns count bytes).

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// Values as text: an <integer> is checked to be a 32-bit whole number and kept in its plain decimal form.
using KeyValues = std::map<std::string, std::string, std::less<>>;

struct KeyValueLimits {
    size_t maxBytes = 256 * 1024;
    size_t maxEntries = 1024;
    size_t maxKeyBytes = 256;
};

[[nodiscard]] std::optional<KeyValues> parseKeyValueDocument(std::string_view text, std::string* why = nullptr,
                                                             const KeyValueLimits& limits = {});

// The document for `values`, every value as a <string>. Text the reader cannot give back (a character
// XML cannot carry, invalid UTF-8) is the caller's to avoid.
[[nodiscard]] std::string writeKeyValueDocument(const KeyValues& values);

}  // namespace game
