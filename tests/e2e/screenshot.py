# SPDX-License-Identifier: MIT
"""Screenshots read into one byte plane per colour channel, the connected
non-black areas found in them, and PNG copies kept for a human to look at.
"""

import os
import re
import struct
import subprocess

import processes


class Shot:
    """A screenshot: one byte plane per colour channel, row by row."""

    def __init__(self, width, height, red, green, blue, taken):
        self.width = width
        self.height = height
        self.red = red
        self.green = green
        self.blue = blue
        self.taken = taken

    @staticmethod
    def from_xwd(data, taken):
        # XWD: a big-endian header, a colour map, then the pixels in the
        # image's own byte order. Xvfb at depth 24 gives 32-bit pixels; xwd
        # packs them in 24 bits when windows of other visuals (a 32-bit
        # ARGB client) are on the screen.
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_per_rgb, _entries, ncolours) = fields[:20]
        if pixmap_format == 2 and bits_per_pixel == 16 and depth in (15, 16):
            return Shot._from_16_bits(data, header_size, ncolours, width, height, byte_order, bytes_per_line,
                                      (red_mask, green_mask, blue_mask), taken)
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth != 24:
            raise ValueError(f"unexpected XWD image: format {pixmap_format}, depth {depth}, "
                             f"{bits_per_pixel} bits a pixel")
        step = bits_per_pixel // 8
        start = header_size + 12 * ncolours
        pixels = data[start:start + bytes_per_line * height]
        if len(pixels) < bytes_per_line * height:
            raise ValueError("truncated XWD image")
        if bytes_per_line != step * width:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + step * width] for y in range(height))

        def plane(mask):
            shift = {0xFF: 0, 0xFF00: 8, 0xFF0000: 16, 0xFF000000: 24}[mask]
            index = shift // 8 if byte_order == 0 else step - 1 - shift // 8
            return pixels[index::step]

        return Shot(width, height, plane(red_mask), plane(green_mask), plane(blue_mask), taken)

    @staticmethod
    def _from_16_bits(data, header_size, ncolours, width, height, byte_order, bytes_per_line, masks, taken):
        """A 15- or 16-bit screen's pixels, each channel widened to 8 bits
        as a display does: its top bits repeated below it."""
        start = header_size + 12 * ncolours
        order = "<" if byte_order == 0 else ">"
        rows = [struct.unpack_from(f"{order}{width}H", data, start + y * bytes_per_line) for y in range(height)]
        values = [v for row in rows for v in row]
        planes = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            bits = (mask >> shift).bit_length()
            table = bytes(((v << (8 - bits)) | (v >> (2 * bits - 8))) & 0xFF for v in range(1 << bits))
            planes.append(bytes(table[(v & mask) >> shift] for v in values))
        return Shot(width, height, *planes, taken)

    def rgb(self, x, y):
        i = y * self.width + x
        return (self.red[i], self.green[i], self.blue[i])

    def is_grey(self):
        """Every pixel has equal red, green and blue."""
        return self.red == self.green == self.blue

    def row(self, y, x0=0, x1=None):
        """The red channel of a row: bytes, one per pixel."""
        x1 = self.width if x1 is None else x1
        return self.red[y * self.width + x0:y * self.width + x1]

    def has_content(self):
        return self.red.count(0) != len(self.red)

    def save_png(self, path):
        """For a human to look at; needs ImageMagick's convert."""
        interleaved = bytearray(3 * self.width * self.height)
        interleaved[0::3] = self.red
        interleaved[1::3] = self.green
        interleaved[2::3] = self.blue
        ppm = f"P6 {self.width} {self.height} 255\n".encode() + bytes(interleaved)
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=processes.TOOL_TIMEOUT)


class Blob:
    """Pixels that are not black and touch each other, even at a corner."""

    def __init__(self, runs):
        self.runs = runs  # (y, x0, x1) with x1 exclusive
        self.x0 = min(r[1] for r in runs)
        self.x1 = max(r[2] for r in runs)
        self.y0 = min(r[0] for r in runs)
        self.y1 = max(r[0] for r in runs) + 1

    @property
    def width(self):
        return self.x1 - self.x0

    @property
    def height(self):
        return self.y1 - self.y0

    def pixels(self, plane, width):
        for y, x0, x1 in self.runs:
            row = plane[y * width + x0:y * width + x1]
            for i, value in enumerate(row):
                yield x0 + i, y, value

    def __repr__(self):
        return f"Blob({self.x0},{self.y0} {self.width}x{self.height})"


_NON_BLACK = re.compile(rb"[^\x00]+")


def blobs(plane, width):
    """The connected non-black areas of a one-byte-a-pixel plane."""
    runs_by_row = {}
    blank = bytes(width)
    for y in range(len(plane) // width):
        # Most rows are black: comparing a whole row is far cheaper than
        # scanning it pixel by pixel.
        row = plane[y * width:(y + 1) * width]
        if row != blank:
            runs_by_row[y] = [(y, *match.span()) for match in _NON_BLACK.finditer(row)]
    parent = {}

    def find(run):
        while parent[run] != run:
            parent[run] = parent[parent[run]]
            run = parent[run]
        return run

    for y in sorted(runs_by_row):
        above = runs_by_row.get(y - 1, ())
        first = 0
        for run in runs_by_row[y]:
            parent[run] = run
            # Both rows' runs are in order along x: sweep instead of pairing all.
            while first < len(above) and above[first][2] < run[1]:
                first += 1
            i = first
            while i < len(above) and above[i][1] <= run[2]:
                parent[find(above[i])] = find(run)
                i += 1
    groups = {}
    for run in parent:
        groups.setdefault(find(run), []).append(run)
    return [Blob(runs) for runs in groups.values()]


def keep(shot, name):
    """Saves a screenshot as a PNG where the build keeps test output
    (KVELT_E2E_OUTPUT), for a human to look at."""
    folder = os.environ.get("KVELT_E2E_OUTPUT")
    if folder:
        os.makedirs(folder, exist_ok=True)
        shot.save_png(os.path.join(folder, name + ".png"))
