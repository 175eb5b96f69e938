/*
 * Sends a finished loan back to the service: first the return itself, then the annotation
 * document, then the copied text. sendReturn makes these calls in turn, each through a Retrier of
 * its own, so time spent on one does not shorten the retries of the next. Only a missing answer is
 * retried; a refusal is an answer and ends the attempts. Failures are gathered as text and joined
 * at the end, so a document that fails does not keep the next one from being sent.
 */
#include "reader/BookReturn.h"

#include <thread>

#include "reader/ReaderDocuments.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

using Clock = std::chrono::steady_clock;

// Calls `attempt` until the service gives an answer, waiting between tries as the policy says
// and never past its limit. The last reply is returned either way.
class Retrier {
public:
    // The deadline counts from construction, so a Retrier is made just before its run. It keeps
    // references to the policy and the flag, and both must outlive it.
    Retrier(const RetryPolicy& policy, const std::atomic<bool>& hurry)
        : policy_(policy), hurry_(hurry), deadline_(Clock::now() + policy.limit) {}

    template <typename Attempt>
    ServiceReply run(Attempt attempt) {
        ServiceReply reply = attempt();
        for (const auto wait : policy_.waits) {
            // The first attempt is made even when `hurry` is already set. A wait that would end
            // after the deadline is not begun, but an attempt under way may still run past it.
            if (reply.delivered || hurry_.load() || Clock::now() + wait > deadline_) {
                break;
            }
            sleepUnlessHurried(wait);
            if (hurry_.load()) {
                break;
            }
            // Reached only after an attempt without an answer. The flag stays set even if a later
            // attempt is answered, which is how sendReturn knows that an earlier reply was lost.
            transportFailed_ = true;
            reply = attempt();
        }
        if (!reply.delivered) {
            transportFailed_ = true;
        }
        return reply;
    }

    // True once any attempt of this return got no answer.
    bool transportFailed() const noexcept { return transportFailed_; }

private:
    void sleepUnlessHurried(std::chrono::milliseconds wait) const {
        const auto end = Clock::now() + wait;
        // Sleeping in slices of at most 20 ms lets a raised `hurry` end even a wait of a minute
        // almost at once.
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
    // An answer without a message is reported by its code, for example "kode 500".
    return message.empty() ? "kode " + answerText(reply.answer, "code") : message;
}

bool accepted(const ServiceReply& reply) {
    return reply.delivered && answerText(reply.answer, "code") == "200";
}

}  // namespace

RetryPolicy RetryPolicy::standard() {
    using std::chrono::seconds;
    // The waits add up to 257 seconds, which leaves 43 of the 300 for the attempts themselves.
    // Eight waits allow nine attempts at most.
    return {{seconds(2), seconds(5), seconds(10), seconds(20), seconds(40), seconds(60),
             seconds(60), seconds(60)},
            std::chrono::minutes(5)};
}

ReturnOutcome sendReturn(const TFoliraLib& service, const ReturnJob& job, const RetryPolicy& policy,
                         const std::atomic<bool>& hurry) {
    ReturnOutcome outcome;
    Retrier retrier(policy, hurry);
    const ServiceReply returned = retrier.run([&] {
        return service.BookReturnReply(job.id_baca, job.id_konten, std::to_string(job.page_index));
    });
    std::vector<std::string> failures;
    if (!accepted(returned)) {
        // A plain refusal stops the documents. When a reply was lost on the way, the service may
        // well have taken the return (and refuses the repeat, or its replies keep getting lost):
        // the documents still go, as long as it accepts them.
        if (returned.delivered && !retrier.transportFailed()) {
            outcome.failure = failureOf(returned);
            return outcome;
        }
        // A refusal that follows a lost reply is not recorded as a failure, since it may only be
        // the answer to a repeat.
        if (!returned.delivered) {
            failures.push_back(failureOf(returned));
        }
    }
    if (!job.sendDocuments) {
        return outcome;
    }

    std::string annotations = job.anotasi;
    if (!job.savedAnnotationsUrl.empty()) {
        const AnnotationDownload download = service.AnnotationFileRequest(job.savedAnnotationsUrl);
        const SavedAnnotations saved = download.fetched()
                                           ? readSavedAnnotations(download.bytes, job.id_konten)
                                           : SavedAnnotations{std::nullopt, download.error};
        if (saved.document) {
            // The saved entries come first and this loan's are added after them, so the document
            // sent holds both.
            annotations = appendEntries(*saved.document, Json::parse(job.anotasi)).dump(2);
        } else {
            // Without the saved entries, sending this loan's alone would replace them at the
            // service. The empty text skips the sending below, and the reason is reported apart
            // from the other failures.
            annotations.clear();
            outcome.annotationFailure = saved.failure;
        }
    }
    if (!annotations.empty()) {
        Retrier documentRetrier(policy, hurry);
        const ServiceReply saved =
            documentRetrier.run([&] { return service.SaveAnnotationReply(annotations); });
        if (!accepted(saved)) {
            failures.push_back(failureOf(saved));
        }
    }
    Retrier copyRetrier(policy, hurry);
    const ServiceReply copied =
        copyRetrier.run([&] { return service.SaveCopyTextReply(job.textCopy); });
    if (!accepted(copied)) {
        failures.push_back(failureOf(copied));
    }
    for (const std::string& failure : failures) {
        outcome.failure += (outcome.failure.empty() ? "" : "; ") + failure;
    }
    return outcome;
}

}  // namespace library
