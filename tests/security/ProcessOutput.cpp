/*
 * Captures what the process writes to standard error and logs through Qt, and moves its home and
 * temporary folders into a private directory. One static object does this during static
 * initialisation, first the folders, then the pipe, then the Qt handler. A detached thread and the
 * handler append to the same text under one mutex, and processOutput() copies it under that mutex.
 */
#include "tests/security/ProcessOutput.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace library::testing {

namespace {

struct Captured {
    std::mutex mutex;
    std::string text;
    QtMessageHandler previousHandler = nullptr;

    void append(const char* data, std::size_t size) {
        const std::lock_guard lock(mutex);
        text.append(data, size);
    }
};

// Shared with the reading thread, which runs until the process ends.
std::shared_ptr<Captured>& captured() {
    // Built on first use, so it is ready even when called during static initialisation.
    static std::shared_ptr<Captured> state = std::make_shared<Captured>();
    return state;
}

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8() + '\n';
    captured()->append(line.constData(), static_cast<std::size_t>(line.size()));
    if (captured()->previousHandler != nullptr) {
        captured()->previousHandler(type, context, message);
    }
}

// Puts a pipe in place of standard error and copies what comes through it to memory and on to
// the real standard error.
void teeStandardError() {
    int ends[2];
    // Duplicated before descriptor 2 is replaced; taken later, it would lead back into the pipe
    // and the thread would feed itself.
    const int forward = dup(STDERR_FILENO);
    if (forward < 0 || pipe(ends) != 0) {
        return;
    }
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    // The thread holds its own shared_ptr, so the buffer outlives the static one at exit.
    std::thread([state = captured(), source = ends[0], forward] {
        char buffer[4096];
        for (ssize_t count = 0; (count = read(source, buffer, sizeof buffer)) > 0;) {
            state->append(buffer, static_cast<std::size_t>(count));
            [[maybe_unused]] const ssize_t written = write(forward, buffer, count);
        }
    }).detach();
}

std::filesystem::path makePrivateHome() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    // mkdtemp() replaces the six X in place, so afterwards the string is the real path.
    std::string pattern = (temporary / "library-security-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    setenv("HOME", pattern.c_str(), 1);
    setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
}

// Runs before main(): before the test environment, Qt and the web engine exist.
struct EarlySetUp {
    // Member initialisers run before the constructor body, so the environment is changed before
    // the thread starts.
    std::filesystem::path home = makePrivateHome();
    EarlySetUp() {
        teeStandardError();
        captured()->previousHandler = qInstallMessageHandler(recordMessage);
    }
    ~EarlySetUp() {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    EarlySetUp(const EarlySetUp&) = delete;
    EarlySetUp& operator=(const EarlySetUp&) = delete;
};

const EarlySetUp earlySetUp;

}  // namespace

std::string processOutput() {
    // Returns a copy, since the thread may append again once the lock is released.
    const std::lock_guard lock(captured()->mutex);
    return captured()->text;
}

const std::filesystem::path& privateHome() {
    return earlySetUp.home;
}

}  // namespace library::testing
