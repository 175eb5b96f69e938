#pragma once

#include <QWidget>

namespace library {

// The note viewer of the reader; its content comes with the annotations.
// Created at start-up and alive until exit, like every window of the client.
class TFormNotes final : public QWidget {
    Q_OBJECT
public:
    explicit TFormNotes(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
        setObjectName(QStringLiteral("FormNotes"));
    }
};

}  // namespace library
