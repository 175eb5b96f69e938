#include "reader/loans/BookDownloadTask.h"

#include <memory>
#include <utility>

#include "pages/DownloadProgress.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"

namespace library {

BackgroundTask::Pointer startBookDownload(const TFoliraLib& service,
                                          const std::string& nama_pc_file, QObject* owner,
                                          std::function<void(const std::string&)> showProgress,
                                          std::function<void(BookDownload)> completed) {
    // Written by the body, read by the completion after the body has returned.
    auto download = std::make_shared<BookDownload>();
    auto task = BackgroundTask::create(
        "bookDownload",
        [&service, download](TaskContext& context) {
            *download = service.BookFileRequest(
                context.parameters().text("nama_pc_file"),
                [&context](const pages::DownloadProgress& progress) {
                    context.post(kBookProgressMessage, pages::downloadProgressText(progress));
                });
        },
        owner);
    task->setParameter("nama_pc_file", nama_pc_file);
    task->onMessage(
        [showProgress = std::move(showProgress)](std::uint16_t number, const TaskValue& value) {
            if (number == kBookProgressMessage && std::holds_alternative<std::string>(value)) {
                showProgress(std::get<std::string>(value));
            }
        });
    task->onCompleted([download, completed = std::move(completed)](const BackgroundTask& done) {
        // The body sets no answer: a failed one means it never ran (no thread) or broke off, and
        // the download ends as one that got no reply.
        if (!download->failed() && answerText(done.answer(), "code") == "500") {
            *download = BookDownload{};
            download->error = answerText(done.answer(), "msg");
        }
        completed(std::move(*download));
    });
    task->run();
    return task;
}

}  // namespace library
