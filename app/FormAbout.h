#pragma once

#include <QWidget>

namespace library {

// The About window: the client's picture and version; a click anywhere hides it again.
class TFormAbout final : public QWidget {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace library
