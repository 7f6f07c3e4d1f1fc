/*
 * Reads a small property list into a map of text values and writes such a map back as a document.
 * Reading is a single forward pass: size and encoding are checked for the whole text first, then a
 * cursor moves through prolog, root and key-value pairs, each step leaving it just behind what it
 * took. The first failure is recorded with its offset and every caller above returns false, so a
 * document gives either all its pairs or none. The writer escapes what the reader would otherwise
 * take as markup or change.
 */
#include "menus/KeyValueDocument.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace game {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ASCII only, and looser than XML in that a digit, '-' or '.' may come first. Any other byte ends
// the name.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.';
}

// The characters XML allows in a document.
bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a character that isXmlChar has accepted; entity() checks this before the call, so no
// surrogate and nothing above 0x10FFFF arrives here. The lead byte takes the top bits and each
// following byte takes six more: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Text of the document quoted in a reason: at most 40 bytes (not cutting a character), blanks for line ends
// and tabs, so that a hostile document cannot write long or extra log lines.
std::string excerpt(std::string_view text) {
    constexpr size_t kMost = 40;
    size_t cut = text.size();
    if (cut > kMost) {
        // text[cut] is the first byte left out. While it is a continuation byte the cut would
        // split a character, so it moves back to the lead byte: with a three-byte character at
        // offsets 39 to 41, the cut goes from 40 to 39.
        cut = kMost;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string out(text.substr(0, cut));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    if (cut < text.size()) out += "...";
    return out;
}

// One element tag as read: <name attrs>, </name> or <name attrs/>.
struct Tag {
    // A view into the document text, not a copy, so a Tag must not outlive that text.
    std::string_view name;
    bool closing = false;
    bool empty = false;  // <name/>
    size_t at = 0;       // offset of its '<'
};

// Serves one document: the cursor only moves forward and read() moves the collected values out, so
// a Reader is not used twice. The parsing methods return true with i_ behind what they read, or
// false once fail() has recorded a reason.
class Reader {
public:
    Reader(std::string_view s, const KeyValueLimits& limits) : s_(s), limits_(limits) {}

    // Pairs collected before a failure are dropped with the Reader. `why` may be null, and it is
    // left untouched on success.
    std::optional<KeyValues> read(std::string* why) {
        if (!document()) {
            if (why) *why = where(errorAt_) + error_;
            return std::nullopt;
        }
        return std::move(values_);
    }

private:
    // Returns false in every case, so that callers can write `return fail(...)`. Only the first
    // reason is kept, and an empty error_ means that there is none yet, so a message must not be
    // empty.
    bool fail(size_t at, std::string message) {
        if (error_.empty()) {
            errorAt_ = at;
            error_ = std::move(message);
        }
        return false;
    }

    [[nodiscard]] std::string where(size_t at) const {
        size_t line = 1, column = 1;
        for (size_t k = 0; k < at && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    }

    // substr throws when its start lies beyond the end, so i_ must never exceed s_.size(). At the
    // very end it yields an empty view, which matches nothing asked for here.
    [[nodiscard]] bool startsWith(std::string_view what) const { return s_.substr(i_, what.size()) == what; }
    [[nodiscard]] bool atEnd() const { return i_ >= s_.size(); }

    // The document: an optional declaration, comments and a DOCTYPE, then <plist><dict>...</dict></plist>
    // or a bare <dict>, then nothing but comments and blanks.
    bool document() {
        // Comes first, so that no later scan runs over a text above the limit.
        if (s_.size() > limits_.maxBytes) {
            return fail(0, "the document is " + std::to_string(s_.size()) + " bytes, more than the " +
                               std::to_string(limits_.maxBytes) + " allowed");
        }
        if (!checkEncoding()) return false;
        // The byte order mark is a valid character to checkEncoding but not a blank to skipMisc,
        // so it has to be stepped over here.
        if (startsWith("\xEF\xBB\xBF")) i_ += 3;
        // The character after "<?xml" is checked so that a longer name such as "<?xml-stylesheet"
        // is not taken for the declaration; skipMisc then refuses it. What the declaration says,
        // its encoding included, is not looked at.
        if (startsWith("<?xml") && i_ + 5 < s_.size() && (isSpace(s_[i_ + 5]) || s_[i_ + 5] == '?')) {
            if (!skipPast("?>", "an XML declaration that never ends")) return false;
        }
        bool doctypeSeen = false;
        // Each round skips blanks and comments, so these may stand on both sides of the DOCTYPE.
        // The loop ends at the first thing that is not a DOCTYPE, which must be the root tag.
        for (;;) {
            if (!skipMisc()) return false;
            if (!startsWith("<!DOCTYPE")) break;
            if (doctypeSeen) return fail(i_, "a second DOCTYPE");
            doctypeSeen = true;
            if (!doctype()) return false;
        }
        Tag root;
        if (!tag(root)) return false;
        if (root.closing) return fail(root.at, "</" + std::string(root.name) + "> with nothing open");
        if (root.name == "plist") {
            if (root.empty) return fail(root.at, "an empty <plist/>: no <dict> in it");
            if (!skipMisc()) return false;
            Tag d;
            if (!tag(d)) return false;
            if (d.name != "dict" || d.closing) return fail(d.at, "expected <dict> in <plist>, found " + show(d));
            if (!dict(d)) return false;
            if (!skipMisc()) return false;
            // The <plist> holds exactly one <dict>: a second one is met here, where only </plist>
            // will do.
            Tag end;
            if (!tag(end)) return false;
            if (end.name != "plist" || !end.closing) return fail(end.at, "expected </plist>, found " + show(end));
        } else if (root.name == "dict") {
            if (!dict(root)) return false;
        } else {
            return fail(root.at, "expected <plist> or <dict>, found " + show(root));
        }
        if (!skipMisc()) return false;
        if (!atEnd()) return fail(i_, "more after the end of the document");
        return true;
    }

    // Valid UTF-8 of characters XML allows, checked once for the whole text so that values need no check.
    bool checkEncoding() {
        for (size_t k = 0; k < s_.size();) {
            const auto b = static_cast<unsigned char>(s_[k]);
            uint32_t c = 0;
            size_t n = 0;
            if (b < 0x80) {
                c = b;
                n = 1;
            } else if (b >= 0xC2 && b <= 0xDF) {
                // Lead bytes C0 and C1 could only start overlong forms and are already refused by
                // the range above, which is why the overlong test below has no two-byte case.
                c = b & 0x1F;
                n = 2;
            } else if (b >= 0xE0 && b <= 0xEF) {
                c = b & 0x0F;
                n = 3;
            } else if (b >= 0xF0 && b <= 0xF4) {
                c = b & 0x07;
                n = 4;
            } else {
                return fail(k, "not UTF-8 text (byte " + std::to_string(b) + ")");
            }
            // Must come before the inner loop, which reads up to s_[k + n - 1].
            if (k + n > s_.size()) return fail(k, "not UTF-8 text (a character cut short)");
            for (size_t j = 1; j < n; ++j) {
                const auto t = static_cast<unsigned char>(s_[k + j]);
                if ((t & 0xC0) != 0x80) return fail(k, "not UTF-8 text (a broken character)");
                c = (c << 6) | (t & 0x3F);
            }
            // An overlong form spells a character in more bytes than it needs. E0 80 AF decodes to
            // 0x2F, which is below 0x800, the least value that needs three bytes, so it is
            // refused.
            const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
            if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
                return fail(k, "not UTF-8 text (an invalid character)");
            }
            if (!isXmlChar(c)) return fail(k, "a control character (" + std::to_string(c) + ") in the document");
            k += n;
        }
        return true;
    }

    // Leaves the cursor just behind `end`. On failure the reported place is where the search
    // began.
    bool skipPast(std::string_view end, const char* unterminated) {
        const size_t from = i_;
        const size_t at = s_.find(end, i_);
        if (at == std::string_view::npos) return fail(from, unterminated);
        i_ = at + end.size();
        return true;
    }

    // Blanks and comments between elements.
    bool skipMisc() {
        for (;;) {
            while (!atEnd() && isSpace(s_[i_])) ++i_;
            if (startsWith("<!--")) {
                // The opener is passed before the search, so that its own dashes cannot serve as
                // the end: "<!-->" does not close itself.
                i_ += 4;
                if (!skipPast("-->", "a comment that never ends")) return false;
                continue;
            }
            if (startsWith("<?")) return fail(i_, "a processing instruction (only the XML declaration is read)");
            return true;
        }
    }

    // <!DOCTYPE name PUBLIC "..." "..."> without an internal subset: a subset could declare entities.
    bool doctype() {
        const size_t from = i_;
        i_ += 9;
        // Holds the quote character while inside a quoted identifier, where '>' and '[' are plain
        // text. The other kind of quote does not end it.
        char quote = 0;
        for (; !atEnd(); ++i_) {
            const char c = s_[i_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                return fail(i_, "a DOCTYPE with declarations of its own (entities are not read)");
            } else if (c == '>') {
                ++i_;
                return true;
            }
        }
        return fail(from, "a DOCTYPE that never ends");
    }

    [[nodiscard]] static std::string show(const Tag& t) {
        return std::string(t.closing ? "</" : "<") + std::string(t.name) + (t.empty ? "/>" : ">");
    }

    // A tag at the current position; attributes are read for their syntax and not kept.
    bool tag(Tag& t) {
        // Clears what an earlier use left behind, since the flags below are only ever set to true.
        t = Tag{};
        t.at = i_;
        if (atEnd()) return fail(i_, "the document ends early");
        if (s_[i_] != '<') return fail(i_, "text outside a value");
        // Tested before the general "<!" case, which would match as well and give a less exact
        // reason.
        if (startsWith("<![CDATA[")) return fail(i_, "a CDATA section outside a value");
        if (startsWith("<!")) return fail(i_, "markup this reader does not take (<!)");
        ++i_;
        if (!atEnd() && s_[i_] == '/') {
            t.closing = true;
            ++i_;
        }
        const size_t nameFrom = i_;
        while (!atEnd() && isNameChar(s_[i_])) ++i_;
        if (i_ == nameFrom) return fail(t.at, "a tag without a name");
        t.name = s_.substr(nameFrom, i_ - nameFrom);
        for (;;) {
            // Remembered to tell whether a blank was passed: an attribute must be set off from
            // what comes before it, so in <a b="1"c="2"> the c is refused.
            const size_t beforeBlank = i_;
            while (!atEnd() && isSpace(s_[i_])) ++i_;
            if (atEnd()) return fail(t.at, "a tag that never ends");
            const char c = s_[i_];
            if (c == '>') {
                ++i_;
                return true;
            }
            // Only "/>" is taken, and only in an opening tag. In a closing tag the slash falls
            // through to the refusal below.
            if (c == '/' && !t.closing) {
                if (i_ + 1 >= s_.size() || s_[i_ + 1] != '>') return fail(i_, "'/' inside a tag");
                i_ += 2;
                t.empty = true;
                return true;
            }
            if (t.closing) return fail(i_, "more inside </" + std::string(t.name) + ">");
            if (i_ == beforeBlank || !isNameChar(c)) return fail(i_, "a broken attribute");
            while (!atEnd() && isNameChar(s_[i_])) ++i_;
            while (!atEnd() && isSpace(s_[i_])) ++i_;
            if (atEnd() || s_[i_] != '=') return fail(i_, "an attribute without a value");
            ++i_;
            while (!atEnd() && isSpace(s_[i_])) ++i_;
            if (atEnd() || (s_[i_] != '"' && s_[i_] != '\'')) return fail(i_, "an attribute value without quotes");
            const char quote = s_[i_];
            const size_t valueFrom = i_;
            const size_t close = s_.find(quote, i_ + 1);
            if (close == std::string_view::npos) return fail(valueFrom, "an attribute value that never ends");
            // XML bars '<' here. The test also catches a forgotten quote, whose apparent partner
            // lies in a later tag: in <a b="1><c d="2"> the value would run up to the quote after
            // d=.
            if (s_.substr(valueFrom, close - valueFrom).find('<') != std::string_view::npos) {
                return fail(valueFrom, "'<' in an attribute value");
            }
            i_ = close + 1;
        }
    }

    // The text of an element up to its closing tag: character data, entities and CDATA sections; no markup.
    bool text(const Tag& open, std::string& out) {
        // An empty element such as <string/> gives an empty text and has no closing tag to look
        // for.
        out.clear();
        if (open.empty) return true;
        for (;;) {
            if (atEnd()) return fail(open.at, show(open) + " never ends");
            const char c = s_[i_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // Inside the section '&' and '<' are ordinary characters, so the content is
                    // copied without looking for entities or tags.
                    const size_t from = i_;
                    i_ += 9;
                    const size_t end = s_.find("]]>", i_);
                    if (end == std::string_view::npos) return fail(from, "a CDATA section that never ends");
                    appendNormalised(out, s_.substr(i_, end - i_));
                    i_ = end + 3;
                    continue;
                }
                Tag close;
                // Whatever starts with '<' and is not CDATA must be the matching closing tag. A
                // comment inside a value is therefore refused too, by tag() itself.
                if (!tag(close)) return false;
                if (!close.closing || close.name != open.name) {
                    return fail(close.at, "expected </" + std::string(open.name) + ">, found " + show(close) +
                                              " (values are text only)");
                }
                return true;
            }
            if (c == '&') {
                if (!entity(out)) return false;
                continue;
            }
            // Blanks are kept as they are, so a <string> is not trimmed. Neither CR nor LF ends
            // the run, so a CR LF pair reaches appendNormalised whole.
            const size_t from = i_;
            while (!atEnd() && s_[i_] != '<' && s_[i_] != '&') ++i_;
            appendNormalised(out, s_.substr(from, i_ - from));
        }
    }

    // Line ends as XML reads them: CR LF and a lone CR become LF.
    void appendNormalised(std::string& out, std::string_view chunk) {
        // "a\r\nb\rc" becomes "a\nb\nc". Characters from references do not pass through here, so
        // "&#13;" stays a real CR; appendEscaped relies on that.
        for (size_t k = 0; k < chunk.size(); ++k) {
            if (chunk[k] == '\r') {
                out += '\n';
                if (k + 1 < chunk.size() && chunk[k + 1] == '\n') ++k;
            } else {
                out += chunk[k];
            }
        }
    }

    bool entity(std::string& out) {
        const size_t from = i_;
        // The ';' may lie at most 12 bytes after the '&'. In "&#x10FFFF;" it lies at 9, so three
        // leading zeros still fit. A search that runs further ends the reading, so long scans
        // cannot pile up.
        const size_t semi = s_.find(';', i_);
        // The longest reference read is "&#x10FFFF;" with leading zeros kept short.
        if (semi == std::string_view::npos || semi - i_ > 12) return fail(from, "an '&' that starts no entity");
        const std::string_view name = s_.substr(i_ + 1, semi - i_ - 1);
        i_ = semi + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        // The character goes straight to the output and is not read again as markup: "&amp;lt;"
        // gives the text "&lt;", not '<'.
        for (const auto& [named, c] : kNamed) {
            if (name == named) {
                out += c;
                return true;
            }
        }
        if (name.size() >= 2 && name[0] == '#') {
            // Only a small x marks hexadecimal, as in XML. "&#X41;" is tried as decimal, stops at
            // the X and is refused, while "&#x41;" gives 'A'.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t c = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
            // The whole of `digits` must be used up, so trailing characters are refused, as is a
            // number too large for 32 bits.
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
                (digits[0] == '+' || digits[0] == '-')) {
                return fail(from, "a broken character reference &" + excerpt(name) + ";");
            }
            if (!isXmlChar(c)) {
                return fail(from, "the character reference &" + excerpt(name) + "; names no XML character");
            }
            appendUtf8(out, c);
            return true;
        }
        return fail(from, "the entity &" + excerpt(name) +
                              "; (only &lt; &gt; &amp; &quot; &apos; and character references are read)");
    }

    // <dict> ... </dict>: pairs of a <key> and a value, nothing nested.
    bool dict(const Tag& open) {
        // <dict/> is valid and adds no pairs.
        if (open.empty) return true;
        for (;;) {
            if (!skipMisc()) return false;
            Tag key;
            if (!tag(key)) return false;
            if (key.closing) {
                if (key.name == "dict") return true;
                return fail(key.at, "expected <key> or </dict>, found " + show(key));
            }
            if (key.name != "key") {
                if (key.name == "dict" || key.name == "array") {
                    return fail(key.at, "a value without a <key> before it (" + show(key) + ")");
                }
                return fail(key.at, "expected <key>, found " + show(key));
            }
            std::string name;
            // The key is decoded before it is checked, so its length limit and the duplicate test
            // apply to the text after entities are replaced.
            if (!text(key, name)) return false;
            if (name.empty()) return fail(key.at, "an empty <key>");
            if (name.size() > limits_.maxKeyBytes) {
                return fail(key.at, "a key of " + std::to_string(name.size()) + " bytes, more than the " +
                                        std::to_string(limits_.maxKeyBytes) + " allowed");
            }
            if (!skipMisc()) return false;
            Tag value;
            if (!tag(value)) return false;
            // Reached when a closing tag such as </dict> follows the key directly.
            if (value.closing) return fail(value.at, "the key \"" + excerpt(name) + "\" has no value");
            std::string v;
            if (value.name == "string") {
                if (!text(value, v)) return false;
            } else if (value.name == "integer") {
                if (!integer(value, v)) return false;
            } else if (value.name == "dict" || value.name == "array") {
                return fail(value.at, "the key \"" + excerpt(name) + "\" has a nested " + show(value) +
                                          " (only <string> and <integer> values are read)");
            } else if (value.name == "key") {
                return fail(value.at, "the key \"" + excerpt(name) + "\" has no value");
            } else {
                return fail(value.at, "the key \"" + excerpt(name) + "\" has a " + show(value) +
                                          " value (only <string> and <integer> are read)");
            }
            // A repeated key is refused rather than letting one value win. Since keys are compared
            // decoded, "a" and "&#97;" are the same key.
            if (values_.count(name)) return fail(key.at, "the key \"" + excerpt(name) + "\" is given twice");
            // Checked before the insert, so exactly maxEntries pairs are accepted and the next one
            // is refused.
            if (values_.size() >= limits_.maxEntries) {
                return fail(key.at, "more than " + std::to_string(limits_.maxEntries) + " keys");
            }
            values_.emplace(std::move(name), std::move(v));
        }
    }

    // Brings the number to one plain form, so equal values have equal text: " +007 " is trimmed,
    // loses its sign, parses as 7 and is stored as "7", and "-0" becomes "0". Empty text is
    // refused.
    bool integer(const Tag& open, std::string& out) {
        std::string raw;
        if (!text(open, raw)) return false;
        size_t a = 0, b = raw.size();
        while (a < b && isSpace(raw[a])) ++a;
        while (b > a && isSpace(raw[b - 1])) --b;
        std::string_view digits(raw.data() + a, b - a);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
        // Unsigned digits only: from_chars would take a second sign for a signed type.
        uint64_t magnitude = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // On overflow from_chars still moves `end` past all the digits, so a long but well-formed
        // number passes this test and gets the range message below, while one with letters after
        // it is reported here.
        if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
            return fail(open.at, "<integer> holds \"" + excerpt(raw) + "\", not a whole number");
        }
        // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (ec == std::errc::result_out_of_range || magnitude > limit) {
            return fail(open.at, "<integer> " + excerpt(raw.substr(a, b - a)) + " is out of the 32-bit range");
        }
        // Done in 64 bits, because 2147483648 has to exist as a positive number before it is
        // negated.
        const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        out = std::to_string(value);
        return true;
    }

    // Not owned: the caller's text must stay alive and unchanged while the Reader works.
    std::string_view s_;
    KeyValueLimits limits_;
    // Offset of the next byte to read, at most s_.size().
    size_t i_ = 0;
    KeyValues values_;
    std::string error_;
    size_t errorAt_ = 0;
};

// For text between tags only. Quotes stay as they are, which would not do inside an attribute
// value.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\r': out += "&#13;"; break;  // a raw CR would be read back as LF
            default: out += c;
        }
    }
}

}  // namespace

// The result owns its strings, so `text` is needed only during the call.
std::optional<KeyValues> parseKeyValueDocument(std::string_view text, std::string* why, const KeyValueLimits& limits) {
    return Reader(text, limits).read(why);
}

// Pairs come out in the map's key order, so equal maps give the same text. The reader's limits are
// not applied here: an empty key, or one longer than maxKeyBytes, is written as it stands and
// refused when read back.
std::string writeKeyValueDocument(const KeyValues& values) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : values) {
        out += "  <key>";
        appendEscaped(out, key);
        out += "</key><string>";
        appendEscaped(out, value);
        out += "</string>\n";
    }
    return out + "</dict>\n</plist>\n";
}

}  // namespace game
