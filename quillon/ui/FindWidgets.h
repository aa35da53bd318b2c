#pragma once
// The widgets of the browser's search panel and of its condition dialog over their logic (FindFrame.h).

#include "quillon/ui/FindFrame.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace quillon {

// Applies a window logic's control states to the widgets and actions of that name below a widget.
void ApplyControlState(QWidget& root, const QString& name, const ControlState& state);

// The search panel on the browser's list page.
class FindFrameWidget : public QWidget {
public:
    FindFrameWidget(FindFrame& frame, QWidget* parent);
    // Focuses the text of the visible search panel.
    void FocusSearchText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showOptions();
    void showConditions();
    void showProgress();
    void showLayout();
    FindFrame& frame_;
    QComboBox* findWhere_;
    QComboBox* wordsRule_;
    QComboBox* partTypes_;
    QLineEdit* simple_;
    QLineEdit* mask_;
    QTreeWidget* conditions_;
    QProgressBar* progress_;
    bool showing_ = false;
};

// The editor of one search condition.
class AddFindCondDialog : public QDialog, public ModalView {
public:
    AddFindCondDialog(AddFindCondForm& form, QWidget* parent);
    ~AddFindCondDialog() override;
    int Exec() override;
    void Done(int result) override { done(result); }
    void reject() override { form_.btCancelClick(); }

private:
    void showTree();
    void show();
    AddFindCondForm& form_;
    QLabel* folder_;
    QTreeWidget* tree_;
    QWidget* panels_[3] = {};
    QLineEdit* names_[3] = {};
    QComboBox* conditions_[3] = {};
    QDoubleSpinBox* number_;
    QLineEdit* text_;
    QComboBox* list_;
    QPushButton* ok_;
    bool showing_ = false;
};

}  // namespace quillon
