/*
 * Checks readers that turn JSON text into a tree, JSON objects into struct fields and PNG bytes
 * into RGBA pixels, including the reason given for a refusal. A quick JSON reader is then held
 * against nlohmann's parser: it may decline a text, but what it does read must give the same tree.
 * PNG inputs come from stb's writer or from builders that lay out chunks byte by byte, so that a
 * single field can be wrong. A test that changes bytes inside a chunk must restore the CRCs
 * afterwards, unless the CRC check is what it is after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/formats/Json.h"
#include "engine/formats/JsonQuick.h"
#include "engine/formats/Png.h"

#include <zlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using engine::FlatRecord;
using engine::JsonLimits;
using engine::parseJsonTree;

namespace {

// A depth of 2 gives "[[]]": valid JSON that nests exactly as deep as asked, in twice that many
// bytes.
std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// ---- tree reader ----

TEST(FormatsJsonTree, ReadsNestedDocument) {
    std::string error;
    auto tree = parseJsonTree(R"({"a": [1, 2.5, "x", true, null], "b": {"c": -3}})", &error);
    ASSERT_TRUE(tree) << error;
    EXPECT_EQ((*tree)["a"].size(), 5u);
    EXPECT_EQ((*tree)["a"][1].get<double>(), 2.5);
    EXPECT_EQ((*tree)["a"][2], "x");
    EXPECT_TRUE((*tree)["a"][4].is_null());
    EXPECT_EQ((*tree)["b"]["c"].get<int>(), -3);
    EXPECT_EQ(*parseJsonTree("42"), 42);
}

// Arrays and objects each count as one level and a bare scalar as none, so "7" passes a limit of 0
// while "[]" does not. The limit itself is allowed: {"a":{"b":[1]}} is three levels deep, accepted
// at 3 and refused at 2.
TEST(FormatsJsonTree, DepthLimit) {
    struct Case {
        std::string text;
        int maxDepth;
        bool accepted;
    };
    const Case cases[] = {
        {nestedArrays(64), 64, true},
        {nestedArrays(65), 64, false},
        {R"({"a":{"b":[1]}})", 3, true},
        {R"({"a":{"b":[1]}})", 2, false},
        {"[\"" + std::string(100, '[') + "\"]", 1, true},  // brackets inside a string are not nesting
        {std::string(500000, '['), 64, false},             // stopped long before the stack is at risk
        {"7", 0, true},
        {"[]", 0, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto tree = parseJsonTree(c.text, &error, JsonLimits{.maxDepth = c.maxDepth});
        EXPECT_EQ(tree.has_value(), c.accepted) << c.text.substr(0, 40);
        // The message is checked too, because 500000 unclosed brackets are also malformed: a
        // refusal for the missing ends would not show that the depth limit stopped the read.
        if (!c.accepted) {
            EXPECT_NE(error.find("nesting deeper than"), std::string::npos) << error;
        }
    }
}

TEST(FormatsJsonTree, SizeLimitCheckedBeforeParsing) {
    const std::string exact = "\"" + std::string(98, 'a') + "\"";  // 100 bytes
    // The limit is inclusive: 98 letters and two quotes make exactly 100 bytes, which still pass.
    // The null error pointer shows that a caller may leave the reason out.
    EXPECT_TRUE(parseJsonTree(exact, nullptr, JsonLimits{.maxBytes = 100}));
    std::string error;
    // Over the limit by one byte, and not even valid JSON: the size is what is reported.
    EXPECT_FALSE(parseJsonTree(exact + "}", &error, JsonLimits{.maxBytes = 100}));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}

TEST(FormatsJsonTree, MalformedTextIsRejectedWithReason) {
    // Besides broken syntax, the list has a string with a byte that is not UTF-8, a number too
    // large for a double (1e999), and a second document after a complete first one.
    const char* cases[] = {"", "{", "[1,]", R"({"a":1} x)", "nul", "\"\xff\"", "1e999", "{\"a\" 1}", "[1] [2]"};
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(parseJsonTree(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// ---- flat records ----

struct Sample {
    // One member for each type a record can bind here. Most defaults are neither zero nor empty,
    // so a field that was cleared can be told from one left alone. The defaulted comparison covers
    // each member, including any added later.
    int count = 7;
    float rate = 0.5f;
    double big = 1.0;
    bool on = false;
    std::string name = "def";
    std::vector<std::string> tags{"x"};
    std::vector<int> ids{1};
    bool operator==(const Sample&) const = default;
};

const FlatRecord<Sample>& sampleRecord() {
    // Ties each key to a member once, on the first call. The static object lasts to the end of the
    // program, so the returned reference stays valid for all the tests that share it.
    static const auto record = FlatRecord<Sample>()
                                   .field("count", &Sample::count)
                                   .field("rate", &Sample::rate)
                                   .field("big", &Sample::big)
                                   .field("on", &Sample::on)
                                   .field("name", &Sample::name)
                                   .field("tags", &Sample::tags)
                                   .field("ids", &Sample::ids);
    return record;
}

TEST(FormatsFlatRecord, FillsEveryFieldType) {
    Sample s;
    std::string error;
    ASSERT_TRUE(sampleRecord().readText(
        R"({"count": -12, "rate": 2.25, "big": 1e300, "on": true, "name": "n", "tags": ["a", "b"], "ids": []})", s,
        &error))
        << error;
    // 2.25 has an exact float form, so plain equality is enough. The empty "ids" array must
    // replace the default {1}: arrays are assigned, not appended to.
    EXPECT_EQ(s, (Sample{-12, 2.25f, 1e300, true, "n", {"a", "b"}, {}}));
}

TEST(FormatsFlatRecord, AbsentKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    Sample s;
    // "Count" differs from "count" in case alone and holds a string. Keys match by exact case, so
    // it counts as unknown and its type is not checked, just as the nested "extra" is passed over.
    ASSERT_TRUE(sampleRecord().readText(R"({"name": "only", "extra": {"deep": [1]}, "Count": "ignored"})", s));
    Sample expected;
    expected.name = "only";
    EXPECT_EQ(s, expected);
}

TEST(FormatsFlatRecord, AcceptedNumberForms) {
    struct Case {
        const char* text;
        Sample expected;
    };
    // Builds an expected record from the defaults plus one change, so each case also proves that
    // the other members kept their defaults.
    auto with = [](auto change) {
        Sample s;
        change(s);
        return s;
    };
    // An int member takes a number written with a fraction part as long as its value is whole, so
    // 3.0 reads as 3. Both ends of the 32-bit range are included, and float and double members
    // take integers.
    const Case cases[] = {
        {R"({"count": 3.0})", with([](Sample& s) { s.count = 3; })},
        {R"({"count": -2147483648})", with([](Sample& s) { s.count = INT32_MIN; })},
        {R"({"count": 2147483647})", with([](Sample& s) { s.count = INT32_MAX; })},
        {R"({"rate": 2})", with([](Sample& s) { s.rate = 2.0f; })},
        {R"({"big": -4})", with([](Sample& s) { s.big = -4.0; })},
        {R"({"ids": [1, 2.0, -3]})", with([](Sample& s) {
             s.ids = {1, 2, -3};
         })},
    };
    for (const Case& c : cases) {
        Sample s;
        std::string error;
        EXPECT_TRUE(sampleRecord().readText(c.text, s, &error)) << c.text << ": " << error;
        EXPECT_EQ(s, c.expected) << c.text;
    }
}

TEST(FormatsFlatRecord, WrongTypeRejectsWholeRecord) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The int cases lie just outside what is accepted: a fraction, one past each end of the range,
    // and 2^64 - 1, which would turn into -1 if simply narrowed to 32 bits. 1e300 fits a double
    // but not a float. One bad element refuses a whole array.
    const Case cases[] = {
        {R"({"count": "3"})", "key 'count' should be an int"},
        {R"({"count": 3.5})", "key 'count' should be an int"},
        {R"({"count": 2147483648})", "key 'count' should be an int"},
        {R"({"count": -2147483649})", "key 'count' should be an int"},
        {R"({"count": 18446744073709551615})", "key 'count' should be an int"},
        {R"({"rate": true})", "key 'rate' should be a float"},
        {R"({"rate": 1e300})", "key 'rate' should be a float"},
        {R"({"big": null})", "key 'big' should be a double"},
        {R"({"on": 1})", "key 'on' should be a bool"},
        {R"({"name": 5})", "key 'name' should be a string"},
        {R"({"tags": "a"})", "key 'tags' should be an array of strings"},
        {R"({"tags": ["a", 1]})", "key 'tags' should be an array of strings"},
        {R"({"ids": [1.5]})", "key 'ids' should be an array of ints"},
        {R"({"ids": {"0": 1}})", "key 'ids' should be an array of ints"},
    };
    for (const Case& c : cases) {
        // Valid keys before the bad one must not leak into the result either.
        std::string text = std::string(R"({"name": "changed", "tags": ["changed"], )") + (c.text + 1);
        Sample s;
        // 99 is not the default, so a read that failed by resetting the record to its defaults
        // would be caught as well as one that left it half filled.
        s.count = 99;
        const Sample before = s;
        std::string error;
        EXPECT_FALSE(sampleRecord().readText(text, s, &error)) << text;
        EXPECT_EQ(error, c.message) << text;
        EXPECT_EQ(s, before) << text;
    }
}

TEST(FormatsFlatRecord, RejectsWhatIsNotAnObject) {
    // The first three are valid JSON of the wrong kind, the last two do not parse. Both ways must
    // give a reason and leave the record untouched.
    const char* cases[] = {"[1]", "\"x\"", "null", "{", ""};
    for (const char* text : cases) {
        Sample s;
        std::string error;
        EXPECT_FALSE(sampleRecord().readText(text, s, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(s, Sample{}) << text;
    }
    std::string error;
    Sample s;
    // read takes a tree that is already parsed, so the refusal here comes from the record and not
    // from the JSON parser.
    EXPECT_FALSE(sampleRecord().read(nlohmann::json::array(), s, &error));
    EXPECT_EQ(error, "record is not a JSON object");
}

// ---- PNG ----

std::vector<uint8_t> encodePng(int w, int h, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    // stb takes a plain function pointer and a context pointer, so the lambda may capture nothing
    // and reaches the output vector through ctx. Adding at the end keeps the bytes right however
    // many calls deliver them.
    auto append = [](void* ctx, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(ctx)->insert(static_cast<std::vector<uint8_t>*>(ctx)->end(), bytes,
                                                        bytes + size);
    };
    // The last argument is the row stride in bytes. Rows are packed without padding, so pixels
    // must hold w * h * channels bytes.
    EXPECT_TRUE(stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels));
    return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from the low end, with the register
// inverted at the start and at the end. It takes two arguments and is separate from the
// three-argument crc32 that zlib.h declares.
uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied just for set bits without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Signature and IHDR only: enough for the header check, nothing to decode.
std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto be32 = [&](uint32_t v) {
        // PNG stores numbers with the highest byte first: 5000 is 0x1388 and goes out as 00 00 13
        // 88.
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    };
    be32(w);
    be32(h);
    png.insert(png.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    // A chunk's CRC covers its type and data but not its length field. The type starts at 8 + 4 =
    // 12, and 4 type bytes with 13 data bytes make 17. The finished header is 33 bytes long.
    be32(crc32(png.data() + 12, 17));
    return png;
}

// A whole PNG from parts: IHDR with these fields, one IDAT holding `data`, IEND; every CRC right.
std::vector<uint8_t> pngFrom(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, const std::vector<uint8_t>& data) {
    // The header fields are written as given, with no check, so tests can ask for sizes, depths
    // and colour types that PNG forbids. With lengths and CRCs in order, such a field is what the
    // decoder has to object to.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        be32(static_cast<uint32_t>(body.size()));
        // Taken after the length is written and before the type, because the CRC runs from the
        // type to the end of the body. The length counts the body alone.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        be32(crc32(png.data() + start, 4 + body.size()));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(uint8_t(v >> shift));
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
    // compressBound gives the worst-case size, which the buffer needs before compressing. compress
    // then replaces size with the number of bytes written, and the resize below drops the unused
    // tail, which would otherwise end up inside IDAT.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// Puts right the CRC of every chunk, after a test has changed the bytes inside one.
void fixCrcs(std::vector<uint8_t>& png) {
    // Starts after the 8-byte signature and steps by 12 + length: four bytes each for length, type
    // and CRC, plus the data. Both the step and the place of the CRC come from the length fields,
    // so a test may change types or data but must leave the lengths intact.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        const uint32_t crc = crc32(png.data() + at + 4, 4 + length);
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

TEST(FormatsPng, DecodesToRgba) {
    struct Case {
        int channels;
        std::vector<uint8_t> pixels;  // 2x1
        std::vector<uint8_t> rgba;
    };
    // Missing channels are filled in: RGB gains alpha 255, a grey value is copied to red, green
    // and blue, and grey with alpha keeps its own alpha. For example, the pair 90, 0 becomes 90,
    // 90, 90, 0.
    const Case cases[] = {
        {4, {255, 0, 0, 255, 10, 20, 30, 40}, {255, 0, 0, 255, 10, 20, 30, 40}},
        {3, {1, 2, 3, 200, 100, 50}, {1, 2, 3, 255, 200, 100, 50, 255}},
        {1, {0, 128}, {0, 0, 0, 255, 128, 128, 128, 255}},
        {2, {90, 0, 255, 7}, {90, 90, 90, 0, 255, 255, 255, 7}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto image = engine::decodePng(encodePng(2, 1, c.channels, c.pixels), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 1);
        EXPECT_EQ(image->rgba, c.rgba) << c.channels << " channels";
    }
}

TEST(FormatsPng, RowsRunTopToBottom) {
    std::vector<uint8_t> pixels;
    // Each pixel is different: number i has red i and green 10 * i. The second row starts at pixel
    // 3 (3, 30, 0, 255), so an image with its rows flipped would begin with that instead of pixel
    // 0.
    for (int i = 0; i < 3 * 2; ++i) pixels.insert(pixels.end(), {uint8_t(i), uint8_t(i * 10), 0, 255});
    auto image = engine::decodePng(encodePng(3, 2, 4, pixels));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rgba, pixels);
}

TEST(FormatsPng, DecodesWithEmptyDataChunkFirst) {
    // Legal, and the case where stb copies zero bytes into a buffer it has not made yet.
    std::vector<uint8_t> png = encodePng(1, 1, 4, {5, 6, 7, 8});
    const uint8_t emptyIdat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    // Checks the hand-written bytes and the crc32 helper against each other. With no data, the CRC
    // covers just the four letters of the type.
    ASSERT_EQ(crc32(emptyIdat + 4, 4), 0x35af061eu);
    png.insert(png.begin() + 33, std::begin(emptyIdat), std::end(emptyIdat));  // right after IHDR
    std::string error;
    auto image = engine::decodePng(png, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->rgba, (std::vector<uint8_t>{5, 6, 7, 8}));
}

TEST(FormatsPng, RejectsBadInput) {
    const std::vector<uint8_t> valid = encodePng(2, 2, 4, std::vector<uint8_t>(16, 77));
    // The 20 bytes cut off are the 12 of IEND, the 4 of IDAT's CRC and the last 4 of its data, so
    // IDAT declares more than is left.
    const std::vector<uint8_t> truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() - 20));
    // An IDAT that claims a gigabyte but holds four bytes.
    std::vector<uint8_t> hugeChunk = pngHeaderOnly(2, 2);
    hugeChunk.insert(hugeChunk.end(), {0x3f, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T', 0x78, 0x9c, 0x63, 0x00});
    std::vector<uint8_t> corrupt = valid;
    // IDAT starts at 33, after signature and IHDR, and its length and type take 8 bytes, so 41 is
    // the first byte of its data.
    corrupt[41] ^= 0xff;  // inside the compressed pixels
    // The copy has to come before fixCrcs: badCrc keeps the stale checksum and must fail at the
    // chunk, while corrupt gets a matching one and must get as far as the inflater.
    std::vector<uint8_t> badCrc = corrupt;
    fixCrcs(corrupt);  // damaged before it was checksummed: only the zlib stream can tell
    const std::vector<uint8_t> rawPixel = {0, 1, 2, 3, 4};  // one RGBA pixel after its filter byte
    std::vector<uint8_t> badAdler = pngFrom(1, 1, 8, 6, deflated(rawPixel));
    // Counting back from the end: 12 bytes of IEND, 4 of IDAT's CRC, then the last byte of the
    // Adler-32. The pixels still inflate correctly, so the checksum alone is wrong.
    badAdler[badAdler.size() - 12 - 4 - 1] ^= 0x01;  // the Adler-32 ends the zlib stream in IDAT
    fixCrcs(badAdler);
    std::vector<uint8_t> halfStream = deflated(std::vector<uint8_t>(4000, 9));
    // Half a stream has lost its end marker and its Adler-32. pngFrom then writes a length and CRC
    // that fit the shortened data, so the container is in order and just the stream inside is
    // incomplete.
    halfStream.resize(halfStream.size() / 2);
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int maxDimension;
        const char* message;
    };
    // Each message is the expected start of the error, not necessarily the whole of it. The 5
    // bytes allowed for a 1x1 RGBA picture are one filter byte and four channel bytes. 8000x8000
    // keeps within its cap of 10000 a side, yet its 64 million pixels are too many. A caller's cap
    // of 1 << 30 does not lift the decoder's own limit of 16384.
    const Case cases[] = {
        {"empty", {}, 4096, "not a PNG image"},
        {"gif", gif, 4096, "not a PNG image"},
        {"truncated", truncated, 4096, "PNG is truncated"},
        {"chunk longer than the data", hugeChunk, 4096, "PNG is truncated"},
        {"corrupt data", corrupt, 4096, "PNG image data is damaged ("},
        {"chunk that fails its CRC", badCrc, 4096, "PNG chunk 'IDAT' at byte 33 fails its CRC check"},
        {"zlib checksum", badAdler, 4096, "PNG image data is damaged (incorrect data check)"},
        {"zlib stream cut short", pngFrom(40, 20, 8, 6, halfStream), 4096, "PNG image data is truncated"},
        {"data for a bigger picture", pngFrom(1, 1, 8, 6, deflated(std::vector<uint8_t>(1 << 20))), 4096,
         "PNG image data inflates to more than its 5 bytes"},
        {"width 0", pngFrom(0, 5, 8, 6, deflated(rawPixel)), 4096, "PNG of 0x5 has no pixels"},
        {"bit depth 3", pngFrom(1, 1, 3, 6, deflated(rawPixel)), 4096,
         "PNG header has bit depth 3, which colour type 6 does not allow"},
        {"colour type 9", pngFrom(1, 1, 8, 9, deflated(rawPixel)), 4096,
         "PNG header has colour type 9, not 0, 2, 3, 4 or 6"},
        {"interlace method 2",
         [&] {
             auto p = pngFrom(1, 1, 8, 6, deflated(rawPixel));
             // Byte 28 is the interlace method, the last of IHDR's 13 data bytes, which start at
             // 16. The CRC is put right afterwards so that the field itself is what gets refused.
             p[28] = 2;
             fixCrcs(p);
             return p;
         }(),
         4096, "PNG header has interlace method 2, not 0 or 1"},
        {"no image data",
         [&] {
             auto p = pngHeaderOnly(1, 1);
             p.insert(p.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});
             return p;
         }(),
         4096, "PNG has no image data"},
        // A decode of these would fail for want of pixel data; the header check answers first.
        {"wide header", pngHeaderOnly(5000, 1), 4096, "PNG of 5000x1 is over the size limit of 4096"},
        {"tall header", pngHeaderOnly(1, 4097), 4096, "PNG of 1x4097 is over the size limit of 4096"},
        {"too many pixels", pngHeaderOnly(8000, 8000), 10000, "PNG of 8000x8000 has more pixels than the limit"},
        {"absurd header", pngHeaderOnly(100000, 3), 1 << 30, "PNG of 100000x3 is over the size limit of 16384"},
        {"under caller cap", valid, 1, "PNG of 2x2 is over the size limit of 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::decodePng(c.bytes, &error, c.maxDimension)) << c.name;
        // rfind with position 0 can match just at the start of the string, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
    }
}

TEST(FormatsPng, RefusesOversizedInputUnread) {
    std::vector<uint8_t> bytes = encodePng(1, 1, 4, {1, 2, 3, 4});
    // One byte past the limit. The picture in front is complete, so the size is what the refusal
    // has to be about.
    bytes.resize(engine::kMaxPngBytes + 1);  // a valid picture followed by padding
    std::string error;
    EXPECT_FALSE(engine::decodePng(bytes, &error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}

}  // namespace

// ---- quick reader ----

namespace quick {

using nlohmann::json;

// The same tree: the same kinds (unsigned, signed and float numbers apart), values and keys.
::testing::AssertionResult sameTree(const json& a, const json& b, const std::string& at = "$") {
    // Kinds are compared first because nlohmann's own equality treats 1 as equal to 1.0, and
    // signed as equal to unsigned. After this check both sides are known to be of the same kind,
    // and the branches below look at a alone.
    if (a.type() != b.type()) {
        return ::testing::AssertionFailure() << at << ": " << a.type_name() << " against " << b.type_name() << " ("
                                             << a.dump() << " / " << b.dump() << ")";
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": member counts differ";
        for (auto it = a.begin(); it != a.end(); ++it) {
            // The sizes are already equal and keys within an object are unique, so finding each
            // key of a in b proves that the key sets match. The path grows with each level, as in
            // $.a[1], and the first difference found is returned.
            auto other = b.find(it.key());
            if (other == b.end()) return ::testing::AssertionFailure() << at << ": no key " << it.key();
            if (auto r = sameTree(it.value(), *other, at + "." + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": lengths differ";
        for (size_t i = 0; i < a.size(); ++i) {
            if (auto r = sameTree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        // Compares the bits, because == would let -0.0 pass for 0.0.
        if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << x << " / " << y;
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " / " << b.dump();
    return ::testing::AssertionSuccess();
}

// What the quick reader promises: whatever it reads, nlohmann's parser reads too, to the same tree.
::testing::AssertionResult agrees(const std::string& text) {
    const auto mine = engine::parseJsonQuick(text);
    // Declining a text counts as agreement, so this check alone would pass a reader that declines
    // everything. Callers need a separate check that enough texts are read.
    if (!mine) return ::testing::AssertionSuccess();
    // With exceptions off, nlohmann returns a discarded value for bad text, which the next line
    // turns into a failure that shows the text.
    const json theirs = json::parse(text, nullptr, false);
    if (theirs.is_discarded()) return ::testing::AssertionFailure() << "read what is not JSON: " << text;
    return sameTree(*mine, theirs);
}

}  // namespace quick

TEST(FormatsJsonQuick, ReadsPlainDocumentsToTheSameTreeAsTheFullParser) {
    const char* const cases[] = {
        R"({"name": "Canvas", "position": [0, -2.5, 1e3], "active": false, "tag": null, "children": []})",
        R"({"n": [0, -0, 7, -7, 123456789012345678, -123456789012345678, 0.5, -0.0, 1E+2, 2.5e-3, 1e308]})",
        R"({"s": ["", "a\"b\\c\/d", "\b\f\n\r\t", "\u0041\u00e9\u20ac\u0000", "caf)"
        "\xc3\xa9"
        R"( )"
        "\xe2\x82\xac"
        R"("]})",
        R"({"s": ")"
        "\xf0\x9f\x9a\x97"
        R"(", "del": ")"
        "\x7f"
        R"("})",
        R"({"twice": 1, "twice": [2]})",
        " \t\r\n[ {} , [ ] , { \"a\" : { \"b\" : [ [ ] ] } } ] \n",
        "42",
        "\"alone\"",
        "true",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto mine = engine::parseJsonQuick(text);
        ASSERT_TRUE(mine.has_value()) << "in the plain subset";
        EXPECT_TRUE(quick::sameTree(*mine, nlohmann::json::parse(text)));
    }
    EXPECT_EQ((*engine::parseJsonQuick(R"({"twice": 1, "twice": [2]})"))["twice"], nlohmann::json::array({2}))
        << "a repeated key keeps its last value";
}

TEST(FormatsJsonQuick, LeavesTheRestToTheFullParser) {
    // One level over the default limit, taken from JsonLimits so that the case follows if the
    // default changes.
    const std::string deep = nestedArrays(JsonLimits{}.maxDepth + 1);
    // An empty result is the same answer for both groups, so it does not say whether the text is
    // bad JSON. The byte strings near the end are broken UTF-8: an overlong form, an encoded
    // surrogate, a code point above U+10FFFF, a sequence cut short, and stray bytes.
    const std::string cases[] = {
        // JSON, but outside the plain subset
        "\"\\ud83d\\ude97\"",
        "1234567890123456789",
        "-1234567890123456789",
        "1e400",
        "\xef\xbb\xbf{}",
        deep,
        // not JSON
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{1:2}",
        "{'a':1}",
        "01",
        "-01",
        "1.",
        ".5",
        "+1",
        "-",
        "--1",
        "1e",
        "1e+",
        "0x10",
        "tru",
        "nul",
        "True",
        "NaN",
        "[-]",
        "\"abc",
        "\"a\tb\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "1 2",
        "{}x",
        "[\"a\"]]",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe2\x82\"",
        "\"\x80\"",
        "\"\xff\"",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(engine::parseJsonQuick(text).has_value());
    }
}

// The same caps as parseJsonTree: what is over them goes to it, and it words the refusal.
TEST(FormatsJsonQuick, KeepsTheLimitsOfTheTreeReader) {
    // Each case breaks one limit at a time: five nested arrays take 10 of the 64 bytes, while the
    // padded array below is 72 bytes long but one level deep.
    const JsonLimits limits{.maxBytes = 64, .maxDepth = 4};
    EXPECT_TRUE(engine::parseJsonQuick(nestedArrays(4), limits).has_value());
    EXPECT_FALSE(engine::parseJsonQuick(nestedArrays(5), limits).has_value());
    EXPECT_FALSE(parseJsonTree(nestedArrays(5), nullptr, limits).has_value()) << "counted alike";
    EXPECT_TRUE(parseJsonTree(nestedArrays(4), nullptr, limits).has_value());
    const std::string big = "[" + std::string(70, ' ') + "]";
    EXPECT_TRUE(engine::parseJsonQuick(big).has_value());
    EXPECT_FALSE(engine::parseJsonQuick(big, limits).has_value()) << "over the byte cap";
    EXPECT_TRUE(engine::parseJsonQuick(nestedArrays(64)).has_value()) << "the default depth, as content uses";
    EXPECT_FALSE(engine::parseJsonQuick(nestedArrays(65)).has_value());
}

TEST(FormatsJsonQuick, MutatedDocumentsAreReadAsTheFullParserReadsThemOrNotAtAll) {
    const std::string base =
        R"({"types": ["A", "B"], "objects": [{"name": "x\n\u00e9", "position": [1, -2.5, 3e2], )"
        R"("components": [{"type": "A", "fields": {"on": true, "off": false, "none": null, "n": 12}}]}]})";
    // Mostly characters that matter to JSON: brackets, quotes, number parts, and letters from
    // escapes and literals. The last three are pieces of UTF-8 sequences, so edits also produce
    // broken encodings.
    const std::string alphabet = "{}[]\":,.-+eE0123456789 \\u\t\nabtfnrl\x80\xc3\xe2";
    // The fixed seed, with plain remainders in place of a distribution, gives the same 20000 texts
    // on each run, so a failure can be repeated.
    std::mt19937 random(12);
    int readQuickly = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = base;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The text cannot become empty, since at most three characters are erased from a much
            // longer base, so the remainder is well defined and at is a valid index.
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + long(at), c); break;
                default: text.erase(at, 1); break;
            }
        }
        ASSERT_TRUE(quick::agrees(text)) << text;
        readQuickly += engine::parseJsonQuick(text).has_value();
    }
    // Needed because agrees passes any text that is declined: more than 1 in 20 must actually have
    // been read and compared.
    EXPECT_GT(readQuickly, 1000) << "the mutations should not all be rejected";
}

// The game's own files all take the quick path, to the same tree.
TEST(FormatsJsonQuick, ReadsEveryContentFile) {
    int files = 0;
    for (const char* folder : {"scenes", "templates", "assets/audio", "assets/animations", "assets/animators"}) {
        const std::filesystem::path dir = std::filesystem::path(STUNTS_SOURCE_DIR) / "content" / folder;
        // A missing folder is skipped without failing. The count at the end is what keeps the test
        // from passing when little or nothing was found.
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".json") continue;
            SCOPED_TRACE(entry.path().string());
            // Binary mode keeps the bytes as stored, so both parsers see the file without any
            // line-end conversion.
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const auto mine = engine::parseJsonQuick(text);
            // Stricter than agrees: a content file that the quick reader declines is a failure,
            // even if the full parser could read it. The trace above names the file.
            ASSERT_TRUE(mine.has_value());
            EXPECT_TRUE(quick::sameTree(*mine, nlohmann::json::parse(text)));
            ++files;
        }
    }
    EXPECT_GT(files, 40);
}
