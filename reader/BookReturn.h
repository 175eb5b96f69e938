#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace library {

class TFoliraLib;

// Everything a return sends, taken from the book's records when it is returned: the records are
// freed at once, the return goes on without them.
struct ReturnJob {
    std::string id_baca;
    std::string id_konten;
    int page_index = 0;
    std::string judul;
    // False for a loan handed straight back (no free tab, logged out): nothing was made in it.
    bool sendDocuments = true;
    std::string anotasi;
    std::string textCopy;
    // Set when the saved annotations could not be fetched at opening: they are fetched again now
    // and the entries of this loan sent after them, so what the service holds is never wiped.
    std::string savedAnnotationsUrl;
};

// How long a transport failure is retried: the waits between attempts, all within the limit.
struct RetryPolicy {
    std::vector<std::chrono::milliseconds> waits;
    std::chrono::milliseconds limit{std::chrono::minutes(5)};

    static RetryPolicy standard();
};

// What did not reach the service; empty texts when everything did.
struct ReturnOutcome {
    std::string failure;            // the return or a document
    std::string annotationFailure;  // the saved annotations could not be fetched again
};

// Sends the return, then the annotation document and the copied-text document, each retried on
// its own after a transport failure. A return the service refuses stops the documents, unless a
// reply to it was lost (the service may have taken it, and refuses the repeat).
// `hurry` ends the waits between attempts (shutdown): one attempt each, no more.
ReturnOutcome sendReturn(const TFoliraLib& service, const ReturnJob& job, const RetryPolicy& policy,
                         const std::atomic<bool>& hurry);

}  // namespace library
