// Writes the wave seeds that the game's own generator does not make, into
// the folder named on the command line: one short tone in each accepted
// layout (8, 24 and 32-bit integer, float, stereo, the extensible header)
// and one whose chunks need walking. The fuzzer starts from these, and the
// corpus test decodes each of them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

void PutChunk(Bytes& b, const char* tag, const Bytes& body) {
    PutTag(b, tag);
    Put(b, static_cast<std::uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        b.push_back(0);
    }
}

struct Layout {
    const char* name;
    std::uint16_t code;  // 1 integer PCM, 3 float
    int channels;
    std::uint32_t rate;
    int bits;
    bool extensible;
    bool extraChunks;  // a LIST before the format and a fact before the data
};

// 10 ms of a 440 Hz tone at half scale, the right side half a cycle late.
Bytes Samples(const Layout& layout) {
    Bytes b;
    const int frames = static_cast<int>(layout.rate / 100);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < layout.channels; ++c) {
            const double t = static_cast<double>(i) / layout.rate;
            const double value = 0.5 * std::sin(2 * std::numbers::pi * 440 * t + c * std::numbers::pi);
            if (layout.code == 3) {
                Put(b, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
            } else if (layout.bits == 8) {
                Put(b, static_cast<std::uint32_t>(std::lround(128 + value * 127)), 1);
            } else {
                const double full = std::ldexp(1.0, layout.bits - 1) - 1;
                Put(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * full))),
                    layout.bits / 8);
            }
        }
    }
    return b;
}

Bytes Format(const Layout& layout) {
    Bytes f;
    const int blockAlign = layout.channels * layout.bits / 8;
    Put(f, layout.extensible ? 0xFFFE : layout.code, 2);
    Put(f, static_cast<std::uint32_t>(layout.channels), 2);
    Put(f, layout.rate, 4);
    Put(f, layout.rate * static_cast<std::uint32_t>(blockAlign), 4);
    Put(f, static_cast<std::uint32_t>(blockAlign), 2);
    Put(f, static_cast<std::uint32_t>(layout.bits), 2);
    if (layout.extensible) {
        Put(f, 22, 2);
        Put(f, static_cast<std::uint32_t>(layout.bits == 24 ? 20 : layout.bits), 2);  // valid bits
        Put(f, layout.channels == 2 ? 3 : 4, 4);  // front left and right, or front centre
        Put(f, layout.code, 2);
        for (std::uint8_t byte : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
                                  0x71}) {
            f.push_back(byte);
        }
    }
    return f;
}

Bytes Wave(const Layout& layout) {
    Bytes body;
    PutTag(body, "WAVE");
    if (layout.extraChunks) {
        Bytes list;
        PutTag(list, "INFO");
        PutTag(list, "ICMT");
        Put(list, 5, 4);
        for (char c : std::string("seed")) {
            list.push_back(static_cast<std::uint8_t>(c));
        }
        list.push_back(0);  // an odd size, so the chunk is padded
        PutChunk(body, "LIST", list);
    }
    PutChunk(body, "fmt ", Format(layout));
    if (layout.extraChunks) {
        Bytes fact;
        Put(fact, layout.rate / 100, 4);
        PutChunk(body, "fact", fact);
    }
    PutChunk(body, "data", Samples(layout));

    Bytes file;
    PutTag(file, "RIFF");
    Put(file, static_cast<std::uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wave_seeds OUTPUT-FOLDER\n";
        return 2;
    }
    const Layout layouts[] = {
        {"pcm8-mono-8000.wav", 1, 1, 8000, 8, false, false},
        {"pcm16-stereo-44100.wav", 1, 2, 44100, 16, false, false},
        {"pcm24-mono-22050.wav", 1, 1, 22050, 24, false, false},
        {"pcm32-stereo-96000.wav", 1, 2, 96000, 32, false, false},
        {"float-stereo-48000.wav", 3, 2, 48000, 32, false, false},
        {"float-mono-extensible-48000.wav", 3, 1, 48000, 32, true, false},
        {"pcm24-stereo-extensible-44100.wav", 1, 2, 44100, 24, true, false},
        // 111 frames of one byte: an odd data chunk, padded.
        {"pcm8-mono-11100-chunks.wav", 1, 1, 11100, 8, false, true},
    };
    for (const Layout& layout : layouts) {
        const std::string path = std::string(argv[1]) + "/" + layout.name;
        const Bytes bytes = Wave(layout);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "wave_seeds: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
