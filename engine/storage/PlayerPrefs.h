#pragma once
// The stored settings of the running engine, in the spelling game code uses. Every read takes a default.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    [[nodiscard]] static int32_t getInt(std::string_view key, int32_t defaultValue = 0);
    [[nodiscard]] static float getFloat(std::string_view key, float defaultValue = 0.0f);
    [[nodiscard]] static std::string getString(std::string_view key, std::string_view defaultValue = {});
    static void setInt(std::string_view key, int32_t value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    [[nodiscard]] static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    // Writes are committed at the end of every frame anyway; this commits now.
    static void save();
};

}  // namespace engine
