/*
 * Sets up the client side of an integration test against a running service. A test first gets a
 * context from makeClient, then may pass it to logIn, which sends the login and keeps the returned
 * identity in that same context for later requests. dataPathOf and writePicture deal with files:
 * the first finds the context's data folder, the second produces image input for uploads.
 */
#include "tests/integration/ClientContext.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <atomic>
#include <stdexcept>

#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {

std::unique_ptr<TFoliraLib> makeClient(IDialogs& dialogs, const std::string& baseUrl) {
    // Atomic and shared by the whole process, so the first context gets clients/0, the next
    // clients/1, and no number comes back.
    static std::atomic<int> instances{0};
    ServiceOptions options;
    options.baseUrl = baseUrl;
    options.caFile.clear();
    options.dataFolderParent =
        (IsolatedEnvironment::current().root() / "clients" / std::to_string(instances++)).string();
    return std::make_unique<TFoliraLib>(dialogs, options);
}

std::filesystem::path dataPathOf(const TFoliraLib& client) {
    const std::string& path = client.DataPath();
    // The path string is taken as UTF-8; going through u8string keeps the platform's narrow
    // encoding out of the conversion.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

Json logIn(TFoliraLib& client, const std::string& email, const std::string& password) {
    Json answer = client.LoginRequest(email, password);
    // A refused login leaves the context's earlier identity untouched, and the answer is returned
    // either way.
    if (answerText(answer, "code") == "200" && answer.contains("data")) {
        const Json& data = answer["data"];
        client.user().set(UserIdentity{answerText(data, "id_user"), answerText(data, "username"),
                                       answerText(data, "token"), answerText(data, "nama"),
                                       answerText(data, "tgl_berakhir"), answerText(data, "photo"),
                                       answerText(data, "level")});
        client.UserJson = answer;
    }
    return answer;
}

std::filesystem::path writePicture(const std::filesystem::path& folder, const std::string& name,
                                   const char* format) {
    std::filesystem::create_directories(folder);
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(46, 134, 171));
    const auto file = folder / name;
    // Throws instead of using a gtest assertion, since an assertion that ends the function needs a
    // void return type.
    if (!image.save(QString::fromStdString(file.string()), format)) {
        throw std::runtime_error("cannot write the picture " + file.string());
    }
    return file;
}

}  // namespace library::testing
