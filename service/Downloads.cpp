// The two file downloads of borrowing a book: the book itself and the member's saved annotations.
#include "service/Downloads.h"

#include <cstdint>
#include <optional>

#include "service/FoliraLib.h"

namespace library {

BookDownload TFoliraLib::BookFileRequest(const std::string& nama_pc_file,
                                         const BookProgress& progress) const {
    // URL paths drop "." and ".." segments on the way: such a name would fetch another address.
    if (hasDotSegment(nama_pc_file)) {
        BookDownload refused;
        refused.error = kUnsafeBookFileText + nama_pc_file;
        return refused;
    }
    // The file needs no headers; the service may hand it over through redirects.
    http::Request request = newRequest("/pc/flr/" + pathText(nama_pc_file), HeaderSet::None, {});
    request.connectTimeout = std::chrono::milliseconds(60'000);
    request.readTimeout = std::chrono::milliseconds(60'000);
    request.totalTimeout = std::chrono::minutes(30);
    request.followRedirects = true;
    request.keepCookies = true;
    request.bodyLimit = options_.bookSizeLimit;
    // Live until the transfer has ended: the callback below refers to them.
    std::int64_t total = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    pages::DownloadProgress reported;
    if (progress) {
        request.onBodyProgress = [&](std::int64_t received, std::int64_t announced) {
            total = announced;
            const pages::DownloadProgress now{received, announced};
            const auto time = std::chrono::steady_clock::now();
            if (received > 0 && now != reported &&
                (!lastReport || time - *lastReport >= kBookProgressInterval)) {
                lastReport = time;
                reported = now;
                progress(now);
            }
        };
    }
    http::Result result = send(request);
    BookDownload download;
    if (result.bodyRefused) {
        download.error = std::string(kBookTooLargeText) + " (" + *result.transportError + ")";
        return download;
    }
    if (result.transportError) {
        download.error = *result.transportError;
        return download;
    }
    download.status = result.status;
    download.bytes = std::move(result.body);
    if (progress && download.status == 200) {
        progress({static_cast<std::int64_t>(download.bytes.size()), total});
    }
    return download;
}

AnnotationDownload TFoliraLib::AnnotationFileRequest(const std::string& url) const {
    return AnnotationFileRequest(user_.get(), url);
}

AnnotationDownload TFoliraLib::AnnotationFileRequest(const UserIdentity& identity,
                                                     const std::string& url) const {
    http::Request request;
    request.url = url;
    request.scheme = schemeOf(options_.baseUrl);
    request.caFile = options_.caFile;
    // The member's token goes to the service only, never to another host named in an answer.
    if (sameOrigin(url, options_.baseUrl)) {
        setCustomParams(request, identity);
    }
    http::Result result = sendForAnswer(request);
    AnnotationDownload download;
    if (!result.succeeded()) {
        download.error = result.failureText();
        return download;
    }
    download.bytes = std::move(result.body);
    return download;
}

}  // namespace library
