#include "app/FormBookmark.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace library {

TFormBookmark::TFormBookmark(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormBookmark"));
    setWindowTitle(QStringLiteral("Bookmark"));
    resize(399, 410);

    auto* const add = new QGroupBox(QStringLiteral("Tambah Bookmark"), this);
    auto* const addRow = new QHBoxLayout;
    addRow->addWidget(new QLineEdit(add), 1);
    addRow->addWidget(new QPushButton(QStringLiteral("Tambah"), add));
    auto* const addLayout = new QVBoxLayout(add);
    addLayout->addWidget(new QLabel(QStringLiteral("Judul Bookmark"), add));
    addLayout->addLayout(addRow);

    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(add);
    layout->addWidget(new QListWidget(this), 1);
    layout->addWidget(new QPushButton(QStringLiteral("Buka Bookmark"), this), 0, Qt::AlignRight);
}

}  // namespace library
