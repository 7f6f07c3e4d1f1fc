// The rating prompt's key-and-value document: a table of documents with the dictionary each gives, or the
// place and reason each is refused.
#include <gtest/gtest.h>

#include <string>

#include "menus/KeyValueDocument.h"

namespace game {
namespace {

std::string plist(const std::string& pairs) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + pairs +
           "</dict>\n</plist>\n";
}

// One accepted document. The dictionary is compared whole, so a key too many fails a case just as
// a missing one does.
struct Good {
    const char* what;
    std::string text;
    KeyValues values;
};

// Covers the forms the reader accepts, from the server's own document down to a bare or empty
// dict.
TEST(KeyValueDocument, ReadsWhatIsWellFormed) {
    // Values come out decoded, not as they were typed. U+2605 becomes the bytes E2 98 85 and
    // U+1F600 becomes F0 9F 98 80; both a CR LF pair and a lone CR become one LF. Integers are
    // normalised through their number: the blanks around -2147483648 go, +2147483647 loses its
    // sign and 007 reads as 7, while the blanks inside a string stay. In the attribute case the
    // '>' within quotes must not end the tag.
    const Good cases[] = {
        {"the server's document",
         plist("<key>CanRate</key>\n<string>YES</string>\n<key>Version</key><integer>1</integer>\n"),
         {{"CanRate", "YES"}, {"Version", "1"}}},
        {"a bare dict", "<dict><key>a</key><string>b</string></dict>", {{"a", "b"}}},
        {"an empty dict", "<dict/>", {}},
        {"an empty plist dict", "<plist><dict></dict></plist>", {}},
        {"a DOCTYPE without a subset",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         "<plist version='1.0'><dict><key>k</key><string>v</string></dict></plist>",
         {{"k", "v"}}},
        {"comments between elements",
         "<!-- a --><dict><!-- b --><key>k</key><!-- c --><string>v</string></dict><!-- d -->",
         {{"k", "v"}}},
        {"an empty string", "<dict><key>k</key><string/><key>l</key><string></string></dict>", {{"k", ""}, {"l", ""}}},
        {"blanks inside a string are kept",
         "<dict><key>k</key><string>  two words </string></dict>",
         {{"k", "  two words "}}},
        {"the five entities", "<dict><key>k</key><string>&lt;&gt;&amp;&quot;&apos;</string></dict>", {{"k", "<>&\"'"}}},
        {"character references",
         "<dict><key>k</key><string>&#65;&#x42;&#x2605;&#x1F600;</string></dict>",
         {{"k", "AB\xE2\x98\x85\xF0\x9F\x98\x80"}}},
        {"an entity in a key", "<dict><key>a&amp;b</key><string>v</string></dict>", {{"a&b", "v"}}},
        {"a CDATA section", "<dict><key>k</key><string>x<![CDATA[<b> & ]]>y</string></dict>", {{"k", "x<b> & y"}}},
        {"line ends as XML reads them", "<dict><key>k</key><string>a\r\nb\rc</string></dict>", {{"k", "a\nb\nc"}}},
        {"a byte-order mark and UTF-8",
         "\xEF\xBB\xBF<dict><key>\xC3\xA9t\xC3\xA9</key><string>\xE2\x98\x85</string></dict>",
         {{"\xC3\xA9t\xC3\xA9", "\xE2\x98\x85"}}},
        {"integers at the 32-bit limits",
         "<dict><key>a</key><integer> -2147483648 </integer><key>b</key><integer>+2147483647</integer>"
         "<key>c</key><integer>007</integer></dict>",
         {{"a", "-2147483648"}, {"b", "2147483647"}, {"c", "7"}}},
        {"attributes are read and not kept",
         "<dict a=\"1\" b = 'x>y'><key>k</key><string c=\"2\">v</string></dict>",
         {{"k", "v"}}},
    };
    for (const Good& c : cases) {
        // A fresh string for each case, so the emptiness check below cannot be upset by a reason
        // left from another one.
        std::string why;
        const auto values = parseKeyValueDocument(c.text, &why);
        // ASSERT, not EXPECT: the next line dereferences the result, which holds nothing after a
        // refusal.
        ASSERT_TRUE(values) << c.what << ": " << why;
        EXPECT_EQ(*values, c.values) << c.what;
        EXPECT_TRUE(why.empty()) << c.what;
    }
}

// One refused document. The reason is compared as a whole, so changing a word or a position in the
// reader's messages means changing it here too.
struct Bad {
    const char* what;
    // A std::string because a document may contain a NUL byte. The control-character case passes
    // its length, 26, explicitly; built from a bare char pointer, the text would end after the x.
    std::string text;
    std::string why;  // the whole reason, position first
};

// Lines and columns count from 1, and a fault is placed where the offending item begins. In the
// case cut short in a value, the plist tag takes 7 columns, the dict tag 6 and the key x 12, so
// the unfinished string tag stands at column 26. When the text simply runs out, the position is
// one past its last character: 43 columns of text give column 44.
TEST(KeyValueDocument, RefusesWhatIsMalformedAndSaysWhere) {
    const Bad cases[] = {
        {"nothing", "", "line 1, column 1: the document ends early"},
        {"blanks only", " \n ", "line 2, column 2: the document ends early"},
        {"a JSON document", "{\"CanRate\": \"YES\"}", "line 1, column 1: text outside a value"},
        {"an HTML page", "<!DOCTYPE html>\n<html><body>It works</body></html>",
         "line 2, column 1: expected <plist> or <dict>, found <html>"},
        {"cut short in a value", "<plist><dict><key>x</key><string>open", "line 1, column 26: <string> never ends"},
        {"cut short after a pair", "<plist><dict><key>x</key><string>v</string>",
         "line 1, column 44: the document ends early"},
        {"no </plist>", "<plist><dict></dict>", "line 1, column 21: the document ends early"},
        {"a key without a value", "<dict>\n<key>x</key>\n</dict>", "line 3, column 1: the key \"x\" has no value"},
        {"two keys in a row", "<dict><key>x</key><key>y</key></dict>", "line 1, column 19: the key \"x\" has no value"},
        {"a value without a key", "<dict><string>v</string></dict>",
         "line 1, column 7: expected <key>, found <string>"},
        {"an empty key", "<dict><key/><string>v</string></dict>", "line 1, column 7: an empty <key>"},
        {"a key given twice", "<dict><key>x</key><string>1</string>\n<key>x</key><string>2</string></dict>",
         "line 2, column 1: the key \"x\" is given twice"},
        {"a wrong closing tag", "<dict><key>x</string></dict>",
         "line 1, column 13: expected </key>, found </string> (values are text only)"},
        {"a value of another kind", "<dict><key>x</key><true/></dict>",
         "line 1, column 19: the key \"x\" has a <true/> value (only <string> and <integer> are read)"},
        {"a real number", "<dict><key>x</key><integer>1.5</integer></dict>",
         "line 1, column 19: <integer> holds \"1.5\", not a whole number"},
        {"two signs", "<dict><key>x</key><integer>--5</integer></dict>",
         "line 1, column 19: <integer> holds \"--5\", not a whole number"},
        {"an empty integer", "<dict><key>x</key><integer/></dict>",
         "line 1, column 19: <integer> holds \"\", not a whole number"},
        {"an integer over 32 bits", "<dict><key>x</key><integer>2147483648</integer></dict>",
         "line 1, column 19: <integer> 2147483648 is out of the 32-bit range"},
        {"an integer far over 64 bits", "<dict><key>x</key><integer>-99999999999999999999999</integer></dict>",
         "line 1, column 19: <integer> -99999999999999999999999 is out of the 32-bit range"},
        {"text between elements", "<dict>hello<key>x</key><string>v</string></dict>",
         "line 1, column 7: text outside a value"},
        {"more after the end", "<dict/><dict/>", "line 1, column 8: more after the end of the document"},
        {"a processing instruction", "<dict/><?php echo 1 ?>",
         "line 1, column 8: a processing instruction (only the XML declaration is read)"},
        {"a comment that never ends", "<dict/><!-- open", "line 1, column 12: a comment that never ends"},
        {"an unquoted attribute", "<dict a=1/>", "line 1, column 9: an attribute value without quotes"},
        {"a tag that never ends", "<dict", "line 1, column 1: a tag that never ends"},
        {"a tag without a name", "< dict/>", "line 1, column 1: a tag without a name"},
        {"names are case-sensitive", "<dict><Key>x</Key><string>v</string></dict>",
         "line 1, column 7: expected <key>, found <Key>"},
        {"not UTF-8", "<dict><key>x</key><string>\xFFt</string></dict>",
         "line 1, column 27: not UTF-8 text (byte 255)"},
        {"a broken character", "<dict><key>x</key><string>\xE9t\xE9</string></dict>",
         "line 1, column 27: not UTF-8 text (a broken character)"},
        {"a character cut short", "<dict><key>x</key><string>\xE2\x98",
         "line 1, column 27: not UTF-8 text (a character cut short)"},
        {"an overlong character", "<dict><key>\xC0\xAF</key></dict>", "line 1, column 12: not UTF-8 text (byte 192)"},
        {"an encoded surrogate", "<dict><key>\xED\xA0\x80</key></dict>",
         "line 1, column 12: not UTF-8 text (an invalid character)"},
        {"a key quoted short and on one line",
         "<dict><key>a\nb" + std::string(60, 'k') + "</key><string/><key>a\nb" + std::string(60, 'k') +
             "</key><string/></dict>",
         "line 2, column 77: the key \"a b" + std::string(37, 'k') + "...\" is given twice"},
        {"a control character", std::string("<dict><key>x\0</key></dict>", 26),
         "line 1, column 13: a control character (0) in the document"},
    };
    for (const Bad& c : cases) {
        std::string why;
        // The result and the reason are checked separately, so a document refused for the wrong
        // cause still fails its case.
        EXPECT_FALSE(parseKeyValueDocument(c.text, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// Only the kind of the first nested value matters; what it contains is not looked at.
TEST(KeyValueDocument, DoesNotDescendIntoNestedValues) {
    // However deep the nesting, the reader stops at the first nested value: it never recurses.
    std::string deep = "<dict><key>x</key>";
    // None of these 10000 levels is closed. The expected reason still names the first nested dict,
    // at column 19 after 6 columns of dict tag and 12 of key, and not a missing end, so the
    // refusal comes before the rest is read.
    for (int k = 0; k < 10000; ++k) deep += "<dict><key>y</key>";
    // Where nesting is met decides the wording: under a key the key is named, without one the
    // missing key is the fault, and inside a string the closing tag was expected. In that last
    // case the string tag spans columns 19 to 26 and the letter a is at 27, which puts the inner
    // tag at 28.
    const Bad cases[] = {
        {"a nested dict", "<plist><dict><key>x</key><dict><key>y</key><string>z</string></dict></dict></plist>",
         "line 1, column 26: the key \"x\" has a nested <dict> (only <string> and <integer> values are read)"},
        {"an array", "<dict><key>x</key><array><string>a</string></array></dict>",
         "line 1, column 19: the key \"x\" has a nested <array> (only <string> and <integer> values are read)"},
        {"a dict without a key", "<dict><dict/></dict>",
         "line 1, column 7: a value without a <key> before it (<dict/>)"},
        {"markup inside a string", "<dict><key>x</key><string>a<b>c</b></string></dict>",
         "line 1, column 28: expected </string>, found <b> (values are text only)"},
        {"a dict in a plist's place", "<plist><plist><dict/></plist></plist>",
         "line 1, column 8: expected <dict> in <plist>, found <plist>"},
        {"10000 levels", deep,
         "line 1, column 19: the key \"x\" has a nested <dict> (only <string> and <integer> values are read)"},
    };
    for (const Bad& c : cases) {
        std::string why;
        EXPECT_FALSE(parseKeyValueDocument(c.text, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// A DOCTYPE is refused at the bracket that opens its own declarations, column 17, so no declared
// entity is ever defined or expanded and no external one is fetched.
TEST(KeyValueDocument, ReadsOnlyTheXmlEntitiesAndNoDeclaredOnes) {
    // Numeric references fail in three ways. A number that was read but stands for no XML
    // character, such as 0, D800 or 110000 in hexadecimal, is named as such. One that cannot be
    // read is called broken: no digits, a sign, an upper-case X, or 4294967296, which is 2 to the
    // power 32 and would wrap to 0 in 32 bits. One with twelve digits is not taken for a reference
    // at all, although its value would be 65.
    const Bad cases[] = {
        {"a declared entity", "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><dict><key>x</key><string>&a;</string></dict>",
         "line 1, column 17: a DOCTYPE with declarations of its own (entities are not read)"},
        {"an external entity", "<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><dict/>",
         "line 1, column 17: a DOCTYPE with declarations of its own (entities are not read)"},
        {"an undeclared entity", "<dict><key>x</key><string>&nbsp;</string></dict>",
         "line 1, column 27: the entity &nbsp; (only &lt; &gt; &amp; &quot; &apos; and character references are read)"},
        {"a bare ampersand", "<dict><key>x</key><string>a & b</string></dict>",
         "line 1, column 29: an '&' that starts no entity"},
        {"an ampersand with no semicolon", "<dict><key>x</key><string>a &amp b</string></dict>",
         "line 1, column 29: an '&' that starts no entity"},
        {"a reference to NUL", "<dict><key>x</key><string>&#0;</string></dict>",
         "line 1, column 27: the character reference &#0; names no XML character"},
        {"a reference to a surrogate", "<dict><key>x</key><string>&#xD800;</string></dict>",
         "line 1, column 27: the character reference &#xD800; names no XML character"},
        {"a reference past Unicode", "<dict><key>x</key><string>&#x110000;</string></dict>",
         "line 1, column 27: the character reference &#x110000; names no XML character"},
        {"a reference out of range", "<dict><key>x</key><string>&#4294967296;</string></dict>",
         "line 1, column 27: a broken character reference &#4294967296;"},
        {"a reference too long to be one", "<dict><key>x</key><string>&#000000000065;</string></dict>",
         "line 1, column 27: an '&' that starts no entity"},
        {"a reference without digits", "<dict><key>x</key><string>&#x;</string></dict>",
         "line 1, column 27: a broken character reference &#x;"},
        {"a signed reference", "<dict><key>x</key><string>&#-65;</string></dict>",
         "line 1, column 27: a broken character reference &#-65;"},
        {"an upper-case X", "<dict><key>x</key><string>&#X41;</string></dict>",
         "line 1, column 27: a broken character reference &#X41;"},
    };
    for (const Bad& c : cases) {
        std::string why;
        EXPECT_FALSE(parseKeyValueDocument(c.text, &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

// Each limit is tried at its exact value and one above, to fix that the limit itself is still
// allowed.
TEST(KeyValueDocument, KeepsToItsLimits) {
    std::string why;
    // The size cap is checked before anything is read.
    const std::string big = plist("<key>k</key><string>" + std::string(300 * 1024, 'a') + "</string>");
    // 300 * 1024 is 307200 letters before the wrapper is added, above the default cap of 262144
    // bytes. The text is well formed, so size is the only ground for refusal.
    EXPECT_FALSE(parseKeyValueDocument(big, &why));
    EXPECT_EQ(why, "line 1, column 1: the document is " + std::to_string(big.size()) +
                       " bytes, more than the 262144 allowed");
    KeyValueLimits small;
    small.maxBytes = 64;
    // The empty dict takes 7 bytes, so 57 blanks before it make exactly 64 and pass; one blank
    // more makes 65 and is refused. Leading blanks count towards the size although they carry
    // nothing.
    EXPECT_TRUE(parseKeyValueDocument(std::string(64 - 7, ' ') + "<dict/>", &why, small)) << why;
    EXPECT_FALSE(parseKeyValueDocument(std::string(65 - 7, ' ') + "<dict/>", &why, small));

    // Back to the defaults, so that only the limit under test is tight.
    small = {};
    small.maxEntries = 2;
    EXPECT_TRUE(parseKeyValueDocument("<dict><key>a</key><string/><key>b</key><string/></dict>", &why, small));
    EXPECT_FALSE(parseKeyValueDocument("<dict><key>a</key><string/><key>b</key><string/><key>c</key><string/></dict>",
                                       &why, small));
    // The dict tag takes 6 columns and each pair 21, so the third key begins at 6 + 42 + 1 = 49.
    // The refusal comes at the key, before its value is read.
    EXPECT_EQ(why, "line 1, column 49: more than 2 keys");

    small = {};
    small.maxKeyBytes = 3;
    EXPECT_TRUE(parseKeyValueDocument("<dict><key>abc</key><string/></dict>", &why, small));
    EXPECT_FALSE(parseKeyValueDocument("<dict><key>abcd</key><string/></dict>", &why, small));
    EXPECT_EQ(why, "line 1, column 7: a key of 4 bytes, more than the 3 allowed");
}

// Writer and reader must agree on every character that has a meaning in XML, in keys as well as in
// values.
TEST(KeyValueDocument, WhatIsWrittenReadsBackTheSame) {
    // The carriage return is the hard one: the reader turns a raw CR LF into LF, so the pair
    // survives only if the writer puts the CR in another form, such as a character reference. The
    // value also carries the sequence that closes a CDATA section, and both kinds of quote.
    const KeyValues values = {
        {"CanRate", "YES"}, {"a<&>b", "x\r\ny\tz ]]> \"'"}, {"empty", ""}, {"\xC3\xA9", "\xF0\x9F\x98\x80"}};
    std::string why;
    const auto again = parseKeyValueDocument(writeKeyValueDocument(values), &why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(*again, values);
}

}  // namespace
}  // namespace game
