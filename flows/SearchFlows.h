#pragma once

// The catalogue search: the checks of a "searching" message, the field and sentence searches and
// their result pages.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "flows/CatalogueRequest.h"

namespace library {

class SearchFlows {
public:
    static constexpr std::string_view kEmptyKeywordText = "Kata Kunci Pencarian Wajib Diisi";
    static constexpr std::string_view kSearchBusyText =
        "Harap Tunggu..Sedang Memproses Pencarian Sebelumnya";
    static constexpr std::string_view kSentenceTooShortText = "Minimal masukkan 3-huruf";
    // The filter label that selects the search in the books' text.
    static constexpr std::string_view kSentenceField = "Kalimat";
    static constexpr std::size_t kSentenceMinimumLength = 3;

    // `searching` is the window's flag, shared with the in-book search.
    SearchFlows(CatalogueWindow& window, std::atomic<bool>& searching)
        : window_(window), IsSearching_(searching) {}

    // The "searching" message: keyword, filter label, result page.
    void search(const std::string& keyword, const std::string& field, std::int32_t page);

    // The keyword of the last accepted sentence search; the reader marks it in a book opened
    // from a sentence hit.
    const std::string& SentenceKeyword() const noexcept { return SentenceKeyword_; }

private:
    void RequestSearchTerminated(const BackgroundTask& task);

    CatalogueWindow& window_;
    std::atomic<bool>& IsSearching_;
    std::string SentenceKeyword_;
};

// The number of characters of a UTF-8 text (not its bytes).
std::size_t characterCount(std::string_view utf8);

}  // namespace library
