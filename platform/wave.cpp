// Reading RIFF WAVE data and converting it to the device's format.
//
// Every offset is checked against the bytes at hand before it is read, and
// every length taken from the file is compared with what is left rather
// than added to an offset, so a lying header cannot push a read past the
// end or overflow a sum.
#include "platform/wave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kvelt {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The subformat GUID of the extensible layout: its first two bytes are the
// plain format code, the other fourteen the same for every standard code.
constexpr std::uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct WaveFormat {
    std::uint16_t code;
    int channels;
    std::uint32_t rate;
    int bytesPerSample;
};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsTag(const std::uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

std::optional<WaveFormat> ParseFormat(std::span<const std::uint8_t> fmt) {
    if (fmt.size() < 16) {
        return std::nullopt;
    }
    const std::uint8_t* p = fmt.data();
    WaveFormat format{U16(p), U16(p + 2), U32(p + 4), 0};
    const std::uint16_t blockAlign = U16(p + 12);
    const std::uint16_t bits = U16(p + 14);
    if (format.code == kFormatExtensible) {
        // The extension's size, the valid bits and the channel mask, then the
        // subformat. Fewer valid bits than the container holds still decode
        // right: the unused low bits are zero.
        if (fmt.size() < 40 || U16(p + 16) < 22 || U16(p + 18) > bits ||
            std::memcmp(p + 26, kSubformatTail, sizeof kSubformatTail) != 0) {
            return std::nullopt;
        }
        format.code = U16(p + 24);
    }
    if (format.channels < 1 || format.channels > 2 || format.rate == 0) {
        return std::nullopt;
    }
    const bool pcm = format.code == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool ieee = format.code == kFormatFloat && bits == 32;
    if (!pcm && !ieee) {
        return std::nullopt;
    }
    format.bytesPerSample = bits / 8;
    // The block alignment is the frame stride; one that disagrees with the
    // sample size leaves the layout ambiguous.
    if (blockAlign != format.channels * format.bytesPerSample) {
        return std::nullopt;
    }
    return format;
}

// One sample as a float in [-1, 1]. Integer PCM is scaled by its full range;
// 8-bit PCM is unsigned around 128.
float ReadSample(const std::uint8_t* p, const WaveFormat& format) {
    if (format.code == kFormatFloat) {
        const float value = std::bit_cast<float>(U32(p));
        return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
    }
    switch (format.bytesPerSample) {
    case 1:
        return static_cast<float>(p[0] - 128) / 128.0f;
    case 2:
        return static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
    case 3: {
        // Shifting the 24 bits to the top and back extends the sign.
        const auto top = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8);
        return static_cast<float>(top >> 8) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(U32(p))) / 2147483648.0);
    }
}

}  // namespace

std::optional<Clip> DecodeWave(std::span<const std::uint8_t> bytes, DeviceFormat device) {
    if (device.rate <= 0 || device.channels < 1 || device.channels > 2) {
        return std::nullopt;
    }
    if (bytes.size() < 12 || !IsTag(bytes.data(), "RIFF") || !IsTag(bytes.data() + 8, "WAVE")) {
        return std::nullopt;
    }

    // Writers that stream leave the RIFF size wrong, so the chunks are walked
    // to the end of the bytes instead. Chunks are padded to even sizes; a pad
    // missing at the very end is forgiven.
    std::optional<WaveFormat> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t pos = 12;
    while (!(format && data) && pos <= bytes.size() && bytes.size() - pos >= 8) {
        const std::uint8_t* header = bytes.data() + pos;
        const std::size_t size = U32(header + 4);
        const std::size_t body = pos + 8;
        if (size > bytes.size() - body) {
            return std::nullopt;
        }
        const auto chunk = bytes.subspan(body, size);
        if (!format && IsTag(header, "fmt ")) {
            format = ParseFormat(chunk);
            if (!format) {
                return std::nullopt;
            }
        } else if (!data && IsTag(header, "data")) {
            data = chunk;
        }
        pos = body + size + (size & 1);
    }
    if (!format || !data) {
        return std::nullopt;
    }

    // A partial frame at the end of the data is dropped.
    const std::size_t frameBytes = static_cast<std::size_t>(format->channels * format->bytesPerSample);
    const std::size_t frames = data->size() / frameBytes;
    const std::uint64_t outRate = static_cast<std::uint64_t>(device.rate);
    const std::uint64_t outFrames = (frames * outRate + format->rate - 1) / format->rate;
    if (frames == 0 || outFrames > kMaxClipFrames) {
        return std::nullopt;
    }

    const std::uint8_t* first = data->data();
    const int step = format->bytesPerSample;
    // A mono file sounds in both sides; a stereo file on a mono device is
    // the mean of its two sides.
    auto sampleAt = [&](std::size_t frame, int channel) {
        const std::uint8_t* p = first + frame * frameBytes;
        if (format->channels == device.channels) {
            return ReadSample(p + channel * step, *format);
        }
        if (format->channels == 1) {
            return ReadSample(p, *format);
        }
        return 0.5f * (ReadSample(p, *format) + ReadSample(p + step, *format));
    };

    Clip clip{device.channels, {}};
    clip.samples.reserve(static_cast<std::size_t>(outFrames) * static_cast<std::size_t>(device.channels));
    for (std::uint64_t j = 0; j < outFrames; ++j) {
        // Output frame j lies at j * rate / outRate source frames; exact
        // integers keep equal rates a plain copy.
        const std::uint64_t where = j * format->rate;
        const auto frame = static_cast<std::size_t>(where / outRate);
        const float frac = static_cast<float>(static_cast<double>(where % outRate) / static_cast<double>(outRate));
        const std::size_t next = std::min(frame + 1, frames - 1);
        for (int c = 0; c < device.channels; ++c) {
            const float a = sampleAt(frame, c);
            clip.samples.push_back(a + (sampleAt(next, c) - a) * frac);
        }
    }
    return clip;
}

std::optional<Clip> LoadClip(std::string_view path, DeviceFormat device) {
    // The program folder comes as UTF-8. A path made of char8_t is read as
    // UTF-8 on every system; a plain narrow one would be read on Windows in
    // its ANSI code page, which cannot name a folder such as "Jörg".
    std::u8string text(path.size(), u8'\0');
    std::transform(path.begin(), path.end(), text.begin(),
                   [](char c) { return c == '\\' ? u8'/' : static_cast<char8_t>(c); });
    const std::filesystem::path hostPath(text);

    // A folder or a pipe under the effect's name must not be opened: a pipe
    // would block the game until something wrote to it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(hostPath, error) || error) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(hostPath, error);
    if (error || size > kMaxWaveFileBytes) {
        return std::nullopt;
    }
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank since its size was taken decodes as truncated.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return DecodeWave(bytes, device);
}

}  // namespace kvelt
