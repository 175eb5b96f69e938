/*
 * Stores generated pages in the data folder and gives the browser view the URL to load them by.
 * writePage has the content policy and a new nonce put into the markup, then hands the result to
 * write, which replaces the file and restricts it to its owner. read and url put the same folder
 * and file name together, so a page written under a name is found again under it.
 */
#include "service/PageFiles.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pages/ContentPolicy.h"
#include "service/PrivateFiles.h"

namespace library::page_files {

namespace {
// The bytes go in as char8_t, so the path takes them as UTF-8 whatever the platform's narrow
// encoding is.
std::filesystem::path pathOf(const std::string& dataPath, std::string_view fileName) {
    std::u8string utf8(dataPath.begin(), dataPath.end());
    utf8 += u8'/';
    utf8.append(fileName.begin(), fileName.end());
    return std::filesystem::path(utf8);
}
}  // namespace

void write(const std::string& dataPath, std::string_view fileName, std::string_view text) {
    const auto file = pathOf(dataPath, fileName);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + file.string());
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so a full disk may show up only now; that is why the
    // stream is tested again below.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    private_files::restrictFile(file);
}

std::string read(const std::string& dataPath, std::string_view fileName) {
    const auto file = pathOf(dataPath, fileName);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return text;
}

std::string url(const std::string& dataPath, std::string_view fileName) {
    const std::string path = dataPath + "/" + std::string(fileName);
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

std::string freshNonce() {
    // Four 32-bit words are 16 bytes, which base64 turns into 24 characters ending in "==".
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()),
                      static_cast<qsizetype>(sizeof(words)))
        .toBase64()
        .toStdString();
}

void writePage(const std::string& dataPath, std::string_view fileName, std::string_view text,
               std::span<const std::string> fragments) {
    write(dataPath, fileName, pages::withContentPolicy(text, freshNonce(), fragments));
}

}  // namespace library::page_files
