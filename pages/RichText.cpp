/*
 * Rebuilds formatting markup from its parsed tree instead of filtering the text. The input is cut
 * to a size limit, parsed by libxml2 inside a body element, and walked by rebuild with an explicit
 * stack of steps. Tag names in the output come from kAllowed, the text is escaped again, and the
 * end tags are written by the walk itself, so the result is balanced even when the input was not.
 * An element that is not allowed, or not allowed at its place, loses its tags but not its text.
 */
#include "pages/RichText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pages/Escaping.h"

namespace library::pages {

namespace {

// Groups elements by the nesting rule they follow in fits. None is never an element's kind: it
// stands for the top level, where no block, list or link is open.
enum class Kind { None, Inline, Break, Link, Paragraph, List, ListItem };

// The name views a string literal, so a Step can keep it as its end tag after the lookup is over.
struct Allowed {
    std::string_view name;
    Kind kind;
};

// Names must be lower case, because allowedElement lowers the node's name before comparing.
constexpr std::array kAllowed = {
    Allowed{"p", Kind::Paragraph},   Allowed{"br", Kind::Break},    Allowed{"b", Kind::Inline},
    Allowed{"strong", Kind::Inline}, Allowed{"i", Kind::Inline},    Allowed{"em", Kind::Inline},
    Allowed{"u", Kind::Inline},      Allowed{"span", Kind::Inline}, Allowed{"mark", Kind::Inline},
    Allowed{"a", Kind::Link},        Allowed{"ul", Kind::List},     Allowed{"ol", Kind::List},
    Allowed{"li", Kind::ListItem},
};

std::string_view nameOf(const xmlNode* node) {
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name))
                      : std::string_view();
}

std::string lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // The cast to unsigned char is required: tolower is undefined for negative values, which
        // bytes of UTF-8 text can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

std::optional<Allowed> allowedElement(const xmlNode* node) {
    const std::string name = lower(nameOf(node));
    for (const Allowed& allowed : kAllowed) {
        if (allowed.name == name) {
            return allowed;
        }
    }
    return std::nullopt;
}

// Elements whose content is not text the member reads.
bool contentDropped(const xmlNode* node) {
    const std::string name = lower(nameOf(node));
    return name == "script" || name == "style" || name == "template" || name == "noscript";
}

// Whether an element of `kind` may stand inside the nearest kept element `parent` without the
// browser's parser closing anything around it: lists and paragraphs only at the top or in a list
// item, list items only in a list, no link in a link.
bool fits(Kind kind, Kind parent, bool insideLink) {
    // A paragraph directly in a list, or a list in a paragraph, does not fit and is unwrapped.
    // Items of such an unwrapped list then see the paragraph as their parent and lose their tags
    // as well.
    switch (kind) {
        case Kind::ListItem:
            return parent == Kind::List;
        case Kind::List:
        case Kind::Paragraph:
            return parent == Kind::None || parent == Kind::ListItem;
        case Kind::Link:
            return !insideLink;
        default:
            return true;
    }
}

