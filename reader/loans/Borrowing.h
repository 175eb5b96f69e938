#pragma once

#include <memory>
#include <optional>
#include <string>

#include "reader/bookdata/BookCheck.h"
#include "reader/loans/Reader.h"
#include "service/Downloads.h"
#include "service/ServiceAnswer.h"
#include "service/UserProperties.h"

namespace library {

// One borrowing from the click to the open tab. Everything it learns travels with it, so two
// borrowings in flight never pair one book's file with another's loan or notes.
struct Reader::Borrowing {
    // The page where "BACA" was pressed: a failed borrowing goes back there.
    enum class Origin { Detail, Chart, Search };

    Origin origin = Origin::Detail;
    Json detail = Json::object();  // "data" of the detail answer the download started from
    int sentencePage = 0;          // the sentence hit's page index, 0 for none
    std::string sentenceKeyword;
    int session = 0;
    // The login the book is borrowed under: its return goes out under it, whoever is logged in.
    UserIdentity identity;
    bool inFlight = false;  // counted in borrowingsInFlight_
    BookDownload download;
    std::optional<Json> savedAnnotations;
    std::string savedAnnotationsFailure;  // set when they could not be fetched
    std::unique_ptr<BookCheck> check;     // while the book's file is checked
    std::optional<BookFault> checked;     // its verdict
    std::optional<Json> permission;       // the loan's answer, kept until the check has ended

    std::string id() const { return answerText(detail, "id"); }
};

}  // namespace library
