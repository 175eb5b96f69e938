// The real client killed with SIGKILL in the middle of a loan, as a crash or a power cut ends it:
// the page, the rectangle and the copied passage it kept in the member's reading journal reach
// the reference service at that member's next login, exactly once, and never at another
// member's. Each client runs in a child process (reader_kill_child) sharing one state folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/bookdata/AnnotationDocument.h"
#include "reader/loans/Reader.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::OtherDemoEmail;
using reference_service::testing::OtherDemoPassword;
using reference_service::testing::ServiceProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A child starts the web views, logs in and opens a book: slow on a loaded two-core machine.
constexpr auto kChildPatience = 180s;
constexpr auto kServicePatience = 60s;
constexpr int kPageTurns = 3;
// The documents of a return wait long on the service, then fail there: a request still waiting
// when its client is killed never stores a document behind the test's back.
constexpr const char* kDocumentsHeldBack =
    "/api/wl/saveAnotasi:latency:60000\n/api/wl/saveAnotasi:status:500\n"
    "/api/wl/copyText:latency:60000\n/api/wl/copyText:status:500\n";

struct Credentials {
    std::string email;
    std::string password;
};
const Credentials kMember{DemoEmail, DemoPassword};
const Credentials kOtherMember{OtherDemoEmail, OtherDemoPassword};

// Polls the condition every few milliseconds until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return condition();
        }
        QThread::msleep(20);
    }
    return true;
}

std::optional<Json> readJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Json parsed = Json::parse(in, nullptr, false);
    return parsed.is_discarded() ? std::nullopt : std::optional<Json>(std::move(parsed));
}

// One run of the real client in a child process, talking in lines on its standard output.
class ClientProcess {
public:
    ClientProcess(const QStringList& arguments, const fs::path& stateHome,
                  const fs::path& scratch) {
        fs::create_directories(scratch);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("READER_KILL_STATE_HOME"),
                           QString::fromStdString(stateHome.string()));
        // The child's own scratch folder stays behind when it is killed: it goes with ours.
        environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(scratch.string()));
        process_.setProcessEnvironment(environment);
        errorLog_ = scratch / "stderr.log";
        process_.setStandardErrorFile(QString::fromStdString(errorLog_.string()));
        process_.start(QStringLiteral(READER_KILL_CHILD_EXECUTABLE), arguments);
    }
    ~ClientProcess() {
        if (process_.state() != QProcess::NotRunning) {
            killHard();
        }
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // The rest of the first line that is `word` or starts with `word` and a space, once it has
    // come; nothing when the child failed, ended or took too long.
    std::optional<std::string> await(const std::string& word,
                                     std::chrono::milliseconds limit = kChildPatience) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            drain();
            if (auto found = line(word)) {
                return found;
            }
            if (line("FAIL") || process_.state() == QProcess::NotRunning ||
                Clock::now() > deadline) {
                return std::nullopt;
            }
            process_.waitForReadyRead(100);
        }
    }
    // The rest of every line starting with `word` and a space.
    std::vector<std::string> all(const std::string& word) {
        drain();
        std::vector<std::string> found;
        for (const std::string& text : lines_) {
            if (text.starts_with(word + ' ')) {
                found.push_back(text.substr(word.size() + 1));
            }
        }
        return found;
    }
    // Ends the child as a crash or a power cut does: no handler, no flush, no clean-up.
    void killHard() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(10'000);
    }
    bool wasKilled() const {
        return process_.state() == QProcess::NotRunning &&
               process_.exitStatus() == QProcess::CrashExit;
    }
    // True once the child has ended by itself with status 0.
    bool endsWell(std::chrono::milliseconds limit = kChildPatience) {
        process_.waitForFinished(static_cast<int>(limit.count()));
        return process_.state() == QProcess::NotRunning &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // What the child said, and the end of what it logged, for a failure message.
    std::string transcript() {
        drain();
        std::ostringstream text;
        text << "child output:\n";
        for (const std::string& each : lines_) {
            text << "  " << each << '\n';
        }
        std::ifstream log(errorLog_, std::ios::binary);
        const std::string errors{std::istreambuf_iterator<char>(log), {}};
        constexpr std::size_t kTail = 4000;
        text << "child log (end):\n"
             << (errors.size() > kTail ? errors.substr(errors.size() - kTail) : errors);
        return text.str();
    }

private:
    void drain() {
        while (process_.canReadLine()) {
            std::string text = process_.readLine().toStdString();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            lines_.push_back(std::move(text));
        }
    }
    std::optional<std::string> line(const std::string& word) const {
        for (const std::string& text : lines_) {
            if (text == word) {
                return std::string();
            }
            if (text.starts_with(word + ' ')) {
                return text.substr(word.size() + 1);
            }
        }
        return std::nullopt;
    }

    QProcess process_;
    fs::path errorLog_;
    std::vector<std::string> lines_;
};

