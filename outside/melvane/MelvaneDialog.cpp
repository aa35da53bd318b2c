/*
 * Shows the editable material fields as line edits over a `MelvaneDialogLogic` that holds their
 * texts. Each edit is written through to the logic at once, so OK can ask it for a problem without
 * collecting the fields first, and the entry point takes the answer from it after the dialogue
 * closes.
 */
#include "outside/melvane/MelvaneDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace outside::melvane {

MelvaneDialog::MelvaneDialog(const MaterialChoice& request, QWidget* parent) : QDialog(parent), logic_(request) {
    setObjectName(QStringLiteral("MelvaneDialog"));
    setWindowTitle(QStringLiteral("Выбор материала"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // In the order of `MelvaneDialogLogic::Field`, which indexes this array.
    const char* labels[] = {"Материал", "Плотность, кг/м3", "Модуль сдвига G, МПа", "Допускаемое напряжение, МПа"};
    for (int f = 0; f < MelvaneDialogLogic::FieldCount; ++f) {
        const auto field = MelvaneDialogLogic::Field(f);
        edits_[f] = new QLineEdit(logic_.Text(field), this);
        connect(edits_[f], &QLineEdit::textChanged, this, [this, field](const QString& t) { logic_.SetText(field, t); });
        form->addRow(QString::fromUtf8(labels[f]), edits_[f]);
    }
    layout->addLayout(form);
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &MelvaneDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MelvaneDialog::reject);
    layout->addWidget(buttons);
}

// Overrides a virtual slot, so a call through a plain `QDialog` is checked too.
void MelvaneDialog::accept() {
    const QString problem = logic_.Problem();
    problem_->setText(problem);
    if (problem.isEmpty()) {
        QDialog::accept();
    }
}

}  // namespace outside::melvane
