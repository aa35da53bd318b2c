/*
 * Shows the computed pulley diameters beside two number edits for changed ones. The constructor
 * fills the labels and edits, and accept puts the typed pair to the caller's check before the
 * dialog may close. The numbers are kept in the edits alone, so D1 and D2 read them from there,
 * also after closing.
 */
#include "plugins/drivax/EditDiamWindow.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/drivax/NumEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace plugins::drivax {

EditDiamWindow::EditDiamWindow(const DiameterEdit& values, int decimals, DiameterProblem problem, QString messageCaption,
                               QWidget* parent)
    : QDialog(parent), problem_(std::move(problem)), messageCaption_(std::move(messageCaption)), viewD1_(new QLabel(ShownNumbers(values.ViewD1), this)),
      viewD2_(new QLabel(ShownNumbers(values.ViewD2), this)),
      edtD1_(new TNumEdit(this)), edtD2_(new TNumEdit(this)) {
    setObjectName(QStringLiteral("FormEditDiam"));
    setWindowTitle(QStringLiteral("Редактирование диаметров шкивов"));
    // Decimals and range come before the SetValue calls further down, because SetValue clamps to
    // the range and formats with the decimals in force. Typed text is not clamped, so D1 and D2
    // return the number as typed.
    for (TNumEdit* e : {edtD1_, edtD2_}) {
        e->SetDecimals(decimals);
        e->SetRange(values.MinValue, values.MaxValue);
        e->setFixedWidth(90);
        e->SetRefuseMinus(true);
    }
    edtD1_->setObjectName(QStringLiteral("edtD1"));
    edtD2_->setObjectName(QStringLiteral("edtD2"));
    edtD1_->SetValue(values.D1);
    edtD2_->SetValue(values.D2);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Расчетный диаметр вершин ведущего шкива, мм"), viewD1_);
    form->addRow(QStringLiteral("Измененный диаметр вершин ведущего шкива, мм"), edtD1_);
    form->addRow(QStringLiteral("Расчетный диаметр вершин ведомого шкива, мм"), viewD2_);
    form->addRow(QStringLiteral("Измененный диаметр вершин ведомого шкива, мм"), edtD2_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection still reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void EditDiamWindow::accept() {
    // Without a check the pair is taken as it is. When the check returns a text, QDialog::accept
    // is not called and the dialog stays open with the typed values.
    if (problem_) {
        if (const auto text = problem_(D1(), D2())) {
            CurrentPrompter().ShowMessage(this, messageCaption_, *text, MessageIcon::Exclamation);
            return;
        }
    }
    QDialog::accept();
}

double EditDiamWindow::D1() const {
    return edtD1_->Value();
}

double EditDiamWindow::D2() const {
    return edtD2_->Value();
}

}  // namespace plugins::drivax
