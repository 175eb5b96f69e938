#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "app/QtDialogs.h"

namespace library {
namespace {

// Service text in a box is shown as it is: markup in it is neither rendered nor loaded.
TEST(QtDialogs, BoxesShowServiceTextAsPlainText) {
    const std::string hostile = "<b>x</b><img src=\"http://127.0.0.1:9/p.png\">";
    struct Seen {
        QString text;
        Qt::TextFormat format;
    };
    std::vector<Seen> seen;
    // Every box that opens is read and closed at once: none stays open in a test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            const auto* const label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            seen.push_back({label != nullptr ? label->text() : QString(),
                            label != nullptr ? label->textFormat() : Qt::AutoText});
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(5);

    QtDialogs dialogs;
    dialogs.warning(hostile);
    dialogs.titledMessage(DialogKind::Information, "Informasi", hostile);
    dialogs.acknowledge(DialogKind::Error, hostile);
    dialogs.confirm(ConfirmButtons::OkCancel, hostile);
    ASSERT_EQ(seen.size(), 4U);
    for (const Seen& box : seen) {
        EXPECT_EQ(box.text.toStdString(), hostile);
        EXPECT_EQ(box.format, Qt::PlainText);
    }
}

}  // namespace
}  // namespace library
