/*
 * Draws simple shapes on an RGBA pixel grid in memory and writes the grid out as a PNG. The shape
 * methods go through set(), which drops points outside the picture, so a shape may hang over an
 * edge. encodePng() leaves the canvas unchanged, so drawing can go on after it.
 */
#include "server/Png.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace reference_service {

namespace {

// PNG stores numbers with the highest byte first: 0x01020304 becomes 01 02 03 04. Each cast keeps
// the lowest eight bits.
void appendBigEndian(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// The length counts the data alone, but the checksum covers the type and the data, which is why
// the two are joined first.
void appendChunk(std::string& out, std::string_view type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    const auto crc =
        crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The difference is computed as int, so it may be negative: from 200 to 100 at share 0.25 gives
// 175. Fractions are cut off.
std::uint8_t blend(std::uint8_t from, std::uint8_t to, double share) {
    return static_cast<std::uint8_t>(from + (to - from) * share);
}

}  // namespace

Canvas::Canvas(int width, int height, Rgba background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), background) {}

// Does no range check, unlike set(), so x and y must lie inside the picture.
Rgba Canvas::pixel(int x, int y) const {
    return pixels_[static_cast<size_t>(y * width_ + x)];
}

void Canvas::set(int x, int y, Rgba colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        pixels_[static_cast<size_t>(y * width_ + x)] = colour;
    }
}

void Canvas::fillRect(int left, int top, int width, int height, Rgba colour) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            set(x, y, colour);
        }
    }
}

void Canvas::fillCircle(int centreX, int centreY, int radius, Rgba colour) {
    for (int y = centreY - radius; y <= centreY + radius; ++y) {
        for (int x = centreX - radius; x <= centreX + radius; ++x) {
            const int dx = x - centreX;
            const int dy = y - centreY;
            // Compares squared distances, which avoids a root. Radius 1 paints five pixels, the
            // centre and its four neighbours.
            if (dx * dx + dy * dy <= radius * radius) {
                set(x, y, colour);
            }
        }
    }
}

void Canvas::fillHorizontalGradient(Rgba from, Rgba to) {
    for (int x = 0; x < width_; ++x) {
        // Dividing by width - 1 makes the last column reach the end colour exactly: five columns
        // get 0, 0.25, 0.5, 0.75 and 1. A single column would divide by zero, so it takes the
        // start colour.
        const double share = width_ > 1 ? static_cast<double>(x) / (width_ - 1) : 0.0;
        const Rgba colour{blend(from.red, to.red, share), blend(from.green, to.green, share),
                          blend(from.blue, to.blue, share), blend(from.alpha, to.alpha, share)};
        fillRect(x, 0, 1, height_, colour);
    }
}

std::string Canvas::encodePng() const {
    // Each scan line starts with filter type 0 (none).
    std::string raw;
    raw.reserve(static_cast<size_t>(height_ * (width_ * 4 + 1)));
    for (int y = 0; y < height_; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width_; ++x) {
            const Rgba p = pixel(x, y);
            raw.push_back(static_cast<char>(p.red));
            raw.push_back(static_cast<char>(p.green));
            raw.push_back(static_cast<char>(p.blue));
            raw.push_back(static_cast<char>(p.alpha));
        }
    }
    // Starts as the largest size the result can need; compress2 replaces it with the real size, to
    // which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("PNG compression failed");
    }
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width_));
    appendBigEndian(header, static_cast<std::uint32_t>(height_));
    header += std::string{8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// "#1F4E79" gives red 31, green 78, blue 121 and full opacity. Other lengths, a missing hash sign
// or a non-hex digit give a default Rgba instead of an error.
Rgba colourFromHex(const std::string& hex) {
    unsigned value = 0;
    if (hex.size() != 7 || hex[0] != '#') {
        return {};
    }
    const auto [end, error] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), value, 16);
    if (error != std::errc() || end != hex.data() + hex.size()) {
        return {};
    }
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value), 255};
}

}  // namespace reference_service
