#pragma once
// One value of a content file as the field readers see it: a read-only view of a JSON value. It keeps the
// JSON library out of the headers that every behaviour's registration includes; the accessors live in
// FieldValue.cpp, the one place that parses their meaning.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class FieldValue {
public:
    FieldValue(const nlohmann::json& value) noexcept : value_(&value) {}  // NOLINT: a view, made implicitly

    [[nodiscard]] bool isNull() const noexcept;
    [[nodiscard]] bool isBool() const noexcept;
    [[nodiscard]] bool isInteger() const noexcept;  // a whole number
    [[nodiscard]] bool isNumber() const noexcept;   // whole or not
    [[nodiscard]] bool isString() const noexcept;
    [[nodiscard]] bool isArray() const noexcept;
    [[nodiscard]] bool isObject() const noexcept;

    // Each of these expects the matching is...() to hold.
    [[nodiscard]] bool asBool() const;
    [[nodiscard]] std::int64_t asInt() const;
    [[nodiscard]] double asDouble() const;
    [[nodiscard]] std::string asString() const;
    [[nodiscard]] std::size_t size() const noexcept;  // elements of an array
    [[nodiscard]] FieldValue operator[](std::size_t index) const;

    // What the value is, for messages: "string", "int", "list", "null", ...
    [[nodiscard]] std::string kind() const;
    [[nodiscard]] const nlohmann::json& json() const noexcept { return *value_; }

private:
    const nlohmann::json* value_;
};

namespace detail {
std::string jsonKind(const nlohmann::json& v);
}  // namespace detail

}  // namespace engine
