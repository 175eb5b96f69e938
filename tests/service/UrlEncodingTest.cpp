// Form and path encoding must not depend on the process's locale: under an 8-bit locale the C
// library counts bytes of UTF-8 sequences as letters.
#include "service/UrlEncoding.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/IsolatedEnvironment.h"

namespace library {
namespace {

namespace fs = std::filesystem;

std::string expectedEncoding(unsigned char c) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
        return std::string(1, static_cast<char>(c));
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {'%', kHex[c >> 4], kHex[c & 0x0F]};
}

// Switches the character classes to a Latin-1 locale for the life of the object and back. Uses
// one the machine has, or compiles one from the system's locale sources into the test's scratch
// folder (half a second); empty when neither can be had.
class Latin1Locale {
public:
    Latin1Locale() {
        const char* const current = std::setlocale(LC_CTYPE, nullptr);
        previous_ = current != nullptr ? current : "C";
        for (const char* name : {"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1",
                                 "es_ES.ISO-8859-1", "en_US", "de_DE"}) {
            if (use(name)) {
                return;
            }
        }
        if (compileIntoScratch()) {
            return;
        }
        std::setlocale(LC_CTYPE, previous_.c_str());
    }
    ~Latin1Locale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    // The locale in force, if one was found whose classes count "é" (0xE9) as a letter.
    const std::optional<std::string>& name() const noexcept { return name_; }

private:
    bool use(const char* name) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && std::isalnum(0xE9) != 0) {
            name_ = name;
            return true;
        }
        return false;
    }

    bool compileIntoScratch() {
        const QString localedef = QStandardPaths::findExecutable("localedef");
        if (localedef.isEmpty()) {
            return false;
        }
        const fs::path folder = testing::IsolatedEnvironment::current().root() / "locales";
        fs::create_directories(folder);
        QProcess compile;
        compile.start(localedef, {"-i", "en_US", "-f", "ISO-8859-1",
                                  QString::fromStdString((folder / "en_US.ISO-8859-1").string())});
        // localedef's exit code also counts warnings: what counts is whether the locale loads.
        if (!compile.waitForFinished(60000)) {
            return false;
        }
        const char* const oldPath = std::getenv("LOCPATH");
        const std::optional<std::string> restore =
            oldPath ? std::optional<std::string>(oldPath) : std::nullopt;
        setenv("LOCPATH", folder.c_str(), 1);
        const bool used = use("en_US.ISO-8859-1");
        // glibc reads LOCPATH when loading a locale; the loaded one stays in force.
        if (restore) {
            setenv("LOCPATH", restore->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
        return used;
    }

    std::string previous_;
    std::optional<std::string> name_;
};

TEST(UrlEncoding, EncodesByAsciiRangesUnderAnEightBitLocale) {
    const Latin1Locale latin1;
    if (!latin1.name()) {
        GTEST_SKIP() << "no Latin-1 locale on this machine and none can be compiled "
                        "(localedef and the locales package's sources are missing)";
    }
    SCOPED_TRACE(*latin1.name());

    // UTF-8 text: its bytes, never the locale's letters, decide.
    EXPECT_EQ(percentEncode("é"), "%C3%A9");
    EXPECT_EQ(percentEncode("ñ"), "%C3%B1");
    EXPECT_EQ(percentEncode("ü"), "%C3%BC");
    EXPECT_EQ(formUrlEncoded({{"email", "josé.müller@perpustakaan.example"},
                              {"password", "Señor-1_~"},
                              {"keyword", "crème brûlée"}}),
              "email=jos%C3%A9.m%C3%BCller%40perpustakaan.example"
              "&password=Se%C3%B1or-1_~"
              "&keyword=cr%C3%A8me%20br%C3%BBl%C3%A9e");
    EXPECT_EQ(pathText("buku/Ñandú é.pdf"), "buku/%C3%91and%C3%BA%20%C3%A9.pdf");

    // Every byte on its own: only the unreserved ASCII characters stay as they are.
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        EXPECT_EQ(percentEncode(std::string(1, static_cast<char>(c))), expectedEncoding(c))
            << "byte " << byte;
    }
}

}  // namespace
}  // namespace library
