#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference_service {

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

// A small RGBA picture with the few shapes our generated artwork needs.
class Canvas {
public:
    Canvas(int width, int height, Rgba background);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba pixel(int x, int y) const;

    void fillRect(int left, int top, int width, int height, Rgba colour);
    void fillCircle(int centreX, int centreY, int radius, Rgba colour);
    // Left-to-right blend from one colour to another over the whole canvas.
    void fillHorizontalGradient(Rgba from, Rgba to);

    // The picture as a PNG file (8-bit RGBA, not interlaced).
    std::string encodePng() const;

private:
    void set(int x, int y, Rgba colour);

    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// "#RRGGBB" to a colour; black for anything else.
Rgba colourFromHex(const std::string& hex);

}  // namespace reference_service
