#pragma once

// The member's pointer on a reader view: drags, clicks and the places of the displayed page they
// aim at.
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <optional>

#include "reader/bookdata/PageGeometry.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationTools.h"
#include "tests/support/PointerInput.h"

namespace library::testing {

// A device point of the displayed page, from points measured from its top left.
inline QPoint onPage(const PdfView& view, double x, double yFromTop) {
    const PageMapping map = mappingOf(view);
    return view.pageToDevice(QPointF(x, map.pageHeight - yFromTop));
}

// A word of at least five letters whose one line box shows whole in the view.
inline std::optional<QRect> visibleWord(const PdfView& view) {
    const QString text = view.pageText(view.pageIndex());
    const QRegularExpression word(QStringLiteral("\\b\\w{5,}\\b"));
    const QRect visible = view.rect().adjusted(0, 0, -30, -30);
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QVector<PageRect> rects = view.textRects(static_cast<int>(match.capturedStart()),
                                                       static_cast<int>(match.capturedLength()));
        if (rects.size() == 1 && visible.contains(view.pageToDevice(rects[0]))) {
            return view.pageToDevice(rects[0]);
        }
    }
    return std::nullopt;
}

// Drags across the word as the member does to select it.
inline void dragAcross(PdfView& view, const QRect& word) {
    drag(view, {word.left() + 2, word.center().y()},
         {word.left() + word.width() - 2, word.center().y()});
}

}  // namespace library::testing
