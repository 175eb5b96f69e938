/*
 * Builds three pictures from plain shapes in the demo partner's colours and stores them as PNG
 * files. Each picture function returns a finished canvas, with the open book as their common
 * motif, and the writer encodes it only if its file does not exist yet. A file already in place is
 * kept whatever it contains, so a changed colour or shape shows up only once the old file is gone.
 */
#include "server/Artwork.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "server/DemoPartner.h"
#include "server/Png.h"

namespace reference_service {

namespace {

constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Transparent{0, 0, 0, 0};

Rgba colour(std::string_view hex) {
    return colourFromHex(std::string(hex));
}

// Two pages with text lines, open at the spine, centred on (x, y); `size` is half the width.
void drawOpenBook(Canvas& canvas, int x, int y, int size, Rgba lines) {
    // Whole-number arithmetic: size 24 gives pages 22 wide and 30 high, covering x-24 to x-2 and
    // x+2 to x+24, which leaves a spine of 4 pixels. Below size 12 the gap is zero.
    const int pageWidth = size - size / 12;
    const int pageHeight = size * 5 / 4;
    const int top = y - pageHeight / 2;
    canvas.fillRect(x - size, top, pageWidth, pageHeight, White);
    canvas.fillRect(x + size / 12, top, pageWidth, pageHeight, White);
    const int margin = size / 6;
    for (int line = 1; line <= 4; ++line) {
        // Lines sit at fifths of the height: for 30 pixels, at 6, 12, 18 and 24 below the top. The
        // +1 in the thickness keeps a line visible when size is under 16.
        const int lineY = top + line * pageHeight / 5;
        canvas.fillRect(x - size + margin, lineY, pageWidth - 2 * margin, size / 16 + 1, lines);
        canvas.fillRect(x + size / 12 + margin, lineY, pageWidth - 2 * margin, size / 16 + 1,
                        lines);
    }
}

void writeIfMissing(const std::filesystem::path& file, const Canvas& canvas) {
    if (std::filesystem::exists(file)) {
        return;
    }
    const auto png = canvas.encodePng();
    // Binary mode stops Windows from turning newline bytes inside the PNG into two.
    std::ofstream out(file, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

Canvas headerLogo() {
    Canvas canvas(240, 64, White);
    canvas.fillHorizontalGradient(colour(demo_partner::HeaderColour),
                                  colour(demo_partner::ButtonColour));
    // The book spans x 16 to 64, clear of the bars, which start at 80 and are 140, 110 and 80
    // wide.
    drawOpenBook(canvas, 40, 32, 24, colour(demo_partner::HeaderColour));
    for (int bar = 0; bar < 3; ++bar) {  // a quiet word mark: three bars of falling length
        canvas.fillRect(80, 18 + bar * 11, 140 - bar * 30, 6, White);
    }
    return canvas;
}

Canvas loginLogo() {
    Canvas canvas(200, 200, Transparent);
    // The smaller circle painted over this one leaves a ring 12 pixels wide; the corners outside
    // it stay transparent.
    canvas.fillCircle(100, 100, 96, colour(demo_partner::ButtonColour));
    canvas.fillCircle(100, 100, 84, colour(demo_partner::HeaderColour));
    drawOpenBook(canvas, 100, 100, 52, colour(demo_partner::ButtonColour));
    return canvas;
}

Canvas introPicture() {
    Canvas canvas(360, 360, White);
    canvas.fillHorizontalGradient(colour(demo_partner::ButtonColour),
                                  colour(demo_partner::ReadButtonColour));
    canvas.fillCircle(180, 180, 130, colour(demo_partner::HeaderColour));
    drawOpenBook(canvas, 180, 180, 84, colour(demo_partner::ReadButtonColour));
    return canvas;
}

}  // namespace

void ensureDemoArtwork(const ServiceFolders& folders) {
    const auto logos = folders.publicPictures("logo");
    writeIfMissing(logos / std::string(demo_partner::Logo), headerLogo());
    writeIfMissing(logos / std::string(demo_partner::LoginLogo), loginLogo());
    writeIfMissing(folders.publicPictures("intro") / std::string(demo_partner::IntroPicture),
                   introPicture());
}

}  // namespace reference_service
