// Book files and catalogue pictures drawn with cairo.
#include "server/BookPdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace reference_service {

namespace {

constexpr double PageWidth = 420;  // A5 in points
constexpr double PageHeight = 595;
constexpr double Margin = 48;
constexpr double BodySize = 10.5;
constexpr double HeadingSize = 15;
// Counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
constexpr std::size_t MaxHeadingLength = 48;
constexpr const char* BodyFont = "Noto Serif";
constexpr const char* DisplayFont = "Noto Sans";

struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using Context = std::unique_ptr<cairo_t, ContextCloser>;

// Cairo reports failure through a status, not an exception. An object that has failed keeps its
// error and ignores later calls, so one check after a run of calls is enough to notice it.
void check(cairo_status_t status, const std::string& what) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(what + ": " + cairo_status_to_string(status));
    }
}

// Empty parts in the middle are kept, a trailing separator adds none, and an empty text gives no
// parts: "a\n\nb\n" split on newlines becomes "a", "" and "b".
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// Sets words into lines no wider than `width`; a word's width is measured once per font.
class LineSetter {
public:
    // The context is borrowed and must outlive the setter. Widths are measured in whatever font
    // the context has at the time, so face and size must be set before wrap is called.
    LineSetter(cairo_t* context, double width) : context_(context), width_(width) {}

