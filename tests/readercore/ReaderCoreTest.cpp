// The reader's rules that need no screen: the tool buttons' state table, the activity timers'
// ticks, the two documents and the record of an open book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/bookdata/DetailBook.h"
#include "reader/bookdata/PageTextLimits.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/bookdata/ToolStates.h"

namespace library::testing {
namespace {

ToolStates allOn() {
    return {true, true, true, true, true, true};
}

TEST(ToolButtons, EachButtonTurnsItsToolOnAndTheOthersOffAsTheTableSays) {
    struct Case {
        ToolButton button;
        ToolStates expected;  // from every tool on
        std::optional<bool> textSelection;
        bool showAnnotations;
    };
    // Turning on from a state where every other tool is on: textSelect, note, rectangle,
    // highlight, pen, delete.
    const std::vector<Case> cases = {
        {ToolButton::TextSelect, {true, false, false, false, false, true}, true, false},
        {ToolButton::Highlight, {false, false, false, true, false, true}, true, true},
        {ToolButton::Rectangle, {false, false, true, false, false, true}, false, true},
        {ToolButton::Pen, {false, false, false, false, true, true}, false, true},
        {ToolButton::Note, {false, true, false, false, false, true}, std::nullopt, true},
        {ToolButton::Delete, {false, false, false, false, false, true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // The button's own tool starts off so the click turns it on.
        ToolStates start = allOn();
        switch (c.button) {
            case ToolButton::TextSelect:
                start.textSelect = false;
                break;
            case ToolButton::Highlight:
                start.highlight = false;
                break;
            case ToolButton::Rectangle:
                start.rectangle = false;
                break;
            case ToolButton::Pen:
                start.pen = false;
                break;
            case ToolButton::Note:
                start.note = false;
                break;
            case ToolButton::Delete:
                start.annotDelete = false;
                break;
        }
        ToolStates states = start;
        const ToolClickEffect effect = clickToolButton(states, c.button);
        EXPECT_EQ(states, c.expected);
        EXPECT_EQ(effect.textSelection, c.textSelection);
        EXPECT_EQ(effect.showAnnotations, c.showAnnotations);
    }
}

TEST(ToolButtons, TurningOffChangesOnlyTheToolAndTheSelectionWhereTheTableSaysSo) {
    struct Case {
        ToolButton button;
        std::optional<bool> textSelection;
    };
    const std::vector<Case> cases = {
        {ToolButton::TextSelect, false},  {ToolButton::Highlight, false},
        {ToolButton::Rectangle, false},   {ToolButton::Pen, std::nullopt},
        {ToolButton::Note, std::nullopt}, {ToolButton::Delete, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        ToolStates states = allOn();
        const ToolClickEffect effect = clickToolButton(states, c.button);
        EXPECT_FALSE(states.isOn(c.button));
        for (const ToolButton other :
             {ToolButton::TextSelect, ToolButton::Highlight, ToolButton::Rectangle, ToolButton::Pen,
              ToolButton::Note, ToolButton::Delete}) {
            if (other != c.button) {
                EXPECT_TRUE(states.isOn(other));
            }
        }
        EXPECT_EQ(effect.textSelection, c.textSelection);
        EXPECT_FALSE(effect.showAnnotations);
    }
}

TEST(ToolButtons, DeleteModeStaysOnBesideAToolTurnedOnAfterIt) {
    ToolStates states;
    clickToolButton(states, ToolButton::Delete);
    clickToolButton(states, ToolButton::Rectangle);
    EXPECT_TRUE(states.annotDelete);
    EXPECT_TRUE(states.rectangle);
    // A tool that turns itself off after one annotation leaves delete mode alone.
    clickToolButton(states, ToolButton::Rectangle);
    EXPECT_TRUE(states.annotDelete);
    EXPECT_FALSE(textSelectionFor(states));
    clickToolButton(states, ToolButton::Highlight);
    EXPECT_TRUE(textSelectionFor(states));
}

TEST(ReadingTimers, ReportDueAfterTheLimitThenCountingStartsAgain) {
    const ReadingLimits limits{1, 3, 5};
    TReaderSettings settings;
    std::vector<TickOutcome> checking;
    for (int tick = 0; tick < 8; ++tick) {
        checking.push_back(tickChecking(settings, limits));
    }
    using enum TickOutcome;
    // Ticks 1..3 count, the fourth reports (the first report about limit + 1 ticks after
    // opening), then the count starts again from 0.
    EXPECT_EQ(checking,
              (std::vector<TickOutcome>{None, None, None, ReportDue, None, None, None, ReportDue}));
}

TEST(ReadingTimers, IdleAfterTheLimitUnlessThePointerMoves) {
    const ReadingLimits limits{1, 300, 4};
    TReaderSettings settings;
    int ticks = 0;
    while (tickIdle(settings, limits) != TickOutcome::BecameIdle) {
        ++ticks;
        if (ticks == 3) {
            settings.IdleTime = 0;  // the member moved the pointer
        }
        ASSERT_LT(ticks, 20);
    }
    EXPECT_EQ(ticks, 3 + 4);
    EXPECT_EQ(settings.ReadStatus, 0);
}

// A real page of 20 MB of text came back in 220 ms: the limits of a page-text reader process
// stay far above that.
TEST(PageTextLimits, TheDefaultsLeaveWideRoomAboveARealPage) {
    const PageTextLimits limits;
    EXPECT_EQ(limits.pageTime, std::chrono::seconds(30));
    EXPECT_EQ(limits.pageBytes, qsizetype{64} << 20);
    EXPECT_EQ(limits.addressSpace, qint64{4} << 30);
}

TEST(ReaderDocuments, ANewDocumentEscapesTheContentId) {
    for (const std::string id : {"42", "a\"b", "back\\slash", "line\nbreak", "é"}) {
        const Json document = newReaderDocument(id);
        const Json reread = Json::parse(document.dump());
        EXPECT_EQ(reread.at("id_konten"), id);
        EXPECT_TRUE(reread.at("data").is_array());
        EXPECT_TRUE(reread.at("data").empty());
        EXPECT_EQ(reread.begin().key(), "id_konten");
    }
}

TEST(ReaderDocuments, SavedAnnotationsAreUsedOnlyWhenTheyAreThisBooksUtf8Document) {
    struct Case {
        std::string name;
        std::string bytes;
        bool usable;
    };
    const std::string good = R"({"id_konten":"7","data":[{"page":1,"type":"NOTES","text":"é"}]})";
    const std::vector<Case> cases = {
        {"plain", good, true},
        {"with a byte-order mark", "\xEF\xBB\xBF" + good, true},
        {"another book's", R"({"id_konten":"8","data":[]})", false},
        {"not JSON", "<html>busy</html>", false},
        {"an array", "[]", false},
        {"no data", R"({"id_konten":"7"})", false},
        {"Latin-1 bytes", "{\"id_konten\":\"7\",\"data\":[{\"text\":\"\xE9\"}]}", false},
        {"empty", "", false},
        {"50,000 deep",
         R"({"id_konten":"7","data":[)" + std::string(50'000, '[') + std::string(50'000, ']') +
             "]}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedAnnotations read = readSavedAnnotations(c.bytes, "7");
        EXPECT_EQ(read.document.has_value(), c.usable);
        EXPECT_EQ(read.failure.empty(), c.usable);
    }
    EXPECT_EQ(readSavedAnnotations(good, "7").document->at("data").at(0).at("text"), "é");
}

TEST(ReaderDocuments, EntriesMadeDuringTheLoanFollowTheSavedOnes) {
    Json saved = Json::parse(R"({"id_konten":"7","data":[{"n":1},{"n":2}]})");
    Json made = newReaderDocument("7");
    made["data"].push_back({{"n", 3}});
    const Json merged = appendEntries(saved, made);
    EXPECT_EQ(merged.dump(), R"({"id_konten":"7","data":[{"n":1},{"n":2},{"n":3}]})");
}

// Both answers carry every member, each value naming the answer it is in, so a field read from
// the wrong answer or under another field's key shows which.
TEST(DetailBookRecord, EachFieldComesFromItsOwnAnswerAndKey) {
    const char* const keys[] = {"id",
                                "id_baca",
                                "page_index",
                                "file_anotasi",
                                "rate",
                                "kode",
                                "judul",
                                "tahun_terbit",
                                "sinopsis",
                                "halaman_romawi",
                                "halaman_total",
                                "penulis",
                                "penerbit",
                                "isbn",
                                "kategori",
                                "dept",
                                "mla_style",
                                "chicago_style",
                                "turabian_style",
                                "apa_style",
                                "harvard_style",
                                "ieee_style"};
    Json detail = Json::object();
    Json permission = Json::object();
    for (const char* const key : keys) {
        detail[key] = std::string("d.") + key;
        permission[key] = std::string("p.") + key;
    }
    // The integers, distinct in each answer, as a number in one and as text in the other.
    detail["page_index"] = 901;
    detail["rate"] = "902";
    detail["halaman_romawi"] = "4";
    detail["halaman_total"] = 120;
    permission["page_index"] = "17";
    permission["rate"] = 3;
    permission["halaman_romawi"] = 905;
    permission["halaman_total"] = "906";

    const TDetailBook book = makeDetailBook(detail, permission);
    EXPECT_EQ(book.id, "d.id");
    EXPECT_EQ(book.id_baca, "p.id_baca");
    EXPECT_EQ(book.page_index, 17);
    EXPECT_EQ(book.file_anotasi, "p.file_anotasi");
    EXPECT_EQ(book.rate, 3);
    EXPECT_EQ(book.kode, "d.kode");
    EXPECT_EQ(book.judul, "d.judul");
    EXPECT_EQ(book.tahun_terbit, "d.tahun_terbit");
    EXPECT_EQ(book.sinopsis, "d.sinopsis");
    EXPECT_EQ(book.halaman_romawi, 4);
    EXPECT_EQ(book.halaman_total, 120);
    EXPECT_EQ(book.penulis, "d.penulis");
    EXPECT_EQ(book.penerbit, "d.penerbit");
    EXPECT_EQ(book.isbn, "d.isbn");
    EXPECT_EQ(book.kategori, "d.kategori");
    EXPECT_EQ(book.dept, "d.dept");
    EXPECT_EQ(book.mla_style, "d.mla_style");
    EXPECT_EQ(book.chicago_style, "d.chicago_style");
    EXPECT_EQ(book.turabian_style, "d.turabian_style");
    EXPECT_EQ(book.apa_style, "d.apa_style");
    EXPECT_EQ(book.harvard_style, "d.harvard_style");
    EXPECT_EQ(book.ieee_style, "d.ieee_style");
    // The tab is set once the book's tab is filled, never from an answer.
    EXPECT_EQ(book.TabSheet, nullptr);
}

// What the service sends in place of a value: a text field given as a number keeps its digits,
// a missing or null one is empty; an integer given as a fraction keeps its whole part, and one
// that is no number reads as 0.
TEST(DetailBookRecord, ValuesOfOtherShapesReadAsTheirTextOrZero) {
    const Json detail =
        Json::parse(R"({"id":12,"tahun_terbit":2020,"isbn":9786020000000,"judul":null,)"
                    R"("halaman_romawi":"iv","halaman_total":4.9})");
    const Json permission = Json::parse(R"({"page_index":null,"rate":true,"id_baca":77})");
    const TDetailBook book = makeDetailBook(detail, permission);
    EXPECT_EQ(book.id, "12");
    EXPECT_EQ(book.tahun_terbit, "2020");
    EXPECT_EQ(book.isbn, "9786020000000");
    EXPECT_EQ(book.judul, "");
    EXPECT_EQ(book.kode, "");
    EXPECT_EQ(book.halaman_romawi, 0);
    EXPECT_EQ(book.halaman_total, 4);
    EXPECT_EQ(book.page_index, 0);
    EXPECT_EQ(book.rate, 0);
    EXPECT_EQ(book.id_baca, "77");
    EXPECT_EQ(book.file_anotasi, "");
}

}  // namespace
}  // namespace library::testing
