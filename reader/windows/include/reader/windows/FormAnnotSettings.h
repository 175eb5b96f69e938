#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "reader/bookdata/AnnotationDocument.h"

class QFrame;
class QPushButton;
class QToolButton;

namespace library {

class IDialogs;

// The colour window: the colours of new highlights, rectangles and pen strokes. Rectangle and
// pen colours change as soon as they are chosen; the highlighter's waits for "Simpan", which
// takes all three swatches. Created once with the application and shown without blocking.
class TFormAnnotSettings final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Pilihan Warna";
    static constexpr const char* kPickErrorTag = "Error Picking Color : ";
    // The swatches' own start colours (not the current colours): red F0, green EA, blue 75 for
    // the highlighter, red for the other two.
    static constexpr int kStartHighlighter = 7727856;
    static constexpr int kStartRectangle = 255;
    static constexpr int kStartInk = 255;

    enum class Row { Highlighter, Rectangle, PenInk };

    // The colour dialog; empty when the member cancels.
    using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;

    explicit TFormAnnotSettings(IDialogs& dialogs, QWidget* parent = nullptr);

    // The current colours the window changes (the annotation tools' own).
    void setCurrentColors(AnnotationColors* colors) { colors_ = colors; }
    void setColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }

    int swatchColor(Row row) const;

    // The "..." button of a row: the dialog opens at the row's current colour; the chosen colour
    // goes to the swatch, and at once to the current rectangle or pen colour.
    void btnColorClick(Row row);
    // The current colours take the three swatches; the window closes.
    void btnSimpanClick();

    QWidget* PanelTitle = nullptr;
    QToolButton* btnClose = nullptr;
    QFrame* shapeHighlighter = nullptr;
    QFrame* shapeRectangle = nullptr;
    QFrame* shapeInk = nullptr;
    QPushButton* btnColorHighlighter = nullptr;
    QPushButton* btnColorRectangle = nullptr;
    QPushButton* btnColorPen = nullptr;
    QPushButton* btnSimpan = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFrame* swatch(Row row) const;
    void setSwatch(Row row, int color);

    IDialogs& dialogs_;
    AnnotationColors* colors_ = nullptr;
    ColorChooser chooser_;
    int highlighter_ = kStartHighlighter;
    int rectangle_ = kStartRectangle;
    int ink_ = kStartInk;
};

}  // namespace library
