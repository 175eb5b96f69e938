#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "reader/bookdata/ReadingJournal.h"
#include "service/UserProperties.h"

namespace library {

class TFoliraLib;

// What a return sends: the journal entry of the loan (its page, annotation entries and copied
// texts, and which of the three requests the service already has), under the login of the
// member who borrowed the book.
struct ReturnJob {
    UserIdentity identity;
    JournalEntry entry;
};

// How long a transport failure is retried: the waits between attempts, all within the limit.
struct RetryPolicy {
    std::vector<std::chrono::milliseconds> waits;
    std::chrono::milliseconds limit{std::chrono::minutes(5)};

    static RetryPolicy standard();
};

// How a return ended. The entry tells what the service now has.
struct ReturnOutcome {
    JournalEntry entry;
    // A request that never got an answer: the rest is still owed.
    std::string failure;
    // The service refused the return or a document: the entry is kept for the next loan.
    std::string refusal;
    // The saved annotation document could not be fetched again: only the return went.
    std::string annotationFailure;

    // The service has everything: the entry can go.
    bool complete() const noexcept {
        return entry.returned && entry.annotationsSent && entry.copiesSent && !entry.refused;
    }
};

// Called on the worker after each step the service took or refused, with the entry as it now
// stands, so the journal records it at once.
using ReturnRecorder = std::function<void(const JournalEntry&)>;

// Sends what the entry still owes, in order: the return, then the annotation document and the
// copied-text document, each retried on its own after a transport failure. The documents never go
// after a refused return; after one whose replies were all lost they still go (the service may
// have taken it), and the return stays owed. A refusal marks the entry refused. When the entry
// holds only this loan's annotation entries, the saved document is fetched again and they are
// appended to it; if that fails, only the return goes. A return refused after a reply to it was
// lost counts as taken (the service may have it and refuse the repeat). `hurry` ends the waits
// between attempts: one more attempt each, no more (logout, close).
ReturnOutcome sendReturn(const TFoliraLib& service, ReturnJob job, const RetryPolicy& policy,
                         const std::atomic<bool>& hurry, const ReturnRecorder& record = {});

// The documents the entry stands for, as the service takes them.
std::string annotationDocumentText(const JournalEntry& entry, const Json& data);
std::string copiedTextDocumentText(const JournalEntry& entry);

}  // namespace library
