#pragma once

// The member's pointer on a widget, as the platform delivers it: a drag passes through two points
// on the way, and a double click comes as press, release, double click, release.
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace library::testing {

inline void drag(QWidget& target, QPoint from, QPoint to) {
    QTest::mousePress(&target, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&target, from + (to - from) / 3);
    QTest::mouseMove(&target, from + (to - from) * 2 / 3);
    QTest::mouseMove(&target, to);
    QTest::mouseRelease(&target, Qt::LeftButton, Qt::NoModifier, to);
}

inline void click(QWidget& target, QPoint at) {
    QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, at);
}

inline void doubleClick(QWidget& target, QPoint at) {
    QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&target, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace library::testing
