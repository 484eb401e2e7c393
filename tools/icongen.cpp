// SPDX-License-Identifier: MIT
// Build-time writer of the game's icon files: the icon theme's PNGs,
// hicolor/<N>x<N>/apps/<id>.png, and kvelt.ico for the Windows build, all
// from IconPixels, into the folder named on the command line.
//
// The PNGs are deflated by zlib at its best level; the icon is a few flat
// paints, so even the 256 px one takes about 2 KiB rather than the 257 of its
// raw rows. The ICO holds the same PNG images, which Windows reads from
// Vista on; its 20 and 40 px frames are what 125 % scaling asks for.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "platform/shared/icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array kThemeSizes{16, 24, 32, 48, 64, 128, 256};
constexpr std::array kIcoSizes{16, 20, 24, 32, 40, 48, 64, 256};

void PutBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutLittle(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A chunk's CRC covers its type and data, not its length.
void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A zlib stream; zlib gives the same bytes for the same rows, so the files
// stay reproducible.
Bytes Deflated(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib could not compress the icon");
    }
    out.resize(size);
    return out;
}

// 8-bit RGBA, no interlace; every row filtered with type 0 (none).
Bytes Png(int size) {
    const std::vector<std::uint32_t> pixels = kvelt::IconPixels(size);
    Bytes rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0);
        for (int x = 0; x < size; ++x) {
            const std::uint32_t argb = pixels[static_cast<std::size_t>(y) * size + x];
            for (int shift : {16, 8, 0, 24}) rows.push_back(static_cast<std::uint8_t>(argb >> shift));
        }
    }
    Bytes header;
    PutBig32(header, static_cast<std::uint32_t>(size));
    PutBig32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Deflated(rows));
    PutChunk(png, "IEND", {});
    return png;
}

// The ICONDIR header, one 16-byte entry per image, then the images.
Bytes Ico() {
    std::vector<Bytes> images;
    for (int size : kIcoSizes) images.push_back(Png(size));
    Bytes ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);
    PutLittle(ico, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A width or height of 256 is written as 0.
        const auto side = static_cast<std::uint8_t>(kIcoSizes[i] % 256);
        ico.insert(ico.end(), {side, side, 0, 0});
        PutLittle(ico, 1, 2);   // colour planes
        PutLittle(ico, 32, 2);  // bits per pixel
        PutLittle(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        PutLittle(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "icongen: cannot write " << path.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: icongen FOLDER ID\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string id = argv[2];
    bool ok = true;
    for (int size : kThemeSizes) {
        const std::string side = std::to_string(size);
        ok = Write(folder / "hicolor" / (side + "x" + side) / "apps" / (id + ".png"), Png(size)) && ok;
    }
    ok = Write(folder / "kvelt.ico", Ico()) && ok;
    return ok ? 0 : 1;
}
