#pragma once
// What the runners' option parsers share: strict number parsing and a walker that hands out a switch's value.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The whole text must be the number: "12x" and "" are refused.
inline bool parseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

inline bool parseFloat(std::string_view text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Walks the arguments one switch at a time; value() takes the next argument as the current switch's value.
class ArgumentWalker {
public:
    explicit ArgumentWalker(const std::vector<std::string>& args) : args_(args) {}

    [[nodiscard]] bool next() { return ++index_ < args_.size(); }
    [[nodiscard]] const std::string& arg() const { return args_[index_]; }

    // False, with "--switch needs a value" in `error`, when the switch is the last argument.
    [[nodiscard]] bool value(std::string& out, std::string& error) {
        if (index_ + 1 >= args_.size()) {
            error = arg() + " needs a value";
            return false;
        }
        out = args_[++index_];
        return true;
    }

private:
    const std::vector<std::string>& args_;
    size_t index_ = static_cast<size_t>(-1);
};

}  // namespace app
