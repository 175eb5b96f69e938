#include "service/PageFiles.h"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "service/PrivateFiles.h"

namespace library::page_files {

namespace {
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

}  // namespace library::page_files