// What the killed client had made in its loan.
struct Reading {
    std::string loan;
    int page = -1;
    std::string passage;
    fs::path journal;
};

class ReaderKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int cases = 0;
        folder_ = testing::IsolatedEnvironment::current().root() /
                  ("kill-case-" + std::to_string(++cases));
        stateHome_ = folder_ / "state";
        fs::create_directories(stateHome_);
        faultFile_ = folder_ / "faults";
        setFaults("");
        service_ = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"--fault-file", faultFile_.string()});
        const auto books = db("SELECT id, judul FROM books WHERE stok >= 1 AND halaman_total > " +
                              std::to_string(kPageTurns + 1) +
                              " AND id NOT IN (SELECT book_id FROM loans) ORDER BY id LIMIT 1");
        ASSERT_EQ(books.size(), 1u);
        book_ = books[0][0];
        title_ = books[0][1];
    }

    std::vector<std::vector<std::string>> db(const std::string& sql) const {
        return testing::query(service_->databaseFile(), sql);
    }
    void setFaults(const std::string& rules) const {
        std::ofstream(faultFile_, std::ios::binary | std::ios::trunc) << rules;
    }
    std::unique_ptr<ClientProcess> client(QStringList arguments, const Credentials& who) {
        arguments.insert(1, QString::fromStdString(service_->baseUrl()));
        arguments.insert(2, QString::fromStdString(who.email));
        arguments.insert(3, QString::fromStdString(who.password));
        return std::make_unique<ClientProcess>(arguments, stateHome_,
                                               folder_ / ("child-" + std::to_string(++children_)));
    }
    // The member reads the book until READY (and, with read-return, until the return started).
    std::unique_ptr<ClientProcess> startReading(const std::string& mode, Reading& reading) {
        auto child = client({QString::fromStdString(mode), QString::fromStdString(book_),
                             QString::number(kPageTurns)},
                            kMember);
        const auto journal = child->await("JOURNAL");
        const auto passage = child->await("COPIED");
        const auto ready = child->await("READY");
        if (!journal || !passage || !ready) {
            ADD_FAILURE() << "the reading child never got ready\n" << child->transcript();
            return child;
        }
        reading.journal = *journal;
        reading.passage = *passage;
        std::istringstream words(*ready);
        words >> reading.loan >> reading.page;
        EXPECT_FALSE(reading.loan.empty());
        EXPECT_EQ(reading.page, kPageTurns) << "the pages turned from the first";
        return child;
    }
    // A login of the member in a new client; the boxes it showed.
    std::vector<std::string> logIn(const Credentials& who) {
        auto child = client({QStringLiteral("login")}, who);
        const bool done = child->await("DONE").has_value();
        EXPECT_TRUE(done && child->endsWell()) << who.email << '\n' << child->transcript();
        return child->all("BOX");
    }

    // Nothing of the loan has reached the service: it is still open, with no documents.
    void expectNothingDelivered(const Reading& reading) const {
        EXPECT_EQ(
            db("SELECT id FROM loans WHERE returned_at IS NULL AND id = " + reading.loan).size(),
            1u);
        EXPECT_TRUE(db("SELECT id FROM member_documents WHERE loan_id = " + reading.loan).empty());
    }
    // The loan returned once at the page shown, with one annotation document holding the
    // rectangle and one copied-text document holding the passage; nothing is owed any more.
    void expectDelivered(const Reading& reading) const {
        EXPECT_EQ(db("SELECT page_index FROM loans WHERE returned_at IS NOT NULL AND id = " +
                     reading.loan),
                  (std::vector<std::vector<std::string>>{{std::to_string(reading.page)}}));
        EXPECT_EQ(db("SELECT id FROM loans WHERE book_id = '" + book_ + "'").size(), 1u)
            << "the delivery borrowed the book again";
        const auto annotations =
            db("SELECT body FROM member_documents WHERE loan_id = " + reading.loan +
               " AND kind = 'annotations'");
        ASSERT_EQ(annotations.size(), 1u);
        const Json annotationDocument = Json::parse(annotations[0][0]);
        EXPECT_EQ(annotationDocument.at("id_konten"), book_);
        ASSERT_EQ(annotationDocument.at("data").size(), 1u) << annotationDocument.dump();
        const Json& rectangle = annotationDocument["data"][0];
        EXPECT_EQ(rectangle.at("type"), kRectangleType);
        EXPECT_EQ(rectangle.at("page"), reading.page);

        const auto copies = db("SELECT body FROM member_documents WHERE loan_id = " + reading.loan +
                               " AND kind = 'copied_texts'");
        ASSERT_EQ(copies.size(), 1u);
        const Json copyDocument = Json::parse(copies[0][0]);
        EXPECT_EQ(copyDocument.at("id_konten"), book_);
        ASSERT_EQ(copyDocument.at("data").size(), 1u) << copyDocument.dump();
        EXPECT_EQ(copyDocument["data"][0].at("text"), reading.passage);

        EXPECT_FALSE(fs::exists(reading.journal)) << "the journal still owes something";
    }
    void expectDeliveryBox(const std::vector<std::string>& boxes) const {
        const std::string expected = std::string(Reader::kDeliveredText) + title_;
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), expected), 1)
            << "boxes: " << ::testing::PrintToString(boxes);
    }
    static bool namesDelivery(const std::string& box) {
        return box.starts_with(Reader::kDeliveredText);
    }

    std::unique_ptr<ServiceProcess> service_;
    std::string book_;
    std::string title_;

