#include "engine/formats/JsonQuick.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace engine {
namespace {

using nlohmann::json;

// Recursive descent over the plain subset. Every method returns false both for text that is not JSON
// and for JSON outside the subset: the caller cannot tell them apart and does not need to.
class QuickReader {
public:
    QuickReader(std::string_view text, int maxDepth)
        : at_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

    bool document(json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return at_ == end_;
    }

private:
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    bool value(json& out, int depth) {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': return literal("true") && (out = true, true);
            case 'f': return literal("false") && (out = false, true);
            case 'n': return literal("null") && (out = nullptr, true);
            default: return number(out);
        }
    }

    bool object(json& out, int depth) {
        if (depth > maxDepth_) return false;
        ++at_;  // '{'
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        skipSpace();
        if (at_ != end_ && *at_ == '}') return ++at_, true;
        std::string key;
        for (;;) {
            skipSpace();
            if (at_ == end_ || *at_ != '"' || !string(key)) return false;
            skipSpace();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skipSpace();
            // A repeated key keeps its last value, as nlohmann's parser does.
            if (!value(members[key], depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == '}') return ++at_, true;
            if (*at_ != ',') return false;
            ++at_;
        }
    }

    bool array(json& out, int depth) {
        if (depth > maxDepth_) return false;
        ++at_;  // '['
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        skipSpace();
        if (at_ != end_ && *at_ == ']') return ++at_, true;
        for (;;) {
            skipSpace();
            if (!value(items.emplace_back(), depth)) return false;
            skipSpace();
            if (at_ == end_) return false;
            if (*at_ == ']') return ++at_, true;
            if (*at_ != ',') return false;
            ++at_;
        }
    }

    // Well-formed UTF-8 and the escapes, \u ones outside the surrogate range written as UTF-8; surrogate
    // pairs are left to the full parser, control characters and broken UTF-8 are not JSON at all.
    bool string(std::string& out) {
        ++at_;  // '"'
        out.clear();
        const char* run = at_;
        for (;;) {
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                out.append(run, at_);
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8Sequence()) return false;
                continue;
            }
            if (c != '\\') {
                ++at_;
                continue;
            }
            out.append(run, at_);
            if (++at_ == end_) return false;
            switch (*at_) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (!codePoint(out)) return false;
                    break;
                default: return false;
            }
            run = ++at_;
        }
    }

    // One multi-byte UTF-8 character (at_ on its first byte, left past it), checked as RFC 3629 and
    // nlohmann's parser check it: no overlong forms, no surrogates, nothing past U+10FFFF.
    bool utf8Sequence() {
        const auto b0 = static_cast<unsigned char>(*at_);
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF)
            more = 1;
        else if (b0 == 0xE0)
            more = 2, lo = 0xA0;
        else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF)
            more = 2;
        else if (b0 == 0xED)
            more = 2, hi = 0x9F;
        else if (b0 == 0xF0)
            more = 3, lo = 0x90;
        else if (b0 >= 0xF1 && b0 <= 0xF3)
            more = 3;
        else if (b0 == 0xF4)
            more = 3, hi = 0x8F;
        else
            return false;
        if (end_ - at_ <= more) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(at_[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
        }
        at_ += more + 1;
        return true;
    }

    // The four hex digits after "\u" (at_ on the 'u', left on the last digit), appended as UTF-8.
    bool codePoint(std::string& out) {
        if (end_ - at_ < 5) return false;
        unsigned cp = 0;
        for (int i = 1; i <= 4; ++i) {
            const char h = at_[i];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= unsigned(h - 'A' + 10);
            else
                return false;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        at_ += 4;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // JSON's number grammar. A whole number becomes unsigned when it has no sign and signed when it has
    // one, as in nlohmann's parser; one with a fraction or an exponent becomes a double, rounded as
    // strtod rounds (from_chars is exact too). Whole numbers of more than 18 digits go to the full parser.
    bool number(json& out) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !digit(*at_)) return false;
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        const char* digitsEnd = at_;
        bool whole = true;
        if (at_ != end_ && *at_ == '.') {
            whole = false;
            ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            whole = false;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        if (whole) {
            const char* digits = start + (negative ? 1 : 0);
            if (digitsEnd - digits > 18) return false;
            std::int64_t v = 0;
            for (const char* p = digits; p != digitsEnd; ++p) v = v * 10 + (*p - '0');
            if (negative)
                out = json::number_integer_t(-v);
            else
                out = json::number_unsigned_t(v);
            return true;
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(start, at_, v);
        if (ec != std::errc() || end != at_) return false;  // out of range: the full parser decides
        out = v;
        return true;
    }

    const char* at_;
    const char* end_;
    int maxDepth_;  // containers inside containers, counted as parseJsonTree counts them
};

}  // namespace

std::optional<nlohmann::json> parseJsonQuick(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes) return std::nullopt;
    nlohmann::json out;
    if (!QuickReader(text, limits.maxDepth).document(out)) return std::nullopt;
    return out;
}

}  // namespace engine
