// SPDX-License-Identifier: MIT
// The icon: whole, unblended pixels where the theme's sizes are small, and
// the files the build writes from it readable as PNG and ICO.
#include "platform/shared/icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Colours are written as 0xAARRGGBB. Only the clear paint has alpha 0, so a pixel softened along
// an edge would show up as a sixth value.
constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kRim = 0xFF808080;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFFC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Pixels lie row by row from the top left. The index is unchecked, so size must be the side the
// pixels were drawn at.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int size, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * size + x];
}

class SmallIcon : public testing::TestWithParam<int> {};

TEST_P(SmallIcon, EveryPixelIsOneOfTheFivePaintsUnblended) {
    const int size = GetParam();
    const auto pixels = kvelt::IconPixels(size);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size);
    const std::set<std::uint32_t> paints{kClear, kRim, kBlack, kGrey, kWhite};
    std::set<std::uint32_t> seen;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = At(pixels, size, x, y);
            EXPECT_TRUE(paints.count(p)) << std::hex << p << " at " << std::dec << x << "," << y;
            seen.insert(p);
        }
    }
    // The loop catches a pixel outside the set; this catches the reverse, a paint that was never
    // used.
    EXPECT_EQ(seen, paints) << "a paint is missing at " << size << " px";
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, SmallIcon, testing::Values(16, 24));

TEST(Icon, At16PixelsTheLinesAreWholeRowsAndTheBallAWholeDot) {
    const auto p = kvelt::IconPixels(16);
    EXPECT_EQ(At(p, 16, 0, 0), kClear) << "the tile's corners are rounded off";
    EXPECT_EQ(At(p, 16, 0, 8), kRim);
    EXPECT_EQ(At(p, 16, 15, 8), kRim);
    // Columns 2 to 13 leave two free on either side of the 16, and rows 2 and 13 mirror each
    // other, since 15 - 2 = 13.
    for (int x = 2; x <= 13; ++x) {
        EXPECT_EQ(At(p, 16, x, 2), kGrey) << "upper line at x " << x;
        EXPECT_EQ(At(p, 16, x, 13), kGrey) << "lower line at x " << x;
        EXPECT_EQ(At(p, 16, x, 1), kBlack) << "a black row between the rim and the line, x " << x;
    }
    for (int y = 5; y <= 6; ++y) {
        for (int x = 8; x <= 9; ++x) EXPECT_EQ(At(p, 16, x, y), kWhite) << "ball at " << x << "," << y;
    }
}

TEST(Icon, RefusesSizesItCannotDraw) {
    // 15 is one short of the smallest size drawn above.
    for (int size : {-1, 0, 15, 1025}) {
        EXPECT_THROW(kvelt::IconPixels(size), std::invalid_argument) << size;
    }
}

// A file that can't be opened gives an empty result, not an error, so callers check the size
// first. Binary mode keeps line-end bytes from being translated on Windows.
Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// PNG stores numbers high byte first. Each byte is widened before its shift, as a plain int would
// overflow into its sign at 24 bits; at() throws on a truncated file.
std::uint32_t Big32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
           (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

// ICO stores numbers low byte first, so the loop starts at the highest byte: 0x20, 0x01 gives
// 0x01, then 0x0120.
std::uint32_t Little(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | b.at(at + static_cast<std::size_t>(i));
    return value;
}

struct Png {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes header;  // IHDR's data
    Bytes rows;    // IDAT's zlib stream, inflated
};

// Reads an 8-bit RGBA PNG, checking every chunk's CRC on the way.
Png ReadPng(const Bytes& file, std::size_t start) {
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
                    file.begin() + static_cast<std::ptrdiff_t>(start + 8)),
              signature);
    Png png;
    Bytes zlib;
    std::size_t at = start + 8;
    std::string type;
    while (type != "IEND") {
        // A chunk is a four-byte data length, a four-byte type, the data and a four-byte CRC,
        // which makes the step to the next one 12 + length.
        const std::uint32_t length = Big32(file, at);
        type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const auto data = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the span of length + 4.
        const auto crc = crc32(0, file.data() + at + 4, length + 4);
        EXPECT_EQ(Big32(file, at + 8 + length), crc) << type << " CRC";
        if (type == "IHDR") png.header.assign(data, data + length);
        // An image may be split over several IDAT chunks; joined in file order they form a single
        // zlib stream.
        if (type == "IDAT") zlib.insert(zlib.end(), data, data + length);
        at += 12 + length;
    }
    png.width = Big32(png.header, 0);
    png.height = Big32(png.header, 4);
    // Inflated to exactly the rows' size: a filter byte and four bytes a pixel.
    uLongf size = (1 + 4 * png.width) * png.height;
    png.rows.resize(size);
    // size goes in as the room available and comes back as the bytes written. A stream too long
    // for the room fails here; a complete but shorter one returns Z_OK and is caught by the next
    // check.
    EXPECT_EQ(uncompress(png.rows.data(), &size, zlib.data(), static_cast<uLong>(zlib.size())), Z_OK);
    EXPECT_EQ(size, png.rows.size()) << "bytes inflated";
    png.rows.resize(size);
    return png;
}