private:
    fs::path folder_;
    fs::path stateHome_;
    fs::path faultFile_;
    int children_ = 0;
};

// Who logs in on the machine after the kill and before the member comes back.
struct KillCase {
    const char* name;
    std::optional<Credentials> between;
};

void PrintTo(const KillCase& killCase, std::ostream* out) {
    *out << killCase.name;
}

class ReaderKilledWhileReading : public ReaderKillTest,
                                 public ::testing::WithParamInterface<KillCase> {};

TEST_P(ReaderKilledWhileReading, TheMembersNextLoginDeliversWhatTheLoanHeldAndNoOtherLoginDoes) {
    Reading reading;
    {
        const auto reader = startReading("read", reading);
        ASSERT_FALSE(reading.loan.empty());
        reader->killHard();
        ASSERT_TRUE(reader->wasKilled());
    }
    expectNothingDelivered(reading);
    ASSERT_TRUE(fs::exists(reading.journal));

    if (const auto& other = GetParam().between) {
        const auto boxes = logIn(*other);
        EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(), namesDelivery))
            << ::testing::PrintToString(boxes);
        expectNothingDelivered(reading);
        EXPECT_TRUE(fs::exists(reading.journal)) << "another member's login touched the journal";
    }

    const auto boxes = logIn(kMember);
    expectDelivered(reading);
    expectDeliveryBox(boxes);
}

INSTANTIATE_TEST_SUITE_P(Logins, ReaderKilledWhileReading,
                         ::testing::Values(KillCase{"TheSameMemberNext", std::nullopt},
                                           KillCase{"AnotherMemberFirst", kOtherMember}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReaderKillTest, KilledBetweenTheAcceptedReturnAndTheDocumentsTheNextLoginSendsThem) {
    setFaults(kDocumentsHeldBack);
    Reading reading;
    {
        const auto reader = startReading("read-return", reading);
        ASSERT_FALSE(reading.loan.empty());
        ASSERT_TRUE(reader->await("RETURNING")) << reader->transcript();
        ASSERT_TRUE(eventually(
            [&] {
                return !db("SELECT id FROM loans WHERE returned_at IS NOT NULL AND id = " +
                           reading.loan)
                            .empty();
            },
            kServicePatience));
        // The client has the service's answer: its journal says so, and still owes both
        // documents.
        ASSERT_TRUE(eventually(
            [&] {
                const auto journal = readJson(reading.journal);
                if (!journal || !journal->contains("entries")) {
                    return false;
                }
                const Json& entries = (*journal)["entries"];
                return std::any_of(entries.begin(), entries.end(), [&](const Json& entry) {
                    return entry.value("id_baca", std::string()) == reading.loan &&
                           entry.value("returned", false) && !entry.value("annotationsSent", true);
                });
            },
            kServicePatience))
            << reader->transcript();
        reader->killHard();
        ASSERT_TRUE(reader->wasKilled());
    }
    EXPECT_TRUE(db("SELECT id FROM member_documents WHERE loan_id = " + reading.loan).empty());
    setFaults("");

    const auto boxes = logIn(kMember);
    expectDelivered(reading);
    expectDeliveryBox(boxes);
}

}  // namespace
}  // namespace library
