// The two file downloads of borrowing a book: the book itself and the member's saved annotations.
#include "service/Downloads.h"

#include "service/FoliraLib.h"

namespace library {

BookDownload TFoliraLib::BookFileRequest(const std::string& nama_pc_file) const {
    // The file needs no headers; the service may hand it over through redirects.
    http::Request request = newRequest("/pc/flr/" + pathText(nama_pc_file), HeaderSet::None, {});
    request.connectTimeout = std::chrono::milliseconds(60'000);
    request.readTimeout = std::chrono::milliseconds(60'000);
    request.totalTimeout = std::chrono::minutes(30);
    request.followRedirects = true;
    request.keepCookies = true;
    http::Result result = send(request);
    BookDownload download;
    if (result.transportError) {
        download.error = *result.transportError;
        return download;
    }
    download.status = result.status;
    download.bytes = std::move(result.body);
    return download;
}

AnnotationDownload TFoliraLib::AnnotationFileRequest(const std::string& url) const {
    http::Request request;
    request.url = url;
    request.caFile = options_.caFile;
    // The member's token goes to the service only, never to another host named in an answer.
    if (sameOrigin(url, options_.baseUrl)) {
        setCustomParams(request, user_.get());
    }
    http::Result result = send(request);
    AnnotationDownload download;
    if (!result.succeeded()) {
        download.error = result.failureText();
        return download;
    }
    download.bytes = std::move(result.body);
    return download;
}

}  // namespace library
