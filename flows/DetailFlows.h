#pragma once

// Book detail from every list: the five detail messages, the "detail" task and its completion.
#include <array>
#include <string>
#include <string_view>

#include "flows/CatalogueRequest.h"

namespace library {

// A message that opens a book's detail page, the origin its breadcrumb leads back to, and what
// happens to the running catalogue request.
struct DetailMessage {
    std::string_view name;
    std::string_view from;
    Predecessor predecessor;
};

// Only "detail" ends the running request and waits for it; the others release it.
inline constexpr std::array<DetailMessage, 5> kDetailMessages{{
    {"detail", "home", Predecessor::Terminate},
    {"detailFromSection", "homeSection", Predecessor::Release},
    {"detailFromCategory", "category", Predecessor::Release},
    {"detailFromChart", "chart", Predecessor::Release},
    {"detailFromSearch", "search", Predecessor::Release},
}};

// The "detail" task (RequestDetailContent) for a book opened from `from`; the borrowing
// messages start it too, with completions of their own.
CatalogueRequest detailContentRequest(const std::string& id_konten, std::string_view from,
                                      Predecessor predecessor = Predecessor::Release);

class DetailFlows {
public:
    explicit DetailFlows(CatalogueWindow& window) : window_(window) {}

    // The detail view with the loading page to the front, then the request; its completion
    // generates the detail page there.
    void open(const DetailMessage& message, const std::string& id_konten);

private:
    void RequestDetailContentTerminated(const BackgroundTask& task);

    CatalogueWindow& window_;
};

}  // namespace library
