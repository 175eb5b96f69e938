/*
 * Decides whether a text is exactly one CSS colour and returns it trimmed, or returns empty text.
 * The trimmed text is tried as a hex colour, a colour function and a keyword. For a function, the
 * name gives the colour model, and a cursor then walks the arguments between the brackets, where
 * the order of the calls is the grammar. Only the form is checked, not the range, so rgb(999, 0,
 * 0) passes. No state is kept between calls.
 */
#include "pages/CssColour.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace library::pages {

namespace {

// The colour keywords of CSS Color level 4.
constexpr std::string_view kNamedColours[] = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "grey",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "transparent",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};

// These are the blanks CSS knows. std::isspace would also accept a vertical tab and depends on the
// locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The result is a view into the caller's text, valid only as long as that text. A text of blanks
// alone becomes empty, which none of the colour forms accepts.
std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lowered;
}

// The length check also turns away a lone "#", for which all_of would be true. "#abcd" passes with
// four digits, "#12345" fails with five.
bool isHexColour(std::string_view text) {
    if (!text.starts_with('#')) {
        return false;
    }
    const std::string_view digits = text.substr(1);
    const std::size_t n = digits.size();
    return (n == 3 || n == 4 || n == 6 || n == 8) &&
           std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A cursor over the argument list of a colour function.
class Arguments {
public:
    // Keeps a view, not a copy, so the text must outlive the cursor.
    explicit Arguments(std::string_view text) : text_(text) {}

    void skipBlanks() {
        while (!text_.empty() && isBlank(text_.front())) {
            text_.remove_prefix(1);
        }
    }
    // When the character is not there, only blanks are consumed, so the caller can go on to try
    // something else at the same place.
    bool take(char c) {
        skipBlanks();
        if (text_.starts_with(c)) {
            text_.remove_prefix(1);
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipBlanks();
        return text_.empty();
    }
    // A number ([+-] digits [. digits] or . digits) followed by one of the units allowed ("" for
    // none); false when there is none.
    bool number(std::initializer_list<std::string_view> units) {
        skipBlanks();
        // Counts the characters accepted so far. Nothing but blanks is removed from the text until
        // a unit fits too, so a failed call leaves the number unread.
        std::size_t at = 0;
        if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) {
            ++at;
        }
        const std::size_t whole = digitsAt(at);
        at += whole;
        std::size_t fraction = 0;
        if (at < text_.size() && text_[at] == '.') {
            fraction = digitsAt(at + 1);
            // A point needs a digit after it: "5." fails, while ".5" passes with no whole digits.
            if (fraction == 0) {
                return false;
            }
            at += 1 + fraction;
        }
        // Refuses a sign without digits, and a unit or separator where a number should stand.
        if (whole == 0 && fraction == 0) {
            return false;
        }
        // Four characters cover the longest units, "grad" and "turn". The position is at most the
        // size of the text, so substr cannot throw.
        const std::string rest = lower(text_.substr(at, 4));
        for (const std::string_view unit : units) {
            // The empty unit fits any rest, so it is the look at the following character that
            // refuses "50px". With "120deg" the number ends at 3, "deg" fits, and 6 characters are
            // removed; in "120degx" the "x" rules out "deg", and the "d" rules out the empty unit.
            if (rest.starts_with(unit) && !unitGoesOn(at + unit.size())) {
                text_.remove_prefix(at + unit.size());
                return true;
            }
        }
        return false;
    }

private:
    std::size_t digitsAt(std::size_t at) const {
        std::size_t n = 0;
        while (at + n < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at + n]))) {
            ++n;
        }
        return n;
    }
    // The end of the text counts as the end of the unit. The point is included so that "1.2.3" is
    // not split into 1.2 and .3.
    bool unitGoesOn(std::size_t at) const {
        return at < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at])) ||
                                     text_[at] == '%' || text_[at] == '.');
    }

    std::string_view text_;
};

enum class Model { Rgb, Hsl };

// The three components and the optional alpha, comma-separated throughout or space-separated
// with "/ alpha".
bool isColourFunctionBody(std::string_view body, Model model) {
    Arguments in(body);
    const auto component = [&](int index) {
        if (model == Model::Rgb) {
            return in.number({"%", ""});
        }
        // Only the hue may be a bare number or an angle; saturation and lightness need their "%",
        // so hsl(120, 50, 50) is refused.
        return index == 0 ? in.number({"deg", "grad", "rad", "turn", ""}) : in.number({"%"});
    };
    if (!component(0)) {
        return false;
    }
    // The separator after the first component settles the form for the rest. This comma is already
    // consumed, so the loop asks for one only before the third component: "255, 0 0" fails there,
    // and "255 0, 0" fails because a number cannot start with a comma.
    const bool commas = in.take(',');
    for (int index = 1; index < 3; ++index) {
        if (index == 2 && commas && !in.take(',')) {
            return false;
        }
        if (!component(index)) {
            return false;
        }
    }
    // Alpha follows a comma or a slash according to the form, and once the separator is taken a
    // number must follow, so a trailing comma fails. A separator of the other form stays unread
    // and makes the final atEnd false.
    const bool alpha = commas ? in.take(',') : in.take('/');
    if (alpha && !in.number({"%", ""})) {
        return false;
    }
    return in.atEnd();
}

bool isColourFunction(std::string_view text) {
    // Five characters hold the longest name with its bracket, "rgba(". As the bracket belongs to
    // the name, a blank before it is refused.
    const std::string lowered = lower(text.substr(0, 5));
    Model model{};
    std::size_t nameLength = 0;
    for (const auto& [name, m] : {std::pair{std::string_view("rgba("), Model::Rgb},
                                  std::pair{std::string_view("rgb("), Model::Rgb},
                                  std::pair{std::string_view("hsla("), Model::Hsl},
                                  std::pair{std::string_view("hsl("), Model::Hsl}}) {
        if (lowered.starts_with(name)) {
            model = m;
            nameLength = name.size();
            break;
        }
    }
    // A length of 0 means that no name matched. The name ends in "(", so a closing ")" is a
    // further character and the subtraction below cannot go under zero: "rgb(1,2,3)" has 10
    // characters, 10 - 4 - 1 = 5, leaving "1,2,3".
    if (nameLength == 0 || !text.ends_with(')')) {
        return false;
    }
    return isColourFunctionBody(text.substr(nameLength, text.size() - nameLength - 1), model);
}

// The whole word must match, and the table has to stay in lower case because only the input is
// lowered. A keyword missing from the table, such as currentcolor, is not a colour here.
bool isNamedColour(std::string_view text) {
    const std::string lowered = lower(text);
    return std::find(std::begin(kNamedColours), std::end(kNamedColours), lowered) !=
           std::end(kNamedColours);
}

}  // namespace

bool isCssColour(std::string_view text) {
    text = withoutBlanks(text);
    return isHexColour(text) || isColourFunction(text) || isNamedColour(text);
}

// isCssColour trims only its own view, so the text is trimmed again for the result. Letter case is
// kept: " Red " gives "Red".
std::string checkedCssColour(std::string_view text) {
    return isCssColour(text) ? std::string(withoutBlanks(text)) : std::string();
}

}  // namespace library::pages