std::string_view trimmed(std::string_view text) {
    // Control characters count as blank too. The cast keeps UTF-8 bytes above 127 from comparing
    // as negative and being trimmed.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The href of a link when it is an http or https address.
std::optional<std::string> webHref(xmlNode* node) {
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (lower(reinterpret_cast<const char*>(attribute->name)) != "href") {
            continue;
        }
        // The parser library allocates this string, so it has to be released with xmlFree.
        const std::unique_ptr<xmlChar, decltype(xmlFree)> value(
            xmlNodeListGetString(node->doc, attribute->children, 1), xmlFree);
        const std::string_view href =
            trimmed(value ? reinterpret_cast<const char*>(value.get()) : "");
        const std::string scheme = lower(href.substr(0, 8));
        if (scheme.starts_with("http://") || scheme.starts_with("https://")) {
            return std::string(href);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// A step of the walk: a node to visit, or the end tag of an element kept.
struct Step {
    // Null marks an end tag step, for which only endTag is read.
    xmlNode* node = nullptr;
    std::string_view endTag;
    // The nearest kept element that is not inline; inline elements pass their own parent on.
    Kind parent = Kind::None;
    bool insideLink = false;
    // Counts the kept elements around the node; unwrapped ones do not add to it.
    std::size_t depth = 0;
};

// The pending work lives in a vector instead of recursive calls, so deep nesting in the input does
// not use up the call stack.
void rebuild(xmlNode* first, std::string& out) {
    std::vector<Step> steps;
    const auto pushChildren = [&](xmlNode* node, Kind parent, bool insideLink, std::size_t depth) {
        std::vector<xmlNode*> children;
        for (xmlNode* child = node; child; child = child->next) {
            children.push_back(child);
        }
        // Pushed in reverse because the stack returns the last one first: children A, B go in as
        // B, A and come out as A, B.
        std::for_each(children.rbegin(), children.rend(), [&](xmlNode* child) {
            steps.push_back({child, {}, parent, insideLink, depth});
        });
    };
    pushChildren(first, Kind::None, false, 0);
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (!step.node) {
            out += "</";
            out += step.endTag;
            out += '>';
            continue;
        }
        xmlNode* node = step.node;
        if (node->type == XML_TEXT_NODE) {
            if (node->content) {
                // The parser has already decoded entities, so a "<" written as an entity is a bare
                // character here and must be escaped again.
                out += htmlEscape(reinterpret_cast<const char*>(node->content));
            }
            continue;
        }
        if (node->type != XML_ELEMENT_NODE || contentDropped(node)) {
            continue;  // comments, processing instructions, scripts, styles
        }
        const std::optional<Allowed> allowed = allowedElement(node);
        // Depth starts at 0, so elements at depths 0 to 31 are kept, and the next level is
        // unwrapped.
        const bool kept = allowed && step.depth < kRichTextMaxDepth &&
                          fits(allowed->kind, step.parent, step.insideLink);
        if (!kept) {
            // The children take over the parent, link state and depth of the dropped element, as
            // if it had not been there. The html and body elements around the input go this way
            // too.
            pushChildren(node->children, step.parent, step.insideLink, step.depth);
            continue;
        }
        out += '<';
        out += allowed->name;
        if (allowed->kind == Kind::Link) {
            if (const auto href = webHref(node)) {
                out += " href=\"" + htmlEscape(*href) + "\"";
            }
        }
        out += '>';
        // A line break has no end tag and no content.
        if (allowed->kind == Kind::Break) {
            continue;
        }
        // The end tag goes on the stack before the children, so it comes off after the last of
        // them.
        steps.push_back({nullptr, allowed->name, {}, false, 0});
        pushChildren(node->children, allowed->kind == Kind::Inline ? step.parent : allowed->kind,
                     step.insideLink || allowed->kind == Kind::Link, step.depth + 1);
    }
}

// Cuts the text at the limit without splitting a UTF-8 sequence.
std::string_view bounded(std::string_view markup) {
    if (markup.size() <= kRichTextMaxBytes) {
        return markup;
    }
    std::size_t end = kRichTextMaxBytes;
    // Bytes of the form 10xxxxxx continue a character. If a three-byte character starts one byte
    // before the limit, the byte at the limit is a continuation; the loop steps back once to the
    // lead byte and cuts before it.
    while (end > 0 && (static_cast<unsigned char>(markup[end]) & 0xC0) == 0x80) {
        --end;
    }
    return markup.substr(0, end);
}

}  // namespace

std::string sanitizedRichText(std::string_view markup) {
    markup = bounded(markup);
    if (trimmed(markup).empty()) {
        return {};
    }
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // Opened in a body, text at the start is not wrapped in a paragraph the service never wrote.
    const std::string input = "<body>" + std::string(markup);
    // The size fits an int because the text was cut to the limit first. The options let the parser
    // recover from broken markup, stay quiet about it and make no network access.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(
            input.data(), static_cast<int>(input.size()), nullptr, "UTF-8",
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        &xmlFreeDoc);
    std::string out;
    // Without a document the result is empty text, not an error.
    if (document) {
        out.reserve(markup.size());
        rebuild(document->children, out);
    }
    return out;
}

}  // namespace library::pages
