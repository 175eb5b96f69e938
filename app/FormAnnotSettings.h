#pragma once

#include <QWidget>

namespace library {

// The annotation colour window; its content comes with the annotations.
// Created at start-up and alive until exit, like every window of the client.
class TFormAnnotSettings final : public QWidget {
    Q_OBJECT
public:
    explicit TFormAnnotSettings(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
        setObjectName(QStringLiteral("FormAnnotSettings"));
    }
};

}  // namespace library
