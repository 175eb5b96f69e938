#pragma once

#include <QWidget>

namespace library {

// The bookmark window; it exists from start-up but has no behaviour yet.
class TFormBookmark final : public QWidget {
    Q_OBJECT
public:
    explicit TFormBookmark(QWidget* parent = nullptr);
};

}  // namespace library
