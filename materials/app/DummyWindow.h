#pragma once

#include <QWidget>

namespace materials {

// The hidden placeholder main window of an automation run: no border, caption "ser"; closing it frees it.
class TfrmDummy : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDummy(QWidget* parent = nullptr);
};

}  // namespace materials
