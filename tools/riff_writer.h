// SPDX-License-Identifier: MIT
// Writes RIFF WAVE files in memory: the effects' generator writes its two
// files with it, and the tests and fuzz seeds build their inputs with it,
// damaged ones included, from the same chunks.
#pragma once

#include <algorithm>
#include <cstddef>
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

// A tag and a size, then `body` padded to an even length, in a vector
// sized once: grown byte by byte and then by a range insert, g++ 14 at -O3
// sees overflows in it that are not there.
inline Bytes Tagged(const char* tag, std::uint32_t size, const Bytes& body) {
    Bytes b(8 + body.size() + body.size() % 2, 0);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(tag[i]);
        b[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}

// A chunk: its tag, its size and its body, padded to an even length.
inline Bytes Chunk(const char* tag, const Bytes& body) {
    return Tagged(tag, static_cast<std::uint32_t>(body.size()), body);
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
    std::size_t size = 4;
    for (const Bytes& c : chunks) {
        size += c.size();
    }
    Bytes body(size, 0);
    std::copy_n("WAVE", 4, body.begin());
    auto at = body.begin() + 4;
    for (const Bytes& c : chunks) {
        at = std::copy(c.begin(), c.end(), at);
    }
    return Tagged("RIFF", static_cast<std::uint32_t>(body.size()), body);
}

// The plain file: a format chunk and the samples.
inline Bytes Wave(const Format& f, const Bytes& data) { return Riff({Chunk("fmt ", FormatBody(f)), Chunk("data", data)}); }

}  // namespace kvelt::riff
