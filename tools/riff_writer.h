// SPDX-License-Identifier: MIT
// Writes RIFF WAVE files in memory: the effects' generator writes its two
// files with it, and the tests and fuzz seeds build their inputs with it,
// damaged ones included, from the same chunks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kvelt::riff {

using Bytes = std::vector<std::uint8_t>;

// `bytes` little-endian bytes of `value`.
inline void Put(Bytes& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Byte by byte: gcc 12 warns, wrongly, that a range insert into an empty
// vector overflows it.
inline void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(tag[i]));
    }
}

// A chunk: its tag, its size and its body, padded to an even length.
inline Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes b;
    PutTag(b, tag);
    Put(b, static_cast<std::uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        b.push_back(0);
    }
    return b;
}

struct Format {
    std::uint16_t code = 1;  // 1 integer PCM, 3 float
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    // The extensible layout, its sample format named by a GUID whose first
    // two bytes are `code`.
    bool extensible = false;
    std::uint16_t validBits = 0;  // extensible only; 0 means all of `bits`
};

// The body of a "fmt " chunk.
inline Bytes FormatBody(const Format& f) {
    Bytes b;
    const auto blockAlign = static_cast<std::uint32_t>(f.channels * f.bits / 8);
    Put(b, f.extensible ? 0xFFFE : f.code, 2);
    Put(b, f.channels, 2);
    Put(b, f.rate, 4);
    Put(b, f.rate * blockAlign, 4);
    Put(b, blockAlign, 2);
    Put(b, f.bits, 2);
    if (f.extensible) {
        Put(b, 22, 2);
        Put(b, f.validBits != 0 ? f.validBits : f.bits, 2);
        Put(b, f.channels == 2 ? 0x3 : 0x4, 4);  // front left and right, or front centre
        Put(b, f.code, 2);
        for (std::uint8_t byte : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            b.push_back(byte);
        }
    }
    return b;
}

// "RIFF", its size, "WAVE" and the chunks in the order given.
inline Bytes Riff(std::initializer_list<Bytes> chunks) {
    Bytes body;
    PutTag(body, "WAVE");
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes b;
    PutTag(b, "RIFF");
    Put(b, static_cast<std::uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The plain file: a format chunk and the samples.
inline Bytes Wave(const Format& f, const Bytes& data) { return Riff({Chunk("fmt ", FormatBody(f)), Chunk("data", data)}); }

}  // namespace kvelt::riff
