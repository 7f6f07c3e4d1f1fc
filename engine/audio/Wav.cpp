/*
 * Decodes a WAV held in memory in two stages: a walk over the chunks that notes the format fields
 * and where the sample data lies, then a conversion of each sample to float. The format is judged
 * only after the walk, so the two chunks may come in either order. Failures return nullopt through
 * one helper, which writes the reason if the caller gave a string for it.
 */
#include "engine/audio/Wav.h"

#include <cstring>
#include <string_view>

namespace engine {
namespace {

// Built from single bytes, so neither alignment nor the host's byte order matters. The top byte is
// widened to unsigned first because shifting 0x80 or more into the sign bit of an int would
// overflow.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::optional<WavData> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

float sampleAt(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        uint32_t u = le32(p);
        // Copying the bits reads them as a float without breaking the aliasing rules.
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    switch (bits) {
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<int16_t>(le16(p)) / 32768.0f;
        case 24: {
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Extends the sign from bit 23: bytes FF FF FF read as 16777215 and become -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<int32_t>(le32(p))) / 2147483648.0f;
    }
}

}  // namespace

std::optional<WavData> decodeWav(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() > kMaxWavBytes) return fail(error, "WAV file too large");
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail(error, "not a RIFF/WAVE file");
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    std::span<const uint8_t> data;
    bool haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const uint32_t size = le32(bytes.data() + at + 4);
        at += 8;
        // The header was just checked to fit, so at is not past the end and the subtraction cannot
        // wrap.
        if (size > bytes.size() - at) return fail(error, "WAV chunk runs past the end of the file");
        const uint8_t* body = bytes.data() + at;
        if (id == "fmt ") {
            if (size < 16) return fail(error, "WAV format chunk too short");
            format = le16(body);
            channels = le16(body + 2);
            rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            // A shorter extensible chunk keeps the code 0xFFFE and is refused below.
            if (format == 0xFFFE && size >= 26) format = le16(body + 24);  // extensible: the sub-format's code
            haveFormat = true;
        } else if (id == "data") {
            data = bytes.subspan(at, size);
            haveData = true;
        }
        // A 5-byte body moves on by 6. If the last chunk lacks its padding byte, at lands one past
        // the end and the loop just stops.
        at += size + (size & 1);  // chunks are padded to even lengths
    }
    if (!haveFormat) return fail(error, "WAV file has no format chunk");
    if (!haveData) return fail(error, "WAV file has no data chunk");
    const bool isFloat = format == 3;
    if (format != 1 && !isFloat) return fail(error, "WAV data is neither PCM nor float");
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return fail(error, "unsupported WAV sample size");
    }
    if (channels < 1 || channels > 8) return fail(error, "unsupported WAV channel count");
    // Rates too large for int turn negative in the cast above and fail the lower limit.
    if (rate < 1000 || rate > 384000) return fail(error, "unsupported WAV sample rate");

    const size_t step = static_cast<size_t>(bits / 8);
    const size_t frameBytes = step * static_cast<size_t>(channels);
    // Bytes that don't fill a last frame are dropped: 10 bytes of 16-bit stereo, at 4 a frame,
    // give 2 frames.
    const size_t frames = data.size() / frameBytes;
    WavData out;
    out.channels = channels;
    out.frequency = rate;
    out.samples.resize(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = sampleAt(data.data() + i * step, bits, isFloat);
    return out;
}

}  // namespace engine
