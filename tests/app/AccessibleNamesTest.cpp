// What assistive technology reads for the header bar and the reader toolbar of the real main
// window: the client's accessible tree walked from the AT-SPI side, over the accessibility bus,
// as a screen reader walks it. Runs under Xvfb (Qt's AT-SPI bridge lives on xcb) inside a D-Bus
// session of its own, which starts the accessibility bus and its registry on demand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/FormMain.h"
#include "tests/app/ClientRun.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::waitUntil;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

// One accessible object as AT-SPI addresses it: the bus name of its application and its path.
struct AtSpiObject {
    QString service;
    QString path;
};

// A small AT-SPI client on the accessibility bus. Every call is asynchronous and waited for with
// the event loop running: the application answering is this very process.
class AtSpiClient {
public:
    // Connects to the accessibility bus that the session bus announces.
    static std::optional<AtSpiClient> connect() {
        const QDBusMessage reply =
            call(QDBusConnection::sessionBus(),
                 QDBusMessage::createMethodCall(
                     QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "no accessibility bus: " << reply.errorMessage().toStdString();
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().at(0).toString(),
                                                            QStringLiteral("atspi-walker"));
        if (!bus.isConnected()) {
            ADD_FAILURE() << "cannot join the accessibility bus";
            return std::nullopt;
        }
        return AtSpiClient(bus);
    }

    static AtSpiObject desktop() {
        return {QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/accessible/root")};
    }

    std::vector<AtSpiObject> children(const AtSpiObject& object) const {
        std::vector<AtSpiObject> found;
        const QDBusMessage reply = call(bus_, accessible(object, "GetChildren"));
        if (reply.arguments().isEmpty()) {
            return found;
        }
        const auto list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            found.push_back({service, path.path()});
        }
        list.endArray();
        return found;
    }

    QString name(const AtSpiObject& object) const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        const QDBusMessage reply = call(bus_, get);
        return reply.arguments().isEmpty()
                   ? QString()
                   : reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }

    // The objects that label this one ("labelled by" relations).
    std::vector<AtSpiObject> labels(const AtSpiObject& object) const {
        constexpr uint kLabelledBy = 2;  // ATSPI_RELATION_LABELLED_BY
        std::vector<AtSpiObject> found;
        const QDBusMessage reply = call(bus_, accessible(object, "GetRelationSet"));
        if (reply.arguments().isEmpty()) {
            return found;
        }
        const auto relations = reply.arguments().at(0).value<QDBusArgument>();
        relations.beginArray();
        while (!relations.atEnd()) {
            uint type = 0;
            relations.beginStructure();
            relations >> type;
            relations.beginArray();
            while (!relations.atEnd()) {
                QString service;
                QDBusObjectPath path;
                relations.beginStructure();
                relations >> service >> path;
                relations.endStructure();
                if (type == kLabelledBy) {
                    found.push_back({service, path.path()});
                }
            }
            relations.endArray();
            relations.endStructure();
        }
        relations.endArray();
        return found;
    }

    QString roleName(const AtSpiObject& object) const {
        const QDBusMessage reply = call(bus_, accessible(object, "GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
    }

private:
    explicit AtSpiClient(QDBusConnection bus) : bus_(std::move(bus)) {}

    static QDBusMessage accessible(const AtSpiObject& object, const char* method) {
        return QDBusMessage::createMethodCall(object.service, object.path,
                                              QStringLiteral("org.a11y.atspi.Accessible"),
                                              QString::fromLatin1(method));
    }
    static QDBusMessage call(const QDBusConnection& bus, const QDBusMessage& message) {
        const QDBusPendingCall pending = bus.asyncCall(message, 10000);
        if (!waitUntil([&] { return pending.isFinished(); }, 15s)) {
            return {};
        }
        return pending.reply();
    }

    QDBusConnection bus_;
};

bool isPrivateUse(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse) {
            return true;
        }
    }
    return false;
}

struct Named {
    std::string name;
    std::string role;
    bool operator<(const Named& other) const {
        return std::tie(name, role) < std::tie(other.name, other.role);
    }
};

