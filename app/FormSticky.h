#pragma once

#include <QWidget>

namespace library {

// The sticky-note window of the reader; its content comes with the annotations.
// Created at start-up and alive until exit, like every window of the client.
class TFormSticky final : public QWidget {
    Q_OBJECT
public:
    explicit TFormSticky(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
        setObjectName(QStringLiteral("FormSticky"));
    }
};

}  // namespace library
