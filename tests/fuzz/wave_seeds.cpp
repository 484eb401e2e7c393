// SPDX-License-Identifier: MIT
// Writes the wave seeds that the game's own generator does not make, into
// the folder named on the command line: one short tone in each accepted
// layout (8, 24 and 32-bit integer, float, stereo, the extensible header),
// one whose chunks need walking, and one of each compressed format SDL's
// loader reads (A-law, mu-law, IMA and MS ADPCM). The fuzzer starts from
// these, and the corpus test decodes each of them. SDL's own code carries
// no coverage for the fuzzer, so these seeds are what leads it into each
// codec.
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "tools/riff_writer.h"

namespace {

using namespace kvelt;
using riff::Bytes;
using riff::Put;
using riff::PutTag;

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

riff::Format FormatOf(const Layout& layout) {
    return {layout.code, static_cast<std::uint16_t>(layout.channels), layout.rate,
            static_cast<std::uint16_t>(layout.bits), layout.extensible,
            static_cast<std::uint16_t>(layout.bits == 24 ? 20 : 0)};
}

Bytes Wave(const Layout& layout) {
    const Bytes format = riff::Chunk("fmt ", riff::FormatBody(FormatOf(layout)));
    const Bytes data = riff::Chunk("data", Samples(layout));
    if (!layout.extraChunks) {
        return riff::Riff({format, data});
    }
    Bytes list;
    PutTag(list, "INFO");
    PutTag(list, "ICMT");
    Put(list, 5, 4);
    for (char c : std::string("seed")) {
        list.push_back(static_cast<std::uint8_t>(c));
    }
    list.push_back(0);  // an odd size, so the chunk is padded
    Bytes fact;
    Put(fact, layout.rate / 100, 4);
    return riff::Riff({riff::Chunk("LIST", list), format, riff::Chunk("fact", fact), data});
}

// A "fmt " body with the extra bytes a compressed format carries.
Bytes CodedFormat(std::uint16_t code, std::uint32_t rate, std::uint16_t blockAlign, std::uint16_t bits,
                  const Bytes& extra) {
    Bytes b;
    Put(b, code, 2);
    Put(b, 1, 2);  // mono
    Put(b, rate, 4);
    Put(b, rate * blockAlign / 2, 4);
    Put(b, blockAlign, 2);
    Put(b, bits, 2);
    Put(b, static_cast<std::uint32_t>(extra.size()), 2);
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

Bytes Fact(std::uint32_t frames) {
    Bytes b;
    Put(b, frames, 4);
    return b;
}

// G.711 at 8 kHz: 10 ms of codes that swing between loud and quiet.
Bytes Law(std::uint16_t code) {
    Bytes data;
    for (int i = 0; i < 80; ++i) {
        data.push_back(static_cast<std::uint8_t>(i % 16 < 8 ? 0x85 : 0x05));
    }
    return riff::Riff({riff::Chunk("fmt ", CodedFormat(code, 8000, 1, 8, {})), riff::Chunk("data", data)});
}

// Two 256-byte blocks of IMA ADPCM: a four-byte header (first sample, step
// index) and 505 samples a block.
Bytes ImaAdpcm() {
    Bytes extra;
    Put(extra, 505, 2);
    Bytes data;
    for (int block = 0; block < 2; ++block) {
        Put(data, 0, 2);
        data.push_back(20);  // step index
        data.push_back(0);
        for (int i = 0; i < 252; ++i) {
            data.push_back(static_cast<std::uint8_t>(i % 8 < 4 ? 0x77 : 0xFF));
        }
    }
    return riff::Riff({riff::Chunk("fmt ", CodedFormat(0x11, 22050, 256, 4, extra)), riff::Chunk("fact", Fact(1010)),
                       riff::Chunk("data", data)});
}

// Two 256-byte blocks of MS ADPCM with the standard seven coefficient
// pairs: a seven-byte header (predictor, delta, two samples) and 500
// samples a block.
Bytes MsAdpcm() {
    Bytes extra;
    Put(extra, 500, 2);
    Put(extra, 7, 2);
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (const auto& pair : coefficients) {
        Put(extra, static_cast<std::uint32_t>(pair[0]), 2);
        Put(extra, static_cast<std::uint32_t>(pair[1]), 2);
    }
    Bytes data;
    for (int block = 0; block < 2; ++block) {
        data.push_back(1);  // predictor
        Put(data, 64, 2);   // delta
        Put(data, 0, 2);
        Put(data, 0, 2);
        for (int i = 0; i < 249; ++i) {
            data.push_back(static_cast<std::uint8_t>(i % 8 < 4 ? 0x77 : 0x99));
        }
    }
    return riff::Riff({riff::Chunk("fmt ", CodedFormat(2, 22050, 256, 4, extra)), riff::Chunk("fact", Fact(1000)),
                       riff::Chunk("data", data)});
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::cerr << "wave_seeds: cannot write " << path << "\n";
        return false;
    }
    return true;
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
    const std::string folder = argv[1];
    for (const Layout& layout : layouts) {
        if (!WriteFile(folder + "/" + layout.name, Wave(layout))) {
            return 1;
        }
    }
    const bool coded = WriteFile(folder + "/alaw-mono-8000.wav", Law(6)) &&
                       WriteFile(folder + "/mulaw-mono-8000.wav", Law(7)) &&
                       WriteFile(folder + "/ima-adpcm-mono-22050.wav", ImaAdpcm()) &&
                       WriteFile(folder + "/ms-adpcm-mono-22050.wav", MsAdpcm());
    return coded ? 0 : 1;
}
