/*
 * Parses JSON text into a tree under size and depth limits, then converts single values to C++
 * types with strict checks. parseJsonTree() refuses oversized text first, then lets the nlohmann
 * parser drive TreeBuilder, whose callbacks return false to stop the parse. The convert()
 * overloads write their output only on success, and with typeName() and setError() they serve the
 * record reader in the header.
 */
#include "engine/formats/Json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {
namespace {

using nlohmann::json;

// Builds the tree from SAX events so depth is checked before a deeper container exists, and errors
// arrive as values instead of exceptions.
class TreeBuilder {
public:
    explicit TreeBuilder(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(json::number_integer_t v) { return add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return add(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(v); }
    bool string(json::string_t& v) { return add(std::move(v)); }
    bool binary(json::binary_t&) { return false; }  // never produced by the text parser

    bool start_object(std::size_t) { return open(json::value_t::object); }
    // Creates the member as null and remembers its slot; the value event that follows fills it. A
    // repeated key finds the same slot, so the last value wins: {"a":1,"a":2} yields 2.
    bool key(json::string_t& k) {
        pendingSlot_ = &(*stack_.back())[std::move(k)];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] json& root() { return root_; }

private:
    // Stores a value as the root, the next array element or the pending member, and returns its
    // address in the tree, which open() needs to push the new container.
    json* place(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *pendingSlot_ = std::move(value);
        return pendingSlot_;
    }
    bool add(json value) {
        place(std::move(value));
        return true;
    }
    bool open(json::value_t type) {
        // The stack holds the containers already open. With a limit of 1, [1] passes and the inner
        // bracket of [[1]] is refused before anything is made for it.
        if (static_cast<int>(stack_.size()) >= maxDepth_) {
            error_ = "nesting deeper than " + std::to_string(maxDepth_);
            return false;
        }
        stack_.push_back(place(json(type)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    int maxDepth_;
    json root_;
    std::vector<json*> stack_;  // pointers stay valid: a container is only appended to while on top
    json* pendingSlot_ = nullptr;
    std::string error_;
};

template <class Float>
bool convertFloat(const json& value, Float& out) {
    if (!value.is_number()) return false;
    double v = value.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<Float>::max())) return false;
    out = static_cast<Float>(v);
    return true;
}

template <class Element>
bool convertArray(const json& value, std::vector<Element>& out) {
    if (!value.is_array()) return false;
    // Filled aside so that one bad element leaves `out` alone: [1, 2.5] read as ints fails whole.
    // An empty array succeeds and empties `out`.
    std::vector<Element> items(value.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!json_detail::convert(value[i], items[i])) return false;
    }
    out = std::move(items);
    return true;
}

}  // namespace

std::optional<nlohmann::json> parseJsonTree(std::string_view text, std::string* error, JsonLimits limits) {
    // Text of exactly maxBytes still passes.
    if (text.size() > limits.maxBytes) {
        json_detail::setError(error, "JSON text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                                         std::to_string(limits.maxBytes));
        return std::nullopt;
    }
    TreeBuilder builder(limits.maxDepth);
    if (!json::sax_parse(text.begin(), text.end(), &builder)) {
        // A refusal by open() has its own message and a syntax error has the parser's; the fixed
        // text covers a stop that left neither.
        json_detail::setError(error, builder.error().empty() ? "JSON parse failed" : builder.error());
        return std::nullopt;
    }
    return std::move(builder.root());
}

namespace json_detail {

bool convert(const json& value, int& out) {
    constexpr auto lo = std::numeric_limits<int32_t>::min();
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    // Must come before the signed test, because is_number_integer() is also true for unsigned
    // values and a huge one would wrap when read as int64_t. Here 3000000000 is refused, being
    // above 2147483647.
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(hi)) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        if (v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (value.is_number_float()) {
        // 3.0 is an integer written as a float; 3.5 is not.
        double v = value.get<double>();
        // The range is checked before the cast, since casting an out-of-range double to int is
        // undefined.
        if (!std::isfinite(v) || std::trunc(v) != v || v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

bool convert(const json& value, float& out) { return convertFloat(value, out); }
bool convert(const json& value, double& out) { return convertFloat(value, out); }

bool convert(const json& value, bool& out) {
    // No numbers or strings stand in for a bool: 0, 1 and "true" are refused.
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

bool convert(const json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

bool convert(const json& value, std::vector<std::string>& out) { return convertArray(value, out); }
bool convert(const json& value, std::vector<int>& out) { return convertArray(value, out); }

// The pointer only selects the overload and is never read. The results complete a sentence such as
// "key 'interval' should be an int".
const char* typeName(const int*) { return "an int"; }
const char* typeName(const float*) { return "a float"; }
const char* typeName(const double*) { return "a double"; }
const char* typeName(const bool*) { return "a bool"; }
const char* typeName(const std::string*) { return "a string"; }
const char* typeName(const std::vector<std::string>*) { return "an array of strings"; }
const char* typeName(const std::vector<int>*) { return "an array of ints"; }

void setError(std::string* error, std::string text) {
    // A null `error` means the caller does not want the reason, so the text is dropped.
    if (error) *error = std::move(text);
}

}  // namespace json_detail
}  // namespace engine
