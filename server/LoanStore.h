#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/Database.h"

namespace reference_service {

struct LoanGrant {
    std::int64_t loanId = 0;
    int pageIndex = 0;  // where the member's last return of this book left off
    bool hasAnnotations = false;
    int rate = 0;
};

enum class MemberDocument { Annotations, CopiedTexts };

// What members do with books: loans, read status, returns, viewed books and the documents saved
// with a return. Every call acts for one member and refuses another member's loan as unknown.
class LoanStore {
public:
    explicit LoanStore(Database& database) : database_(database) {}

    // Lends the book: a new loan takes one copy from the stock. A member who already holds an
    // open loan of the book gets that loan again, so a repeated request never takes a second copy.
    LoanGrant grant(std::int64_t memberId, const std::string& bookId);
    // Ends an open loan at the page the member was on and puts the copy back.
    void returnBook(std::int64_t memberId, const std::string& loanId, const std::string& bookId,
                    int pageIndex);
    // "1" reading, "0" idle.
    void setReadStatus(std::int64_t memberId, const std::string& loanId, const std::string& status);
    // Keeps a document sent for a book the member holds, or returned in the last minutes.
    void saveDocument(std::int64_t memberId, MemberDocument kind, const std::string& body);
    std::optional<std::string> latestDocument(std::int64_t memberId, const std::string& bookId,
                                              MemberDocument kind);
    void recordView(std::int64_t memberId, const std::string& bookId);

private:
    Database& database_;
};

// Documents are accepted this long after their loan's return.
inline constexpr int DocumentGraceMinutes = 10;

}  // namespace reference_service
