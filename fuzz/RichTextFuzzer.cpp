// Service rich text through the sanitiser, and a page holding it through the content policy:
// anything but a result (a crash, undefined behaviour, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pages/ContentPolicy.h"
#include "pages/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    const std::string kept = library::pages::sanitizedRichText(markup);
    const std::string page =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
        "</head>\r\n<body>\r\n<script>\r\n</script>\r\n" +
        kept + "\r\n</body>\r\n</html>\r\n";
    (void)library::pages::withContentPolicy(page, "MDEyMzQ1Njc4OWFiY2RlZg==");
    return 0;
}