    // Fills lines greedily. With a width of 100, a space of 3 and words of 60, 30 and 20, the
    // first two make 93 and share a line, while the third would reach 116 and starts the next.
    // Runs of spaces shrink to one, and a blank paragraph gives no lines.
    std::vector<std::string> wrap(const std::string& paragraph) {
        std::vector<std::string> lines;
        std::string line;
        double used = 0;
        const double space = advance(" ");
        for (const auto& word : splitOn(paragraph, ' ')) {
            if (word.empty()) {
                continue;
            }
            const double wordWidth = advance(word);
            // A word wider than the whole line is still placed, alone; without the empty test it
            // would push out an empty line first.
            if (!line.empty() && used + space + wordWidth > width_) {
                lines.push_back(std::move(line));
                // A moved-from string has no promised content, so it is emptied explicitly.
                line.clear();
                used = 0;
            }
            if (!line.empty()) {
                line += ' ';
                used += space;
            }
            line += word;
            used += wordWidth;
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Forget measurements when the font changes.
    void fontChanged() { widths_.clear(); }

private:
    double advance(const std::string& word) {
        if (const auto found = widths_.find(word); found != widths_.end()) {
            return found->second;
        }
        // The advance is used, not the ink width, because a space has no ink and would measure
        // zero.
        cairo_text_extents_t extents;
        cairo_text_extents(context_, word.c_str(), &extents);
        widths_.emplace(word, extents.x_advance);
        return extents.x_advance;
    }

    cairo_t* context_;
    double width_;
    std::unordered_map<std::string, double> widths_;
};

// A short first line is the page's heading (a chapter title, "Kata Pengantar", ...); on the title
// page the first line is the book's title, however long.
std::optional<std::string> headingOf(const BookPdfPage& page, bool titlePage) {
    // Without a newline, end is npos and substr takes the whole text. A text that starts with a
    // newline yields an empty heading, which is not the same as none: the outline skips it, while
    // the page drops that line and adds the heading's gap.
    const auto end = page.text.find('\n');
    std::string first = page.text.substr(0, end);
    if (page.text.empty() || (!titlePage && first.size() > MaxHeadingLength)) {
        return std::nullopt;
    }
    return first;
}

// "2.1 Uraian": a section within the chapter before it.
bool startsWithSectionNumber(const std::string& heading) {
    // Returns the first position at or after `from` that is not a digit. The cast is needed
    // because isdigit is undefined for negative char values, which UTF-8 bytes can be.
    const auto digits = [&](std::size_t from) {
        std::size_t at = from;
        while (at < heading.size() && std::isdigit(static_cast<unsigned char>(heading[at]))) {
            ++at;
        }
        return at;
    };
    // For "2.1 Uraian" the dot is at 1 and the second number ends at 3, before a space, so it
    // counts. "2. Judul" has no digit after the dot, and "2.1.3 Uraian" has another dot where a
    // space or the end must be; both are refused.
    const std::size_t dot = digits(0);
    if (dot == 0 || dot >= heading.size() || heading[dot] != '.') {
        return false;
    }
    const std::size_t after = digits(dot + 1);
    return after > dot + 1 && (after == heading.size() || heading[after] == ' ');
}

// Visits children too, so a wrong page at any depth stops the book. Pages are counted from 0: with
// 10 pages, 9 is the last one accepted.
void checkOutline(const std::vector<BookPdfOutlineEntry>& entries, std::size_t pageCount) {
    for (const auto& entry : entries) {
        if (entry.page >= pageCount) {
            throw std::invalid_argument("outline entry \"" + entry.title + "\" leads past the " +
                                        std::to_string(pageCount) + " pages");
        }
        checkOutline(entry.children, pageCount);
    }
}

// Cairo counts pages from 1, so index 2 becomes "page=3". A parent is added before its children
// because they need the id that cairo returns for it.
void addOutline(cairo_surface_t* surface, int parent,
                const std::vector<BookPdfOutlineEntry>& entries) {
    for (const auto& entry : entries) {
        // Closed: the reader unfolds what it needs.
        const std::string link = "page=" + std::to_string(entry.page + 1);
        const int id = cairo_pdf_surface_add_outline(surface, parent, entry.title.c_str(),
                                                     link.c_str(), cairo_pdf_outline_flags_t{});
        addOutline(surface, id, entry.children);
    }
}

// cairo 1.16 gives the outline root the negative /Count of a closed entry, which the root may not
// carry; its magnitude, the top-level entries, is right. The sign becomes a space in place, so
// every offset of the cross-reference table still holds.
void correctOutlineRootCount(const std::filesystem::path& file) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto root = bytes.find("/Type /Outlines");
    if (root == std::string::npos) {
        return;  // no outline, or one in a compressed object stream a later cairo writes right
    }
    // The end of the root's dictionary bounds the search, so a negative count in a later entry,
    // where it is valid, stays untouched.
    const auto end = bytes.find(">>", root);
    const auto count = bytes.find("/Count -", root);
    if (count == std::string::npos || count > end) {
        return;
    }
    // Opening for both reading and writing keeps the content; output alone would truncate the
    // file. The position lands on the minus sign, so "/Count -3" becomes "/Count  3" at the same
    // length.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(count + std::string_view("/Count ").size()));
    out.put(' ');
    // Flushing sends the byte out now, so that a write error is seen here and not lost in the
    // destructor.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void showCentred(cairo_t* context, const std::string& text, double centreX, double baseline) {
    cairo_text_extents_t extents;
    cairo_text_extents(context, text.c_str(), &extents);
    cairo_move_to(context, centreX - extents.x_advance / 2, baseline);
    cairo_show_text(context, text.c_str());
}

// Draws from top to bottom with y as the running baseline, and sets the font anew for each part,
// since the context keeps the last one from page to page.
void writePage(cairo_t* context, LineSetter& body, const std::string& runningTitle,
               const BookPdfPage& page, bool titlePage) {
    if (!titlePage) {
        cairo_select_font_face(context, DisplayFont, CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(context, 8);
        cairo_set_source_rgb(context, 0.45, 0.45, 0.45);
        showCentred(context, runningTitle, PageWidth / 2, Margin - 18);
    }

    auto paragraphs = splitOn(page.text, '\n');
    double y = titlePage ? PageHeight / 3 : Margin + 10;
    cairo_set_source_rgb(context, 0.1, 0.1, 0.1);
    if (!paragraphs.empty() && headingOf(page, titlePage)) {
        cairo_select_font_face(context, BodyFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(context, titlePage ? HeadingSize + 5 : HeadingSize);
        // The heading needs its own setter: the body's stored widths belong to another weight and
        // size.
        LineSetter heading(context, PageWidth - 2 * Margin);
        for (const auto& line : heading.wrap(paragraphs.front())) {
            y += HeadingSize * 1.5;
            showCentred(context, line, PageWidth / 2, y);
        }
        y += HeadingSize;
        // Removed so that the loop below doesn't print the heading again as body text.
        paragraphs.erase(paragraphs.begin());
    }

    // Must be the same face and size as writeBookPdf sets before it creates the body setter,
    // because the widths stored there are reused on each page.
    cairo_select_font_face(context, BodyFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, BodySize);
    for (const auto& paragraph : paragraphs) {
        for (const auto& line : body.wrap(paragraph)) {
            y += BodySize * 1.45;
            // The limit is 595 - 48 - 10 = 537, above the label's baseline at 571. The break
            // leaves only this paragraph, but y never goes back up, so later paragraphs stop at
            // their first line as well.
            if (y > PageHeight - Margin - 10) {
                break;  // the demo texts fit; a longer one is cut rather than overflowing
            }
            if (titlePage) {
                showCentred(context, line, PageWidth / 2, y);
            } else {
                cairo_move_to(context, Margin, y);
                cairo_show_text(context, line.c_str());
            }
        }
        // Added after a blank paragraph too, which therefore shows as extra space.
        y += BodySize * 0.6;
    }

    cairo_select_font_face(context, DisplayFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(context, 9);
    cairo_set_source_rgb(context, 0.3, 0.3, 0.3);
    showCentred(context, page.label, PageWidth / 2, PageHeight - Margin / 2);
    cairo_show_page(context);
}

struct Colour {
    double red, green, blue;
};

// A seed of any size is accepted: 10 picks index 2 of the 8 colours.
Colour paletteColour(unsigned seed) {
    static constexpr Colour Palette[] = {
        {0.12, 0.31, 0.47}, {0.55, 0.16, 0.20}, {0.13, 0.42, 0.33}, {0.45, 0.29, 0.55},
        {0.78, 0.45, 0.12}, {0.20, 0.24, 0.30}, {0.10, 0.50, 0.60}, {0.60, 0.35, 0.25},
    };
    return Palette[seed % std::size(Palette)];
}

// The picture is completed under a temporary name in the same folder and then renamed, so a failed
// write leaves an existing target as it was.
void writePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    auto partial = file;
    partial += ".part";
    check(cairo_surface_write_to_png(surface, partial.c_str()), "cannot write " + file.string());
    std::filesystem::rename(partial, file);
}

// Wraps and centres text within a box, returning the baseline after the last line.
double setCentredText(cairo_t* context, const std::string& text, double centreX, double top,
                      double width, double size, double leading) {
    // The size must be set before wrapping, which measures with it. The first baseline lies one
    // line height below `top`: 110 with size 26 and leading 1.25 gives 142.5.
    cairo_set_font_size(context, size);
    LineSetter setter(context, width);
    double y = top;
    for (const auto& line : setter.wrap(text)) {
        y += size * leading;
        showCentred(context, line, centreX, y);
    }
    return y;
}

// cairo 1.16 shares scaled fonts between threads and its font cache is not safe to use from two
// at once (it aborts on "! scaled_font->cache_frozen"): one drawing with text at a time.
std::mutex& textDrawing() {
    // The static is created on first use, which C++ makes thread-safe. The mutex is not recursive:
    // the public writers take it, and helpers they call must not take it again.
    static std::mutex drawing;
    return drawing;
}

}  // namespace

// Pages headed "Bab 1", "Bab 1", "1.1 Uraian" and "Bab 2" after the title page give "Bab 1" at
// index 1 with "1.1 Uraian" at 3 beneath it, then "Bab 2" at 4. A page without a heading doesn't
// end a run, but coming back to "Bab 1" after another heading makes a new entry.
std::vector<BookPdfOutlineEntry> outlineFromHeadings(const std::vector<BookPdfPage>& pages) {
    std::vector<BookPdfOutlineEntry> outline;
    std::string previous;
    for (std::size_t i = 1; i < pages.size(); ++i) {
        const auto heading = headingOf(pages[i], false);
        if (!heading || heading->empty() || *heading == previous) {
            continue;
        }
        previous = *heading;
        BookPdfOutlineEntry entry{*heading, i, {}};
        // A section with nothing before it goes to the top level, and a following section then
        // becomes its child.
        if (startsWithSectionNumber(*heading) && !outline.empty()) {
            outline.back().children.push_back(std::move(entry));
        } else {
            outline.push_back(std::move(entry));
        }
    }
    return outline;
}

void writeBookPdf(const std::filesystem::path& file, const std::string& runningTitle,
                  const std::vector<BookPdfPage>& pages,
                  const std::optional<std::vector<BookPdfOutlineEntry>>& outline) {
    // A list that is given but empty means no outline; only an absent one falls back to the
    // headings.
    const auto entries = outline ? *outline : outlineFromHeadings(pages);
    // Done before any file is created, so a bad outline leaves nothing on disk.
    checkOutline(entries, pages.size());
    auto partial = file;
    partial += ".part";
    {
        const std::lock_guard drawing(textDrawing());
        const Surface surface(cairo_pdf_surface_create(partial.c_str(), PageWidth, PageHeight));
        check(cairo_surface_status(surface.get()), "cannot create " + file.string());
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                       runningTitle.c_str());
        const Context context(cairo_create(surface.get()));
        cairo_select_font_face(context.get(), BodyFont, CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(context.get(), BodySize);
        // One setter serves the whole book, so a word repeated on later pages is not measured
        // again.
        LineSetter body(context.get(), PageWidth - 2 * Margin);
        // Links name pages by number, so they can be added before the pages are drawn.
        addOutline(surface.get(), CAIRO_PDF_OUTLINE_ROOT, entries);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            writePage(context.get(), body, runningTitle, pages[i], i == 0);
        }
        // Finishing writes out what is still pending. It is called explicitly so that the next
        // check sees its errors, which destroying the surface could not report.
        cairo_surface_finish(surface.get());
        check(cairo_surface_status(surface.get()), "cannot write " + file.string());
    }
    // The correction is made on the temporary file, so the target name appears only with the
    // finished content. The drawing lock is already released here.
    correctOutlineRootCount(partial);
    std::filesystem::rename(partial, file);
}

void writeCoverPng(const std::filesystem::path& file, const std::string& title,
                   const std::string& author, unsigned colourSeed) {
    const std::lock_guard drawing(textDrawing());
    constexpr int Width = 300;
    constexpr int Height = 450;
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height));
    const Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    const auto base = paletteColour(colourSeed);
    auto gradient = cairo_pattern_create_linear(0, 0, 0, Height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, base.red, base.green, base.blue);
    cairo_pattern_add_color_stop_rgb(gradient, 1, base.red * 0.55, base.green * 0.55,
                                     base.blue * 0.55);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // The context holds its own reference to the pattern only while it is the source; this drops
    // the one made at creation, which no smart pointer guards.
    cairo_pattern_destroy(gradient);

    cairo_set_source_rgba(cr, 1, 1, 1, 0.15);  // the spine
    cairo_rectangle(cr, 14, 0, 6, Height);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, 40, 96, Width - 80, 2);
    cairo_fill(cr);

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, BodyFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // The centre is 158, not 150, to balance the spine at the left edge. The returned baseline
    // places the lower rule, so it moves down with a longer title, while the author's text starts
    // from a fixed height.
    const double after = setCentredText(cr, title, Width / 2.0 + 8, 110, Width - 80, 26, 1.25);
    cairo_rectangle(cr, 40, after + 22, Width - 80, 2);
    cairo_fill(cr);
    cairo_select_font_face(cr, DisplayFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    setCentredText(cr, author, Width / 2.0 + 8, Height - 90, Width - 80, 15, 1.3);
    cairo_surface_flush(surface.get());
    writePng(surface.get(), file);
}