// The PNG holds IconPixels(size) exactly: each row is a filter byte (0,
// none) and then R, G, B, A per pixel.
void ExpectIconPixels(const Png& png, int size) {
    // A failed ASSERT in here leaves only this function, so a caller looping over several images
    // still goes on to the next.
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(size));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(size));
    // After width and height come bit depth 8, colour type 6 (RGBA), then compression, filter and
    // interlace methods, all 0.
    EXPECT_EQ(Bytes(png.header.begin() + 8, png.header.end()), (Bytes{8, 6, 0, 0, 0})) << "8-bit RGBA";
    const auto pixels = kvelt::IconPixels(size);
    ASSERT_EQ(png.rows.size(), static_cast<std::size_t>(size) * (1 + 4 * size));
    for (int y = 0; y < size; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * (1 + 4 * size);
        ASSERT_EQ(png.rows[row], 0) << "filter of row " << y << " at " << size << " px";
        for (int x = 0; x < size; ++x) {
            // At 16 px a row takes 65 bytes, so pixel 3 of row 2 starts at 130 + 1 + 12 = 143 and
            // its alpha is at 146.
            const std::size_t p = row + 1 + 4 * static_cast<std::size_t>(x);
            const std::uint32_t argb = (std::uint32_t{png.rows[p + 3]} << 24) | (std::uint32_t{png.rows[p]} << 16) |
                                       (std::uint32_t{png.rows[p + 1]} << 8) | png.rows[p + 2];
            ASSERT_EQ(argb, At(pixels, size, x, y)) << "at " << x << "," << y << " of " << size << " px";
        }
    }
}

class ThemePng : public testing::TestWithParam<int> {};

TEST_P(ThemePng, HoldsTheIconAtItsSize) {
    const int size = GetParam();
    const std::string side = std::to_string(size);
    const Bytes file = ReadFile(std::string(KVELT_BUILD_DIR) + "/hicolor/" + side + "x" + side + "/apps/" KVELT_APP_ID ".png");
    // ReadPng takes the eight signature bytes through unchecked iterators, so a missing file has
    // to stop the test here.
    ASSERT_GT(file.size(), 8u) << "no " << side << " px PNG in the build folder";
    ExpectIconPixels(ReadPng(file, 0), size);
    // Stored raw, the 256 px rows alone take 257 KiB.
    EXPECT_LT(file.size(), 64u * 1024) << "bytes of the " << side << " px PNG: compressed";
}

INSTANTIATE_TEST_SUITE_P(HicolorSizes, ThemePng, testing::Values(16, 24, 32, 48, 64, 128, 256));

TEST(IconFiles, TheIcoHoldsEachWindowsSizeAsAPngOfTheIcon) {
    const Bytes ico = ReadFile(std::string(KVELT_BUILD_DIR) + "/kvelt.ico");
    ASSERT_GE(ico.size(), 6u) << "no kvelt.ico in the build folder";
    EXPECT_EQ(Little(ico, 0, 2), 0u);
    EXPECT_EQ(Little(ico, 2, 2), 1u) << "type 1, an icon";
    // 20 and 40 px are what Windows asks for at 125 % scaling.
    const std::vector<std::uint32_t> sizes{16, 20, 24, 32, 40, 48, 64, 256};
    ASSERT_EQ(Little(ico, 4, 2), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The directory follows a six-byte header with 16 bytes an entry: entry 0 is at 6, entry 1
        // at 22.
        const std::size_t entry = 6 + 16 * i;
        // Width and height have one byte each, so 256 is stored as 0, while 48 stays 48.
        EXPECT_EQ(ico.at(entry), sizes[i] % 256) << "width of entry " << i;
        EXPECT_EQ(ico.at(entry + 1), sizes[i] % 256) << "height of entry " << i;
        EXPECT_EQ(Little(ico, entry + 6, 2), 32u) << "bits per pixel of entry " << i;
        const std::uint32_t length = Little(ico, entry + 8, 4);
        const std::uint32_t offset = Little(ico, entry + 12, 4);
        // This must come before ReadPng, which forms iterators from the offset without checking
        // it. Where size_t has 64 bits, widening first keeps the sum from wrapping.
        ASSERT_LE(std::size_t{offset} + length, ico.size()) << "entry " << i << " runs past the file";
        ExpectIconPixels(ReadPng(ico, offset), static_cast<int>(sizes[i]));
    }
}

}  // namespace
