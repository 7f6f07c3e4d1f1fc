#pragma once
// What every route of the records server answers with: a JSON body, or a refusal naming its reason; and
// the one way a path or query number is read.

#include <httplib.h>

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace records {

inline void reply(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

inline void refuse(httplib::Response& res, int status, const std::string& message) {
    reply(res, status, nlohmann::json{{"error", message}});
}

// A whole decimal number, or nothing (no sign games, no trailing text).
inline std::optional<std::int64_t> number(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace records
