// The two file downloads of borrowing a book: the book itself and the member's saved annotations.
#include "service/Downloads.h"

#include <filesystem>
#include <fstream>

#include "service/FoliraLib.h"

namespace library {

namespace {

std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

BookDownload TFoliraLib::BookFileRequest(const std::string& nama_pc_file) const {
    // The file needs no headers; the service may hand it over through redirects.
    http::Request request = newRequest("/pc/flr/" + pathText(nama_pc_file), HeaderSet::None, {});
    request.connectTimeout = std::chrono::milliseconds(60'000);
    request.readTimeout = std::chrono::milliseconds(60'000);
    request.totalTimeout = std::chrono::minutes(30);
    request.followRedirects = true;
    request.keepCookies = true;
    http::Result result = http::perform(request);
    BookDownload download;
    if (result.transportError) {
        download.error = *result.transportError;
        return download;
    }
    download.status = result.status;
    download.bytes = std::move(result.body);
    return download;
}

std::string TFoliraLib::annotationFilePath() const {
    return DataPath_ + "/tempAnnot.json";
}

AnnotationDownload TFoliraLib::AnnotationFileRequest(const std::string& url) const {
    const std::filesystem::path target = u8path(annotationFilePath());
    std::error_code ignored;
    std::filesystem::remove(target, ignored);

    http::Request request;
    request.url = url;
    request.caFile = options_.caFile;
    // The member's token goes to the service only, never to another host named in an answer.
    if (sameOrigin(url, options_.baseUrl)) {
        setCustomParams(request, user_.get());
    }
    const http::Result result = http::perform(request);
    AnnotationDownload download;
    if (!result.succeeded()) {
        download.error = result.failureText();
        return download;
    }

    // Written beside the target and renamed, so a half-written document is never read.
    std::filesystem::path partial = target;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(result.body.data(), static_cast<std::streamsize>(result.body.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(partial, ignored);
            download.error = "Cannot write file \"" + target.string() + "\"";
            return download;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(partial, target, renamed);
    if (renamed) {
        std::filesystem::remove(partial, ignored);
        download.error = renamed.message();
        return download;
    }
    download.saved = true;
    return download;
}

}  // namespace library
