#pragma once

#include <string>
#include <string_view>

namespace library::pages {

// A page file's text as it is written: a series of texts, each followed by CR LF.
class PageText {
public:
    PageText& line(std::string_view text = {}) {
        text_ += text;
        text_ += "\r\n";
        return *this;
    }
    // Text without a line end of its own (a fragment that ends in its own CR LF, or none).
    PageText& append(std::string_view text) {
        text_ += text;
        return *this;
    }
    const std::string& str() const& noexcept { return text_; }
    std::string str() && noexcept { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace library::pages
