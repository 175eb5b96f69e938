#pragma once

#include <QWidget>

namespace library {

// The book information and bibliography window; its content comes with the reader.
// Created at start-up and alive until exit, like every window of the client.
class TFormInfoBuku final : public QWidget {
    Q_OBJECT
public:
    explicit TFormInfoBuku(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
        setObjectName(QStringLiteral("FormInfoBuku"));
    }
};

}  // namespace library
