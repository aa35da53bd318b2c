#pragma once

#include "materials/controls/ImageSelectLogic.h"

#include <QWidget>

class QComboBox;
class QToolButton;

namespace materials {

// The image picker: a combo of pictures with a button that loads a bitmap file and one that clears.
class TlxImageSelect : public QWidget {
    Q_OBJECT
public:
    explicit TlxImageSelect(QWidget* parent = nullptr);
    TlxImageSelectLogic& Logic() { return logic_; }
    QComboBox* Combo() const { return combo_; }
    QToolButton* ButtonSelect() const { return select_; }
    QToolButton* ButtonClear() const { return clear_; }

private:
    void ShowLogic();
    void ChooseFile();

    TlxImageSelectLogic logic_;
    QComboBox* combo_;
    QToolButton* select_;
    QToolButton* clear_;
    bool showing_ = false;
};

}  // namespace materials
