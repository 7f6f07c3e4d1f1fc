#pragma once
// JSON from outside (server documents, content, stored records) through nlohmann-json.
// Nothing here throws: bad input gives an empty result and a reason.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Limits are checked before and during parsing, so hostile input never builds a huge or deep tree.
struct JsonLimits {
    size_t maxBytes = 1 << 20;
    int maxDepth = 64;  // nested arrays/objects; a lone scalar has depth 0
};

// Parses one JSON value (trailing garbage is an error).
[[nodiscard]] std::optional<nlohmann::json> parseJsonTree(std::string_view text, std::string* error = nullptr,
                                                          JsonLimits limits = {});

namespace json_detail {
// Each returns false, leaving `out` as it was, when the value has the wrong type or does not fit.
bool convert(const nlohmann::json& value, int& out);
bool convert(const nlohmann::json& value, float& out);
bool convert(const nlohmann::json& value, double& out);
bool convert(const nlohmann::json& value, bool& out);
bool convert(const nlohmann::json& value, std::string& out);
bool convert(const nlohmann::json& value, std::vector<std::string>& out);
bool convert(const nlohmann::json& value, std::vector<int>& out);

const char* typeName(const int*);
const char* typeName(const float*);
const char* typeName(const double*);
const char* typeName(const bool*);
const char* typeName(const std::string*);
const char* typeName(const std::vector<std::string>*);
const char* typeName(const std::vector<int>*);

void setError(std::string* error, std::string text);
}  // namespace json_detail

// Describes a plain struct read from a flat JSON object: each field is filled from the key of the
// same name. Absent keys keep the struct's defaults, unknown keys are ignored, and a present key of
// the wrong type rejects the whole record with `out` untouched.
//
//   static const auto record = FlatRecord<AdConfig>()
//       .field("app_id", &AdConfig::app_id).field("interval", &AdConfig::interval);
template <class T>
class FlatRecord {
public:
    template <class M>
    FlatRecord& field(std::string name, M T::*member) {
        fields_.push_back({std::move(name), Member(member)});
        return *this;
    }

    bool read(const nlohmann::json& object, T& out, std::string* error = nullptr) const {
        if (!object.is_object()) {
            json_detail::setError(error, "record is not a JSON object");
            return false;
        }
        T staged = out;  // filled first so a rejected record leaves `out` as it was
        for (const Field& f : fields_) {
            auto it = object.find(f.name);
            if (it == object.end()) continue;
            bool ok = std::visit(
                [&](auto member) {
                    if (json_detail::convert(*it, staged.*member)) return true;
                    json_detail::setError(error,
                                          "key '" + f.name + "' should be " + json_detail::typeName(&(staged.*member)));
                    return false;
                },
                f.member);
            if (!ok) return false;
        }
        out = std::move(staged);
        return true;
    }

    bool readText(std::string_view text, T& out, std::string* error = nullptr, JsonLimits limits = {}) const {
        std::optional<nlohmann::json> tree = parseJsonTree(text, error, limits);
        return tree && read(*tree, out, error);
    }

private:
    using Member = std::variant<int T::*, float T::*, double T::*, bool T::*, std::string T::*,
                                std::vector<std::string> T::*, std::vector<int> T::*>;
    struct Field {
        std::string name;
        Member member;
    };
    std::vector<Field> fields_;
};

}  // namespace engine