void writeBannerPng(const std::filesystem::path& file, const std::string& caption,
                    unsigned colourSeed) {
    const std::lock_guard drawing(textDrawing());
    constexpr int Width = 1140;
    constexpr int Height = 380;
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height));
    const Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    const auto from = paletteColour(colourSeed);
    // The offset of 3 is no multiple of the palette's 8 colours, so the two ends of the gradient
    // always differ.
    const auto to = paletteColour(colourSeed + 3);
    auto gradient = cairo_pattern_create_linear(0, 0, Width, Height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, from.red, from.green, from.blue);
    cairo_pattern_add_color_stop_rgb(gradient, 1, to.red, to.green, to.blue);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);

    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);  // a few open "books" as decoration
    for (int i = 0; i < 5; ++i) {
        // Radii run 70, 90, 110, 70, 90 and centres alternate between y 340 and 280, so the lower
        // circles are cut by the bottom edge. They don't overlap, which would show as brighter
        // patches. Each fill clears the path, so no line joins one circle to the next.
        cairo_arc(cr, 120.0 + i * 230, Height - 40.0 - (i % 2) * 60, 70 + (i % 3) * 20, 0,
                  2 * 3.14159265);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, DisplayFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    setCentredText(cr, caption, Width / 2.0, Height / 2.0 - 60, Width - 200, 52, 1.2);
    cairo_surface_flush(surface.get());
    writePng(surface.get(), file);
}

}  // namespace reference_service