// Every named object below the window, with its role, as AT-SPI reports them, and the labels of
// the combo boxes; web content is not entered (the seven pages are not what this looks at).
std::set<Named> namedObjectsOf(const AtSpiClient& atspi, const AtSpiObject& window,
                               std::vector<std::string>& glyphButtons) {
    std::set<Named> named;
    std::deque<AtSpiObject> pending{window};
    while (!pending.empty()) {
        const AtSpiObject object = pending.front();
        pending.pop_front();
        const QString role = atspi.roleName(object);
        const QString name = atspi.name(object);
        if (!name.isEmpty()) {
            named.insert({name.toStdString(), role.toStdString()});
        }
        // On Linux Qt names a combo box after its current item; its label says what it is.
        if (role == QStringLiteral("combo box")) {
            for (const AtSpiObject& label : atspi.labels(object)) {
                named.insert({atspi.name(label).toStdString() + " (label)", role.toStdString()});
            }
        }
        if (role == QStringLiteral("push button") && (name.isEmpty() || isPrivateUse(name))) {
            glyphButtons.push_back(object.path.toStdString());
        }
        if (role.startsWith(QStringLiteral("document"))) {
            continue;
        }
        for (const AtSpiObject& child : atspi.children(object)) {
            pending.push_back(child);
        }
    }
    return named;
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "run inside a D-Bus session (dbus-run-session)";
    }
};

TEST_F(AccessibleNamesTest, ScreenReadersReadTheHintsOfTheGlyphButtonsAndNameTheBoxes) {
    ServiceProcess service;
    testing::ClientRun client(service.baseUrl(), "accessible-run");
    ASSERT_TRUE(client.startAndShowLogin());
    ASSERT_TRUE(client.logInToHomePage(DemoEmail, DemoPassword));
    client.main().header().btnReader->click();  // the header and the reader toolbar on screen

    const std::optional<AtSpiClient> atspi = AtSpiClient::connect();
    ASSERT_TRUE(atspi);
    // The bridge registers the application with the registry once it has joined the bus.
    const QString caption = QString::fromLatin1(TFormMain::kCaption);
    std::optional<AtSpiObject> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AtSpiObject& application : atspi->children(AtSpiClient::desktop())) {
                for (const AtSpiObject& top : atspi->children(application)) {
                    if (atspi->name(top) == caption) {
                        window = top;
                        return true;
                    }
                }
            }
            return false;
        },
        kPatience))
        << "the main window never appeared on the accessibility bus";

    std::vector<std::string> glyphButtons;
    const std::set<Named> named = namedObjectsOf(*atspi, *window, glyphButtons);
    const std::string button = "push button";
    const std::vector<Named> expected = {
        // Header bar.
        {"Daftar Buku", button},
        {"Reader Buku", button},
        {"Bantuan", button},
        {"Tentang Aplikasi", button},
        // Reader toolbar.
        {"Tutup Buku Dan Kembalikan Ke Rak", button},
        {"Info Buku dan Daftar Pustaka", button},
        {"Ke Halaman Sebelumnya", button},
        {"Ke Halaman Selanjutnya", button},
        {"Aktifkan Pemilihan Teks", button},
        {"Aktifkan Mode Highlight", button},
        {"Aktifkan Anotasi Kotak", button},
        {"Aktifkan Anotasi Pulpen", button},
        {"Aktifkan Anotasi Komentar", button},
        {"Hapus Anotasi Yang Telah Dibuat ( Dobel Klik Pada Anotasi)", button},
        {"Setting Warna Anotasi", button},
        {"Cari Sebelumnya", button},
        {"Cari Selanjutnya", button},
        {"Zoom (label)", "combo box"},
        {"Halaman", "text"},
        {"Cari di buku", "text"},
    };
    for (const Named& object : expected) {
        EXPECT_TRUE(named.contains(object)) << object.role << " \"" << object.name << "\"";
    }
    // No button anywhere in the window is left to be read as a glyph, or not at all.
    EXPECT_TRUE(glyphButtons.empty()) << glyphButtons.size() << " buttons, first at "
                                      << (glyphButtons.empty() ? "" : glyphButtons.front());
}

}  // namespace
}  // namespace library
