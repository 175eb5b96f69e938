/*
 * Constructing the object launches the service executable and blocks until its first output line,
 * which carries the port, has been read; baseUrl() builds the address from that port. The
 * destructor stops the process again, so the service runs no longer than the object lives.
 */
#pragma once

// A reference-service process on a free loopback port for the measurements and screenshots.
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

namespace library::bench {

class ReferenceService {
public:
    // `extraArguments` go to the service as well (faults, for example).
    explicit ReferenceService(const QStringList& extraArguments = {}) {
        process_.setProgram(QStringLiteral(REFERENCE_SERVICE_EXECUTABLE));
        process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                          QStringLiteral("--data-dir"), folder_.filePath("data"),
                                          QStringLiteral("--quiet")} +
                              extraArguments);
        // Error output stays out of the stream read below, so it can't be taken for the port line.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10'000)) {
            throw std::runtime_error("the reference service does not start");
        }
        // A wake-up may bring only part of a line, hence the loop; the 30 seconds limit each wait,
        // not the whole start.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30'000)) {
                throw std::runtime_error("the reference service prints no port");
            }
        }
        port_ = QString::fromUtf8(process_.readLine()).trimmed().toInt();
        // toInt() gives 0 for text that is no number, so such a line ends here too.
        if (port_ <= 0) {
            throw std::runtime_error("the reference service printed no port");
        }
    }
    ~ReferenceService() {
        process_.terminate();
        if (!process_.waitForFinished(5'000)) {
            process_.kill();
            process_.waitForFinished(5'000);
        }
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    qint64 processId() const { return process_.processId(); }
    // Its books are files in books/ here.
    QString dataDir() const { return folder_.filePath(QStringLiteral("data")); }

private:
    // Declared before process_ and so destroyed after it: the folder outlasts the process that
    // uses it.
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

inline constexpr const char* kDemoEmail = "demo@perpustakaan.example";
inline constexpr const char* kDemoPassword = "Baca2026";

}  // namespace library::bench
