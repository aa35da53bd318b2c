#include "plugins/pressel/VerifyCalcWindow.h"

#include "plugins/common/ReportPreviewWindow.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/pressel/FormControls.h"
#include "plugins/pressel/PickerWindows.h"
#include "plugins/pressel/SpringReport.h"
#include "plugins/pressel/VisualVerifyWindow.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace plugins::pressel {

VerifyCalcWindow::VerifyCalcWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent)
    : ProjectCalcWindow(std::make_unique<VerifyCalcLogic>(core, plugin), plugin, 40, parent) {
    setObjectName(QStringLiteral("TFormVerifyCalc"));
    klassUp_->show();
    klassDown_->show();
    for (ProjectField f : {ProjectField::F1, ProjectField::F2, ProjectField::H, ProjectField::L2}) {
        form_->setRowVisible(Edit(f), false);
    }
    addVerifyField(VerifyField::Dpr, QStringLiteral("EditDpr"), QStringLiteral("Диаметр проволоки, мм"), true);
    addVerifyField(VerifyField::Ns, QStringLiteral("EditNs"), QStringLiteral("Число рабочих витков пружины"), true);
    addVerifyField(VerifyField::DeltaNs, QStringLiteral("EditDeltaNs"),
                   QStringLiteral("Число витков, которое прибавляется или отнимается\nот числа витков существующей пружины (+/--)"),
                   true);
    QLineEdit* l0 = addVerifyField(VerifyField::L0, QStringLiteral("EditL0"),
                                   QStringLiteral("Длина пружины в свободном состоянии, мм"), false);
    l0->setEnabled(false);
    Refresh();
}

QLineEdit* VerifyCalcWindow::addVerifyField(VerifyField field, const QString& name, const QString& label, bool picker) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    verifyEdits_[std::size_t(field)] = edit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { verifyFieldChanged(field, text); });
    if (picker) {
        AddPickerButton(edit, [this, field] { openPicker(field); });
    }
    form_->addRow(label, edit);
    return edit;
}

void VerifyCalcWindow::Refresh() {
    ProjectCalcWindow::Refresh();
    for (int f = 0; f < int(verifyEdits_.size()); ++f) {
        QLineEdit* edit = verifyEdits_[std::size_t(f)];
        if (edit != nullptr && edit->text() != Verify().Text(VerifyField(f))) {
            edit->setText(Verify().Text(VerifyField(f)));
        }
    }
}

void VerifyCalcWindow::verifyFieldChanged(VerifyField field, const QString& text) {
    QLineEdit* edit = Edit(field);
    const bool keep = !Verify().FieldChanged(field, text);
    Refresh();
    if (keep && edit->isEnabled() && edit->isVisible()) {
        // An invalid value, or one off the catalogue or the coil scale, keeps the focus without a message.
        KeepFocus(edit);
    }
}

bool VerifyCalcWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto at = std::find(verifyEdits_.begin(), verifyEdits_.end(), qobject_cast<QLineEdit*>(watched));
    if (at == verifyEdits_.end()) {
        return ProjectCalcWindow::eventFilter(watched, event);
    }
    QLineEdit* edit = *at;
    const auto field = VerifyField(at - verifyEdits_.begin());
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The increment's "-" goes in front of the text: the filter writes the text itself.
        std::optional<QString> written;
        const KeyHandling handling = FilterTypedKey(edit, static_cast<QKeyEvent*>(event), [field, &written](const QString& text, QChar key) {
            if (field != VerifyField::DeltaNs) {
                return FilterNumberKey(text, key, 6);
            }
            const VerifyCalcLogic::DeltaKey result = VerifyCalcLogic::FilterDeltaKey(text, key);
            written = result.text;
            return result.drop ? std::nullopt : std::optional<QChar>(key);
        });
        if (written) {
            edit->setText(*written);
            verifyFieldChanged(field, edit->text());
        } else if (handling == KeyHandling::Replaced) {
            verifyFieldChanged(field, edit->text());
        }
        return handling == KeyHandling::Dropped || handling == KeyHandling::Replaced;
    }
    default:
        return field != VerifyField::L0
               && PickerFieldEvent(edit, event, [this, field] { openPicker(field); },
                                   [this, field, edit] { verifyFieldChanged(field, edit->text()); });
    }
}

void VerifyCalcWindow::openPicker(VerifyField field) {
    if (field != VerifyField::L0 && PickExistingSpring(Verify().Existing(), ExistingField(field), this)) {
        Refresh();
        Edit(field)->setFocus();
    }
}

void VerifyCalcWindow::ClickOk() {
    CheckClick click = CheckClick::Ignored;
    plugin_.Guard([this, &click] {
        click = Verify().ClickOk();
        Refresh();
        if (click == CheckClick::Refused && Verify().FocusField()) {
            QLineEdit* edit = Edit(*Verify().FocusField());
            edit->deselect();
            edit->setFocus();
        }
    });
    if (click == CheckClick::Checked) {
        showCheck();
    }
}

bool ShowCheckRoad(SpringPlugin& plugin, SpringCore& core, const QString& templateName, QWidget* form,
                   const std::function<std::unique_ptr<VisualVerifyWindow>()>& makeDrawing,
                   const std::function<void(ReportPreviewWindow&)>& previewShown,
                   const std::function<void(VisualVerifyWindow&)>& drawingShown) {
    {
        ReportPreviewWindow preview(SpringPreviewOptions(plugin, core, templateName, SpringReportData::Given, form), form);
        if (previewShown) {
            previewShown(preview);
        }
        preview.exec();
    }
    const std::unique_ptr<VisualVerifyWindow> drawing = makeDrawing();
    if (drawingShown) {
        drawingShown(*drawing);
    }
    if (drawing->exec() == QDialog::Accepted) {
        return true;
    }
    plugin.resultCancelFlag = true;
    return false;
}

void VerifyCalcWindow::showCheck() {
    SpringCore& core = Verify().Core();
    const auto drawing = [this, &core] { return std::make_unique<VisualVerifyWindow>(core, plugin_, this); };
    if (ShowCheckRoad(plugin_, core, CheckReportTemplate, this, drawing, previewShown, drawingShown)) {
        accept();
    }
}

}  // namespace plugins::pressel
