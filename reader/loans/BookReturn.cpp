#include "reader/loans/BookReturn.h"

#include <algorithm>
#include <thread>

#include "reader/bookdata/ReaderDocuments.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

using Clock = std::chrono::steady_clock;

// Calls `attempt` until the service gives an answer, waiting between tries as the policy says
// and never past its limit. Once hurried, one more attempt at most. The last reply is returned
// either way.
class Retrier {
public:
    Retrier(const RetryPolicy& policy, const std::atomic<bool>& hurry)
        : policy_(policy), hurry_(hurry), deadline_(Clock::now() + policy.limit) {}

    template <typename Attempt>
    ServiceReply run(Attempt attempt) {
        ServiceReply reply = attempt();
        for (const auto wait : policy_.waits) {
            if (reply.delivered || hurry_.load() || Clock::now() + wait > deadline_) {
                break;
            }
            sleepUnlessHurried(wait);
            transportFailed_ = true;
            reply = attempt();
        }
        if (!reply.delivered) {
            transportFailed_ = true;
        }
        return reply;
    }

    // True once any attempt got no answer.
    bool transportFailed() const noexcept { return transportFailed_; }

private:
    void sleepUnlessHurried(std::chrono::milliseconds wait) const {
        const auto end = Clock::now() + wait;
        while (!hurry_.load() && Clock::now() < end) {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(std::chrono::milliseconds(20), end - Clock::now()));
        }
    }

    const RetryPolicy& policy_;
    const std::atomic<bool>& hurry_;
    const Clock::time_point deadline_;
    bool transportFailed_ = false;
};

std::string failureOf(const ServiceReply& reply) {
    const std::string message = answerText(reply.answer, "msg");
    return message.empty() ? "kode " + answerText(reply.answer, "code") : message;
}

bool accepted(const ServiceReply& reply) {
    return reply.delivered && answerText(reply.answer, "code") == "200";
}

void join(std::string& into, const std::string& text) {
    into += (into.empty() ? "" : "; ") + text;
}

Json documentOf(const std::string& id_konten, const Json& data) {
    Json document = newReaderDocument(id_konten);
    document["data"] = data.is_array() ? data : Json::array();
    return document;
}

}  // namespace

RetryPolicy RetryPolicy::standard() {
    using std::chrono::seconds;
    return {{seconds(2), seconds(5), seconds(10), seconds(20), seconds(40), seconds(60),
             seconds(60), seconds(60)},
            std::chrono::minutes(5)};
}

std::string annotationDocumentText(const JournalEntry& entry, const Json& data) {
    return documentOf(entry.id_konten, data).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string copiedTextDocumentText(const JournalEntry& entry) {
    return documentOf(entry.id_konten, entry.copiedTexts)
        .dump(2, ' ', false, Json::error_handler_t::replace);
}

ReturnOutcome sendReturn(const TFoliraLib& service, ReturnJob job, const RetryPolicy& policy,
                         const std::atomic<bool>& hurry, const ReturnRecorder& record) {
    ReturnOutcome outcome;
    JournalEntry& entry = job.entry;
    const UserIdentity& identity = job.identity;
    const auto step = [&] {
        if (record) {
            record(entry);
        }
    };
    const auto refuse = [&](const ServiceReply& reply) {
        entry.refused = true;
        entry.refusal = failureOf(reply);
        join(outcome.refusal, entry.refusal);
        step();
    };

    if (!entry.returned) {
        // A return sent before whose answer never reached the journal (a kill, a power cut):
        // the service may have taken it, and refuses the repeat.
        const bool sentBefore = entry.returnSent;
        if (!sentBefore) {
            entry.returnSent = true;
            step();
        }
        Retrier retrier(policy, hurry);
        // A PDF may hold more pages than the catalogue counts; the service refuses a page past
        // its count, and the return must not fail for that.
        const int page = entry.halaman_total > 0
                             ? std::clamp(entry.page_index, 0, entry.halaman_total - 1)
                             : entry.page_index;
        const ServiceReply returned = retrier.run([&] {
            return service.BookReturnReply(identity, entry.id_baca, entry.id_konten,
                                           std::to_string(page));
        });
        if (!returned.delivered) {
            // Still owed. The service may well have taken it with its reply lost, and then only
            // takes the documents for a short while: they go now, as long as it accepts them.
            outcome.failure = failureOf(returned);
        } else if (!accepted(returned) && !retrier.transportFailed() &&
                   (!sentBefore || answerText(returned.answer, "msg") == "Auth Failed")) {
            refuse(returned);
            outcome.entry = entry;
            return outcome;
        } else {
            // Accepted; or refused after a reply to it was lost, now or before: the service has
            // it.
            entry.returned = true;
            step();
        }
    }

    if (!entry.annotationsSent) {
        std::optional<Json> data;
        if (entry.savedDocumentRead || entry.file_anotasi.empty() || entry.file_anotasi == "0") {
            data = entry.annotations;
        } else if (entry.annotations.empty()) {
            // Nothing made in this loan, and the saved document stays as it is.
        } else {
            const AnnotationDownload download =
                service.AnnotationFileRequest(identity, entry.file_anotasi);
            const SavedAnnotations saved =
                download.fetched() ? readSavedAnnotations(download.bytes, entry.id_konten)
                                   : SavedAnnotations{std::nullopt, download.error};
            if (!saved.document) {
                // Never an empty or partial document over the saved one: the entries stay in
                // the journal, and so do the copied texts.
                outcome.annotationFailure = saved.failure;
                outcome.entry = entry;
                return outcome;
            }
            data = appendEntries(*saved.document, documentOf(entry.id_konten, entry.annotations))
                       .at("data");
        }
        if (data) {
            const std::string text = annotationDocumentText(entry, *data);
            Retrier retrier(policy, hurry);
            const ServiceReply saved =
                retrier.run([&] { return service.SaveAnnotationReply(identity, text); });
            if (accepted(saved)) {
                entry.annotationsSent = true;
                step();
            } else if (saved.delivered) {
                refuse(saved);
            } else {
                join(outcome.failure, failureOf(saved));
            }
        } else {
            entry.annotationsSent = true;
            step();
        }
    }

    if (!entry.copiesSent) {
        const std::string text = copiedTextDocumentText(entry);
        Retrier retrier(policy, hurry);
        const ServiceReply copied =
            retrier.run([&] { return service.SaveCopyTextReply(identity, text); });
        if (accepted(copied)) {
            entry.copiesSent = true;
            step();
        } else if (copied.delivered) {
            refuse(copied);
        } else {
            join(outcome.failure, failureOf(copied));
        }
    }
    outcome.entry = entry;
    return outcome;
}

}  // namespace library
