/*
 * Runs a small modal dialog for one short text. The edit field holds the result, and the list
 * below it only copies a chosen earlier text into that field. The earlier texts sit in two lists
 * shared by every call in the process, so a text entered once is offered by the next dialog opened
 * on the same list.
 */
#include "materials/catalog/core/EditString.h"

#include "materials/foundation/Localizer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace materials {

namespace {

QStringList firstEntries() { return {QStringLiteral("0"), QStringLiteral(",0"), QStringLiteral(",00")}; }

// The lists are built on the first call and keep their place in memory afterwards. A reset assigns
// into them, so a reference handed out earlier stays valid.
QStringList* histories() {
    static QStringList lists[2] = {firstEntries(), firstEntries()};
    return lists;
}

}  // namespace

// Only 1 selects the suffixes; every other index, out of range included, falls to the prefixes.
QStringList& PrefixSuffixHistory(int index) { return histories()[index == 1 ? 1 : 0]; }

void ResetPrefixSuffixHistories() {
    histories()[0] = firstEntries();
    histories()[1] = firstEntries();
}

TfrmEditString::TfrmEditString(QWidget* parent)
    : TManagedForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmEditString"));
    setWindowTitle(Tr(QStringLiteral("Изменение"), QStringLiteral("TfrmEditString")));
    setMinimumSize(350, 120);
    SetHelpContextOf(this, 706);
    auto* layout = new QVBoxLayout(this);
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    layout->addWidget(edtName_);
    comboBox_ = new QComboBox(this);
    comboBox_->setObjectName(QStringLiteral("ComboBox"));
    comboBox_->setMaxVisibleItems(12);
    comboBox_->setEditable(false);
    layout->addWidget(comboBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(Tr(QStringLiteral("O&K"), QStringLiteral("TfrmEditString")), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(Tr(QStringLiteral("О&тмена"), QStringLiteral("TfrmEditString")), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(Tr(QStringLiteral("С&правка"), QStringLiteral("TfrmEditString")), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(706); });
    // activated comes only from a choice by the user, so filling the list or setting its index in
    // code does not overwrite the edit through this connection.
    connect(comboBox_, &QComboBox::activated, this, [this](int index) { edtName_->setText(comboBox_->itemText(index)); });
}

void TfrmEditString::SetHistory(const QStringList& history) {
    const QSignalBlocker block(comboBox_);
    comboBox_->clear();
    comboBox_->addItems(history);
    if (history.isEmpty()) return;
    comboBox_->setCurrentIndex(int(history.size()) - 1);
    edtName_->setText(history.last());
}

void TfrmEditString::DoShow() {
    TManagedForm::DoShow();
    edtName_->setFocus();
    edtName_->selectAll();
}

bool EditPrefixSuffix(const QString& caption, int history, QString& text, int maxLength) {
    TfrmEditString dialog;
    dialog.setWindowTitle(caption);
    // A limit of zero or less means no limit of the caller's own: 32767 is the default of
    // QLineEdit.
    dialog.NameEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
    dialog.NameEdit()->setText(text);
    QStringList& entries = PrefixSuffixHistory(history);
    // This comes after the caller's text is set and replaces it with the last entry, so the
    // caller's text shows only when the history is empty.
    dialog.SetHistory(entries);
    const bool result = ExecModal(dialog) == QDialog::Accepted;
    text = dialog.NameEdit()->text().trimmed();
    // Entering " ,5 " appends ",5", which the next dialog offers first. Entering "0" again changes
    // nothing: it is not moved to the end, and ",00" stays the offered one.
    if (!text.isEmpty() && !entries.contains(text)) entries.append(text);
    return result;
}

}  // namespace materials
