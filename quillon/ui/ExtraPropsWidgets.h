/*
 * Two modal dialogs that pass the user's actions to a form object and redraw from it. Each holds
 * its form by reference, so the form must outlive the dialog.
 */
#pragma once
// The widget of the export-attributes dialog over its logic (ExtraProps.h).

#include "quillon/ui/ExtraProps.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillon {

class ExtraPropsDialog : public QDialog, public ModalView {
public:
    ExtraPropsDialog(ExtraPropsForm& form, QWidget* parent);
    ~ExtraPropsDialog() override;
    int Exec() override { return exec(); }
    void Done(int result) override { done(result); }
    // Escape and the window's close button arrive here as well, so they take the same path as
    // Cancel.
    void reject() override { form_.btCancelClick(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show();
    ExtraPropsForm& form_;
    QListWidget* list_;
    QCheckBox* all_;
    QPushButton* edit_;
    QPushButton* delete_;
    // Set while show() fills the controls, so their signals aren't taken for the user's.
    bool showing_ = false;
};

class ExtraPropDialog : public QDialog, public ModalView {
public:
    ExtraPropDialog(ExtraPropForm& form, QWidget* parent);
    ~ExtraPropDialog() override;
    int Exec() override { return exec(); }
    void Done(int result) override { done(result); }
    void reject() override { form_.btCancelClick(); }

private:
    void show();
    ExtraPropForm& form_;
    QLineEdit* name_;
    QComboBox* codes_;
    QPushButton* ok_;
    bool showing_ = false;
};

}  // namespace quillon
