#pragma once

// "Свой вариант": the own-variant form over `UserDataLogic`.

#include "plugins/spring/UserDataLogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace plugins::spring {

class UserDataWindow : public QDialog {
public:
    // `onRowRewritten` is called after "Применить" rewrote the own-variant row of the result table.
    UserDataWindow(ResultLogic& result, std::function<void()> onRowRewritten, QWidget* parent);
    UserDataLogic& Logic() { return logic_; }
    QLineEdit* EditDpr() const { return editDpr_; }
    QLineEdit* EditNs() const { return editNs_; }
    QPushButton* ButtonApply() const { return apply_; }
    void OpenDiameterPicker();
    void OpenCoilPicker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ResultLogic& result_;
    UserDataLogic logic_;
    std::function<void()> onRowRewritten_;
    QLineEdit* editDpr_ = nullptr;
    QLineEdit* editNs_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace plugins::spring
