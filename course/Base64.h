#pragma once
// The author's replay travels inside the course file as base64 text.

#include <optional>
#include <string>
#include <string_view>

namespace course {

[[nodiscard]] std::string encodeBase64(std::string_view bytes);
// nullopt for text that is not base64 (wrong letters, padding or length).
[[nodiscard]] std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace course
