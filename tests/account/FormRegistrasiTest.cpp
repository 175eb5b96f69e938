// The registration window against the real reference service: the cascade, the post and its
// three outcomes, the close rules, and answers the window cannot use.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "account/AccountTexts.h"
#include "account/FormRegistrasi.h"
#include "server/Database.h"
#include "tests/account/AccountWindowFixture.h"
#include "tests/integration/ClientContext.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"

namespace library::testing {
namespace {

namespace texts = account_texts;
using reference_service::testing::SharedServiceTest;

// Ordered from parent to child. The opening test compares the order of filling with this array and
// also walks it to fetch each level's children, so the order is part of the check.
constexpr const char* kRegionLists[] = {"cmbProvinsi", "cmbKota", "cmbKecamatan", "cmbKelurahan"};

// The comparison must be strictly less, as is_sorted requires. Equal names next to each other
// therefore pass, as do lists with no item or one.
bool sortedIgnoringCase(const QStringList& items) {
    return std::ranges::is_sorted(items, [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// Turns a service answer into what a region list should show: the names, sorted without regard to
// case. An answer without "data" gives an empty list rather than a failure.
QStringList namesOf(const Json& answer) {
    QStringList names;
    for (const Json& region : answer.value("data", Json::array())) {
        names.push_back(QString::fromStdString(answerText(region, "nama")));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The id of the name in a region answer.
std::string idOf(const Json& answer, const QString& name) {
    for (const Json& region : answer.value("data", Json::array())) {
        if (answerText(region, "nama") == name.toStdString()) {
            return answerText(region, "id");
        }
    }
    // Reaching this point fails the test but does not stop it; the caller goes on with an empty
    // id.
    ADD_FAILURE() << "no region named " << name.toStdString();
    return {};
}

// True only if all four labels exist, carry the requesting text and have the given visibility.
// Passing false is therefore not the negation of passing true: a missing label or another text
// gives false either way. isVisibleTo asks about the label relative to the window, so the answer
// does not depend on the window itself being shown.
bool labelsVisible(const TFormRegistrasi& window, bool visible) {
    for (int i = 1; i <= 4; ++i) {
        const auto* const label = window.findChild<QLabel*>(QStringLiteral("Label%1").arg(i));
        if (label == nullptr || label->text() != QLatin1String(texts::kRequestingData) ||
            label->isVisibleTo(&window) != visible) {
            return false;
        }
    }
    return true;
}

// Being idle is not enough, because a cascade that stopped at an earlier level is idle too. Items
// in the last list show that the chain got through to the sub-districts.
bool waitForFullCascade(const TFormRegistrasi& window) {
    return waitUntil([&] {
        return window.runningTaskName().empty() &&
               window.findChild<QComboBox*>("cmbKelurahan")->count() > 0;
    });
}

class RegistrationWindowTest : public SharedServiceTest {
protected:
    // The post takes a moment, so a close during it can be tried.
    static void SetUpTestSuite() {
        startService({"--quiet", "--fault", "/api/wl/executeRegistration:latency:400"});
    }

    void SetUp() override {
        client = std::make_unique<AccountClient>(service().baseUrl());
        // Loads the partner settings before the window is built, since the occupation list is
        // filled from them.
        client->service->getClientJson();
        window = std::make_unique<TFormRegistrasi>(*client->service, client->dialogs);
        pictures = IsolatedEnvironment::current().root() / "pictures";
    }
    // Lets a request that is still running finish before the window goes, and removes the window
    // before the client whose service and dialogs it was given.
    void TearDown() override {
        waitUntilIdle(*window);
        window.reset();
    }

    std::vector<std::string> boxTexts() const { return client->dialogs.texts(); }

    std::unique_ptr<AccountClient> client;
    std::unique_ptr<TFormRegistrasi> window;
    std::filesystem::path pictures;
};

// Follows one cascade from the first request to the last list, compares every level with the
// service's own answers, then changes the province and expects the lower levels to be fetched
// anew.
TEST_F(RegistrationWindowTest, OpeningFillsEveryLevelInOrderSortedWithTheFirstSelected) {
    std::vector<std::string> filled;
    for (const char* name : kRegionLists) {
        const QComboBox* const list = control<QComboBox>(*window, name);
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, window.get(),
                         [&filled, name] {
                             // Rows may arrive one by one, so repeated inserts into the same list
                             // count once: provinces, provinces, cities is recorded as provinces,
                             // cities. A list filled again after another one would appear twice
                             // and fail the comparison below.
                             if (filled.empty() || filled.back() != name) {
                                 filled.push_back(name);
                             }
                         });
    }
    window->show();
    // Nothing has waited for an answer yet, so the first request must still be running and the
    // lower lists must be empty.
    EXPECT_EQ(window->runningTaskName(), "provinsiRequest");
    EXPECT_TRUE(labelsVisible(*window, true));
    for (const char* name : {"cmbKota", "cmbKecamatan", "cmbKelurahan"}) {
        EXPECT_FALSE(control<QComboBox>(*window, name)->isEnabled()) << name;
        EXPECT_EQ(control<QComboBox>(*window, name)->count(), 0) << name;
    }

    ASSERT_TRUE(waitForFullCascade(*window));
    EXPECT_EQ(filled, (std::vector<std::string>(std::begin(kRegionLists), std::end(kRegionLists))));
    EXPECT_TRUE(labelsVisible(*window, false));
    EXPECT_TRUE(boxTexts().empty());
    // Each level shows exactly its parent's children, as the service lists them.
    Json answer = client->service->ProvinceListRequest();
    for (const char* name : kRegionLists) {
        const QComboBox* const list = control<QComboBox>(*window, name);
        EXPECT_TRUE(list->isEnabled()) << name;
        EXPECT_TRUE(sortedIgnoringCase(itemsOf(list))) << name;
        EXPECT_EQ(itemsOf(list), namesOf(answer)) << name;
        EXPECT_EQ(list->currentIndex(), 0) << name;
        // The window selects the first item of each level, so the id of the shown name leads to
        // the next answer: the province id fetches the cities, the city id the districts, the
        // district id the sub-districts. The next pass then compares its list with that answer.
        const std::string id = idOf(answer, list->currentText());
        answer = list == control<QComboBox>(*window, "cmbProvinsi")
                     ? client->service->CityListRequest(id)
                 : list == control<QComboBox>(*window, "cmbKota")
                     ? client->service->DistrictListRequest(id)
                     : client->service->SubDistrictListRequest(id);
    }

    // The occupations come from the partner settings; nothing is chosen for the member.
    const std::string occupations =
        answerText((*client->service->ClientJson)["data"], "daftar_pekerjaan");
    // Joining with ';' rebuilds the setting's text, so this checks the order of the occupations as
    // well as their names.
    EXPECT_EQ(itemsOf(control<QComboBox>(*window, "cmbPekerjaan")).join(';').toStdString(),
              occupations);
    EXPECT_EQ(control<QComboBox>(*window, "cmbPekerjaan")->currentIndex(), -1);

    // Another province fetches its cities, then districts and sub-districts again.
    QComboBox* const provinces = control<QComboBox>(*window, "cmbProvinsi");
    // With a single province the Down key could not change the selection and no request would
    // follow.
    ASSERT_GE(provinces->count(), 2);
    QTest::keyClick(provinces, Qt::Key_Down);
    EXPECT_EQ(window->runningTaskName(), "kotaRequest");
    EXPECT_TRUE(labelsVisible(*window, true));
    // During a reload the province list is locked as well, not just the levels below it.
    for (const char* name : kRegionLists) {
        EXPECT_FALSE(control<QComboBox>(*window, name)->isEnabled()) << name;
    }
    ASSERT_TRUE(waitForFullCascade(*window));
    // The first item was selected, so one press of Down leads to index 1. The expected cities are
    // those of that province, fetched separately from the service.
    const Json cities = client->service->CityListRequest(
        idOf(client->service->ProvinceListRequest(), provinces->itemText(1)));
    EXPECT_EQ(itemsOf(control<QComboBox>(*window, "cmbKota")), namesOf(cities));
}

// The window is never shown here, so these are the values it has from construction. Items are
// compared exactly, including the trailing spaces that some education levels carry.
TEST_F(RegistrationWindowTest, ShowsTheFixedItemsAndTabOrder) {
    EXPECT_EQ(
        itemsOf(control<QComboBox>(*window, "cmbPendidikan")),
        (QStringList{"Sekolah Dasar / Sederajat", "Sekolah Menengah Pertama / Sederajat",
                     "Sekolah Menengah Atas / Sederajat ", "Diploma 1 ", "Diploma 2", "Diploma 3",
                     "Diploma 4", "Politeknik", "Strata 1 ", "Strata 2", "Strata 3"}));
    EXPECT_EQ(control<QComboBox>(*window, "cmbPendidikan")->currentIndex(), -1);
    EXPECT_EQ(itemsOf(control<QComboBox>(*window, "cmbKTP")),
              (QStringList{"KTP", "SIM", "Kartu Pelajar", "Lainnya"}));
    EXPECT_EQ(control<QComboBox>(*window, "cmbKTP")->currentText(), "KTP");
    EXPECT_EQ(control<QDateEdit>(*window, "dateTglLahir")->date(), QDate(1990, 1, 1));

    const QStringList expected{"edName",      "rdPria",        "rdWanita",      "edNoIdent",
                               "cmbKTP",      "edKotaLahir",   "dateTglLahir",  "edAlamat",
                               "cmbProvinsi", "cmbKota",       "cmbKecamatan",  "cmbKelurahan",
                               "edEmail",     "edTelepon",     "edPass1",       "edPass2",
                               "edInstansi",  "cmbPendidikan", "cmbPekerjaan",  "edFoto",
                               "btnFoto",     "edFotoProfil",  "btnFotoProfil", "btnKirim"};
    QStringList chain;
    // The focus chain is a ring that also passes through widgets not listed above. Only expected
    // names are collected, each at its first appearance, and the walk ends when as many are found
    // as expected. What is compared is their relative order, starting from edName.
    for (QWidget* next = control<QWidget>(*window, "edName"); chain.size() < expected.size();
         next = next->nextInFocusChain()) {
        if (expected.contains(next->objectName()) && !chain.contains(next->objectName())) {
            chain.push_back(next->objectName());
        }
    }
    EXPECT_EQ(chain, expected);
}

// A combo box normally changes its selection on a wheel turn. Here the turn must move the
// surrounding scroll box instead, so that scrolling the form cannot alter an answer.
TEST_F(RegistrationWindowTest, TheWheelScrollsTheBoxByOneLineAndLeavesTheListsAlone) {
    window->show();
    ASSERT_TRUE(waitForFullCascade(*window));
    auto* const box = control<QScrollArea>(*window, "ScrollBox2");
    QComboBox* const education = control<QComboBox>(*window, "cmbPendidikan");
    // A middle item is used so that a step in either direction would be noticed; at an end of the
    // list one direction would have no effect.
    education->setCurrentIndex(3);
    const int before = box->verticalScrollBar()->value();
    const QPoint inside = education->rect().center();
    // An angle of -120 is one notch of a standard wheel towards the user, which scrolls down. The
    // expected value is therefore one single step above the earlier one.
    QWheelEvent wheel(inside, education->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(education, &wheel);
    EXPECT_EQ(box->verticalScrollBar()->value(), before + box->verticalScrollBar()->singleStep());
    EXPECT_EQ(education->currentIndex(), 3);
}

// Goes through the whole life of a registration: refused locally, posted, protected against
// closing, stored by the service, then refused as a duplicate. The steps build on each other, as
// the duplicate needs the member created earlier.
TEST_F(RegistrationWindowTest, RegistersWithBothPhotosAndRefusesTheSameEmailAgain) {
    window->show();
    ASSERT_TRUE(waitForFullCascade(*window));
    RegistrationEntry entry{"sari@pembaca.example"};
    entry.identityPhoto = writePicture(pictures, "ktp.jpg", "JPG").string();
    entry.profilePhoto = writePicture(pictures, "sari.png", "PNG").string();
    entry.address = "Jl. Malioboro 12\nRT 03 / RW 04";
    // The repeat is left empty at first, so the first click must be stopped by the window's own
    // check: one box, focus on the repeat field and no running task.
    entry.repeat.clear();
    fillIn(*window, entry);

    QPushButton* const send = control<QPushButton>(*window, "btnKirim");
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{texts::kRepeatPassword});
    EXPECT_EQ(window->focusWidget(), control<QWidget>(*window, "edPass2"));
    EXPECT_TRUE(window->runningTaskName().empty());

    client->dialogs.clear();
    control<QLineEdit>(*window, "edPass2")->setText("Rahasia123");
    QTest::mouseClick(send, Qt::LeftButton);
    // Asserted rather than expected, because the checks below about locked controls and refused
    // closing mean something only while the post runs. The latency given to the suite keeps it
    // running long enough.
    ASSERT_EQ(window->runningTaskName(), "executeRegister");
    EXPECT_FALSE(send->isEnabled());
    for (const char* name : kRegionLists) {
        EXPECT_FALSE(control<QComboBox>(*window, name)->isEnabled()) << name;
    }
    // Closing while the post runs is refused, and the post goes on.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{texts::kRegistrationRunning});

    ASSERT_TRUE(waitUntilIdle(*window));
    // The box from the refused close is still recorded, so the success text must come second, with
    // nothing else around it.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{texts::kRegistrationRunning, texts::kRegistrationDone}));
    EXPECT_FALSE(window->isVisible());
    // The button is enabled again even though the window is now hidden, so that the window can be
    // shown and used once more.
    EXPECT_TRUE(send->isEnabled());

    // The service holds the member with the payload as sent.
    const Json login = logIn(*client->service, entry.email, entry.password);
    ASSERT_EQ(answerText(login, "code"), "200") << login.dump();
    EXPECT_EQ(answerText(login["data"], "nama"), "Rina Pembaca");
    // Reads the stored profile straight from the service's database file to compare the fields as
    // saved. The address contains a line break, which must survive the trip.
    reference_service::Database database(service().databaseFile());
    auto query = database.prepare("SELECT profile FROM members WHERE email = ?1");
    query.bind(1, entry.email);
    ASSERT_TRUE(query.step());
    const Json profile = Json::parse(query.text(0));
    EXPECT_EQ(profile["alamat"], entry.address);
    // fillIn checks rdWanita, which is stored as "P", and picks the last education item, hence
    // "Strata 3" below.
    EXPECT_EQ(profile["gender"], "P");
    EXPECT_EQ(profile["kota"], control<QComboBox>(*window, "cmbKota")->currentText().toStdString());
    EXPECT_EQ(profile["pendidikan"], "Strata 3");

    // Shown again, the window keeps what was typed; the same address is refused.
    client->dialogs.clear();
    window->show();
    EXPECT_EQ(control<QLineEdit>(*window, "edEmail")->text().toStdString(), entry.email);
    // The region requests have to be finished before the click, otherwise it would meet a window
    // that is still busy.
    ASSERT_TRUE(waitForFullCascade(*window));
    control<QComboBox>(*window, "cmbPekerjaan")->setCurrentIndex(0);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(*window));
    // The service's refusal is shown as the only box, and the window stays open with its controls
    // unlocked so that the address can be corrected.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"E-mail sudah terdaftar"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(control<QComboBox>(*window, "cmbProvinsi")->isEnabled());
}

// The identity photo names a file that is never written, while the profile photo exists. The box
// must therefore name the identity photo's path, and the window must stay usable afterwards.
TEST_F(RegistrationWindowTest, APhotoThatCannotBeReadFailsThePostClearly) {
    window->show();
    ASSERT_TRUE(waitForFullCascade(*window));
    RegistrationEntry entry{"foto@pembaca.example"};
    entry.identityPhoto = (pictures / "hilang.jpg").string();
    entry.profilePhoto = writePicture(pictures, "ada.png", "PNG").string();
    fillIn(*window, entry);
    QTest::mouseClick(control<QPushButton>(*window, "btnKirim"), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(*window));
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Berkas foto tidak dapat dibaca: " + entry.identityPhoto});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(control<QPushButton>(*window, "btnKirim")->isEnabled());
}

// Cities come slowly and districts fail.
class RegistrationFaultsTest : public SharedServiceTest {
protected:
    // Each fault has its own option pair. The slow city answer leaves time to press a key during
    // the fetch, and the status 500 on districts ends the cascade one level later.
    static void SetUpTestSuite() {
        startService({"--quiet", "--fault", "/api/generic/kota/*:latency:700", "--fault",
                      "/api/generic/kecamatan/*:status:500"});
    }
};

TEST_F(RegistrationFaultsTest, AProvinceChosenMidFetchWaitsAndAFailingLevelSaysWhy) {
    AccountClient client(service().baseUrl());
    TFormRegistrasi window(*client.service, client.dialogs);
    window.show();
    // Waits for the city request because only then is the province list filled, while its children
    // are still on their way.
    ASSERT_TRUE(waitUntil([&] { return window.runningTaskName() == "kotaRequest"; }));
    QComboBox* const provinces = control<QComboBox>(window, "cmbProvinsi");
    const QString first = provinces->currentText();
    ASSERT_GE(provinces->count(), 2);
    // The key press would select the second province. It must be refused with a box and the shown
    // name must stay the first one, since the running request fetches the first province's cities.
    QTest::keyClick(provinces, Qt::Key_Down);
    EXPECT_EQ(client.dialogs.texts(), std::vector<std::string>{texts::kPleaseWait});
    // The lists below still belong to the first province, and so does the one shown.
    EXPECT_EQ(provinces->currentText().toStdString(), first.toStdString());
    EXPECT_EQ(window.runningTaskName(), "kotaRequest");

    ASSERT_TRUE(waitUntilIdle(window));
    const auto shown = client.dialogs.texts();
    // The first box is the request to wait, the second the failed district request, whose text
    // must contain the status 500.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].starts_with(texts::kRegionErrorTag)) << shown[1];
    EXPECT_NE(shown[1].find("500"), std::string::npos) << shown[1];
    // The failure keeps what was already fetched: cities are there, districts failed, and
    // sub-districts were never reached. All four lists are enabled afterwards, even the empty
    // ones, so another choice can start a new fetch.
    EXPECT_GT(control<QComboBox>(window, "cmbKota")->count(), 0);
    EXPECT_EQ(control<QComboBox>(window, "cmbKecamatan")->count(), 0);
    EXPECT_EQ(control<QComboBox>(window, "cmbKelurahan")->count(), 0);
    EXPECT_TRUE(labelsVisible(window, false));
    for (const char* name : kRegionLists) {
        EXPECT_TRUE(control<QComboBox>(window, name)->isEnabled()) << name;
    }
    // Nothing is left to fetch: no request starts by itself.
    QTest::qWait(100);
    EXPECT_TRUE(window.runningTaskName().empty());
}

TEST(RegistrationWithoutServiceTest, AServiceThatIsDownLeavesTheProvincesEmpty) {
    AccountClient client("http://127.0.0.1:1");
    TFormRegistrasi window(*client.service, client.dialogs);
    window.show();
    ASSERT_TRUE(waitUntilIdle(window));
    const auto shown = client.dialogs.texts();
    // Only the first level is asked for. Without a province there is no id for the next request,
    // so a single box appears and the lower lists stay disabled.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with(texts::kProvinceErrorTag)) << shown[0];
    EXPECT_GT(shown[0].size(), std::string(texts::kProvinceErrorTag).size());
    EXPECT_EQ(control<QComboBox>(window, "cmbProvinsi")->count(), 0);
    for (const char* name : {"cmbKota", "cmbKecamatan", "cmbKelurahan"}) {
        EXPECT_FALSE(control<QComboBox>(window, name)->isEnabled()) << name;
    }
    // Closing is allowed again, and showing again asks once more.
    EXPECT_TRUE(window.close());
    window.show();
    EXPECT_EQ(window.runningTaskName(), "provinsiRequest");
    // The second request must end before the local window and client are destroyed.
    ASSERT_TRUE(waitUntilIdle(window));
}

// Two ways for a cascade to stop at the cities. An unreadable answer gives one error box; a
// readable answer with no cities gives none. Neither may lead to a district request.
TEST(RegistrationWithoutServiceTest, UnreadableOrEmptyRegionAnswersStopTheCascadeQuietly) {
    LoopbackHttpServer server;
    server.setHandler([](const RawRequest& request) {
        ScriptedReply reply;
        const std::string target = request.target();
        if (target == "/api/generic/provinsi") {
            // Bali is sent first on purpose for this check: after sorting, Aceh stands at index 0
            // and is selected, so the first city request goes to id 11 and gets the HTML. Pressing
            // Down selects Bali, whose id 51 gets the empty list.
            reply.body = R"({"data":[{"id":"51","nama":"Bali"},{"id":"11","nama":"Aceh"}]})";
        } else if (target == "/api/generic/kota/11") {
            reply.body = "<html>bukan JSON</html>";
        } else if (target == "/api/generic/kota/51") {
            reply.body = R"({"code":"200","data":[]})";
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
        }
        return reply;
    });
    AccountClient client(server.baseUrl());
    TFormRegistrasi window(*client.service, client.dialogs);
    window.show();
    // The two requests are the provinces and the cities of id 11. Waiting for both first ensures
    // that the idle check below is about the end of the city request.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2; }));
    ASSERT_TRUE(waitUntilIdle(window));
    EXPECT_EQ(itemsOf(control<QComboBox>(window, "cmbProvinsi")), (QStringList{"Aceh", "Bali"}));
    EXPECT_EQ(control<QComboBox>(window, "cmbKota")->count(), 0);
    EXPECT_EQ(client.dialogs.texts(), std::vector<std::string>{std::string(texts::kRegionErrorTag) +
                                                               std::string(kNotJsonObjectText)});

    client.dialogs.clear();
    QTest::keyClick(control<QComboBox>(window, "cmbProvinsi"), Qt::Key_Down);
    ASSERT_TRUE(waitUntilIdle(window));
    EXPECT_EQ(control<QComboBox>(window, "cmbKota")->count(), 0);
    EXPECT_TRUE(client.dialogs.texts().empty());
    QTest::qWait(100);
    // Provinces, cities of 11 and cities of 51 make three. A fourth would mean that the empty city
    // list still led to a district request.
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(window.runningTaskName().empty());
}

// The server first answers every region request so that the form can be completed, and is then
// taken away so that only the post fails.
TEST(RegistrationWithoutServiceTest, APostToAServiceThatIsDownReportsTheFailure) {
    auto server = std::make_unique<LoopbackHttpServer>();
    server->setHandler([](const RawRequest& request) {
        ScriptedReply reply;
        const std::string target = request.target();
        // Drops the 13 characters of the prefix and uses the rest as the region's name:
        // "/api/generic/kota/1" becomes "kota/1", giving
        // {"code":"200","data":[{"id":"1","nama":"kota/1"}]}. Each level thus has exactly one
        // item, which is enough to carry the cascade to the end.
        const std::string level = target.substr(std::string("/api/generic/").size());
        reply.body = R"({"code":"200","data":[{"id":"1","nama":")" + level + R"("}]})";
        return reply;
    });
    AccountClient client(server->baseUrl());
    TFormRegistrasi window(*client.service, client.dialogs);
    window.show();
    ASSERT_TRUE(waitForFullCascade(window));
    const auto pictures = IsolatedEnvironment::current().root() / "pictures";
    RegistrationEntry entry{"putus@pembaca.example"};
    entry.identityPhoto = writePicture(pictures, "ktp2.jpg", "JPG").string();
    entry.profilePhoto = writePicture(pictures, "saya2.png", "PNG").string();
    fillIn(window, entry);
    // Occupations come from partner settings this server does not give.
    control<QComboBox>(window, "cmbPekerjaan")->addItem("Guru");
    control<QComboBox>(window, "cmbPekerjaan")->setCurrentIndex(0);
    // Must come after the full cascade and before the click: the lists need the server, and the
    // post has to find it gone.
    server.reset();

    QTest::mouseClick(control<QPushButton>(window, "btnKirim"), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(window));
    const auto shown = client.dialogs.texts();
    ASSERT_EQ(shown.size(), 1u);
    // The exact wording of a connection failure is left open; it must only say something and must
    // not be the success text.
    EXPECT_FALSE(shown[0].empty());
    EXPECT_NE(shown[0], texts::kRegistrationDone);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(control<QPushButton>(window, "btnKirim")->isEnabled());
}

}  // namespace
}  // namespace library::testing
