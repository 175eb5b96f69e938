#pragma once

// One open book for the annotation tools: a tab with a real PDF view offscreen, its record, the
// note windows, and the reader's side of the tools recorded (boxes, tool buttons, changed
// documents, typing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reader/bookdata/ReaderSettings.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationHost.h"
#include "reader/viewtools/AnnotationTools.h"
#include "reader/windows/FormNotes.h"
#include "reader/windows/FormSticky.h"
#include "service/Dialogs.h"
#include "tests/reader/PdfFixture.h"
#include "tests/support/PointerInput.h"

namespace library::testing {

// Records every box; answers the questions as scripted, running what the test lets happen while
// a question waits for the member (a modal box keeps the event loop going).
class QuestionDialogs final : public IDialogs {
public:
    void message(DialogKind, const std::string& text) override { texts.push_back(text); }
    void titledMessage(DialogKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
    }
    void acknowledge(DialogKind, const std::string& text) override { texts.push_back(text); }
    bool confirm(ConfirmButtons buttons, const std::string& text) override {
        texts.push_back(text);
        questions.push_back({buttons, text});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        auto [answer, meanwhile] = std::move(answers.front());
        answers.pop_front();
        if (meanwhile) {
            meanwhile();
        }
        return answer;
    }
    void script(bool answer, std::function<void()> meanwhile = {}) {
        answers.emplace_back(answer, std::move(meanwhile));
    }

    std::vector<std::string> texts;
    std::vector<std::pair<ConfirmButtons, std::string>> questions;
    std::deque<std::pair<bool, std::function<void()>>> answers;
};

inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// The colour at a point of the view (logical pixels), whatever the screen's pixel ratio.
inline QColor colorAt(const QImage& image, QPoint at) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(QPointF(at.x() * ratio, at.y() * ratio).toPoint());
}

inline PageRect rectOf(const Json& object) {
    return {object.at("left").get<double>(), object.at("top").get<double>(),
            object.at("right").get<double>(), object.at("bottom").get<double>()};
}

// One open book: a tab with its view, its record, and the reader's side of the tools (the tool
// buttons' table applied as the toolbar applies it). The fixtures of the annotation tools on the
// tests' own PDFs and on real books share it.
class AnnotatedTab : public AnnotationHost {
protected:
    // The book at 100 % in a shown tab, lent as the loan with an empty annotation document.
    void openTab(const QByteArray& bytes, const std::string& loan, const std::string& book) {
        tab = std::make_unique<QWidget>();
        tab->resize(700, 600);
        auto* const layout = new QVBoxLayout(tab.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PdfView(tab.get());
        layout->addWidget(view);
        ASSERT_TRUE(view->load(bytes));
        view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
        settings.emplace();
        settings->IdBaca = loan;
        settings->AnnotationObject = newReaderDocument(book);
        tools = std::make_unique<AnnotationTools>(*this);
        tools->connectView(view);
        sticky = std::make_unique<TFormSticky>(boxes);
        notes = std::make_unique<TFormNotes>(boxes);
        tools->setWindows(sticky.get(), notes.get());
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    void closeTab() {
        tab.reset();
        tools.reset();
    }

    IDialogs& dialogs() override { return boxes; }
    TReaderSettings* settingsOf(const PdfView& shown) override {
        return &shown == view && settings ? &*settings : nullptr;
    }
    AnnotatedBook bookOfLoan(const std::string& loan) override {
        if (!settings || settings->IdBaca != loan) {
            return {};
        }
        return {&*settings, view};
    }
    void clickToolButton(ToolButton button) override {
        const ToolClickEffect effect = library::clickToolButton(settings->Tools, button);
        if (effect.textSelection) {
            view->setAllowUserTextSelection(*effect.textSelection);
        }
        if (effect.showAnnotations) {
            settings->CurrentAnnotViewState = true;
            view->repaintNow();
        }
        clicks.push_back(button);
    }
    void documentChanged(const std::string& loan) override {
        // Once the change is in: the document as the reader's journal would take it now.
        documentChanges.push_back({loan, settings ? settings->AnnotationObject.json() : Json()});
    }
    void activity(const std::string& loan) override { activities.push_back(loan); }

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(view, button, Qt::NoModifier, at);
    }
    void moveTo(QPoint at) { QTest::mouseMove(view, at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(view, button, Qt::NoModifier, at);
    }
    void drag(QPoint from, QPoint to) { testing::drag(*view, from, to); }
    void click(QPoint at) { testing::click(*view, at); }
    // As the platform delivers a double click.
    void doubleClick(QPoint at) { testing::doubleClick(*view, at); }
    // The pointer moving with no button down.
    void hover(QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    QRect wordRect(const QString& word) const {
        const int at = static_cast<int>(view->pageText(view->pageIndex()).indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        const QVector<PageRect> rects = view->textRects(at, static_cast<int>(word.size()));
        EXPECT_EQ(rects.size(), 1) << word.toStdString();
        return rects.isEmpty() ? QRect() : view->pageToDevice(rects.front());
    }
    // A device point of the displayed page, from points measured from its top left.
    QPoint onPage(double x, double yFromTop) const {
        const PageMapping map = mappingOf(*view);
        return view->pageToDevice(QPointF(x, map.pageHeight - yFromTop));
    }
    QImage frame() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    PageRect pageBox(int left, int top, int right, int bottom) const {
        return view->deviceToPage(deviceRect(left, top, right, bottom));
    }

    QuestionDialogs boxes;
    std::unique_ptr<QWidget> tab;
    PdfView* view = nullptr;  // owned by the tab
    std::optional<TReaderSettings> settings;
    std::unique_ptr<AnnotationTools> tools;
    std::unique_ptr<TFormSticky> sticky;
    std::unique_ptr<TFormNotes> notes;
    std::vector<ToolButton> clicks;
    // What the tools told the reader: each changed loan with its document at that moment, and
    // each loan the member worked on by typing.
    struct DocumentChange {
        std::string loan;
        Json document;
    };
    std::vector<DocumentChange> documentChanges;
    std::vector<std::string> activities;
};

// The annotation tools on the tests' four-page book, lent as loan-1.
class AnnotationToolsTest : public ::testing::Test, public AnnotatedTab {
protected:
    void SetUp() override { openTab(bookFixture().bytes(), "loan-1", "b-1"); }
    void TearDown() override { closeTab(); }

    Json& data() { return settings->AnnotationObject["data"]; }

    // The page as it shows without any entry.
    QImage pageFrame() {
        const Json kept = std::exchange(settings->AnnotationObject, newReaderDocument("b-1"));
        const QImage image = frame();
        settings->AnnotationObject = kept;
        return image;
    }
};

}  // namespace library::testing
