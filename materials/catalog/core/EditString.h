#pragma once
// The dialog that asks for a short text (a prefix or a suffix of typo-size values), offering the texts entered
// before in the same run. Two histories live for the run of the program: 0 the prefixes, 1 the suffixes; each
// starts with "0", ",0", ",00" and offers its last entry first.
//
//   QString text;
//   if (EditPrefixSuffix(Tr("Префикс для \"Диаметр\""), 0, text, 50)) ...   // text holds the result either way

#include "materials/forms/ManagedForm.h"

#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace materials {

// The history of prefixes (0) or suffixes (1).
QStringList& PrefixSuffixHistory(int index);
// Both histories back at their first entries (a new run).
void ResetPrefixSuffixHistories();

class TfrmEditString : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmEditString(QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return edtName_; }
    QComboBox* ComboBox() const { return comboBox_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    // Fills the list from the history and, when it has entries, shows its last one in the edit.
    void SetHistory(const QStringList& history);

protected:
    void DoShow() override;

private:
    QLineEdit* edtName_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

// Asks for the text with the history of `history` (0 or 1). True when "O&K" closed the dialog. `text` gets the
// trimmed text in every case; a text not empty and not in the history yet is appended to it, even when cancelled.
bool EditPrefixSuffix(const QString& caption, int history, QString& text, int maxLength);

}  // namespace materials
