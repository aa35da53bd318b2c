/*
 * Turns the extension spring's design window into its check window by hiding four design rows and
 * adding three fields backed by CheckLogic. Typed and picked values go to the logic first, and
 * Refresh then copies the logic's texts back into the edits. "OK" runs the check inside the
 * plug-in's Guard, and only a Checked result goes on to the report and drawing.
 */
#include "plugins/tensel/CheckWindow.h"

#include "plugins/common/ReportPreviewWindow.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/pressel/FormControls.h"
#include "plugins/pressel/PickerWindows.h"
#include "plugins/pressel/SpringReport.h"
#include "plugins/pressel/VerifyCalcWindow.h"
#include "plugins/tensel/DrawingWindow.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace plugins::tensel {

CheckWindow::CheckWindow(ExtensionCore& core, SpringPlugin& plugin, QWidget* parent)
    : DesignWindow(std::make_unique<CheckLogic>(core, plugin), plugin, 85, parent) {
    setObjectName(QStringLiteral("TFormVerifyCalc"));
    // The rows are hidden, not removed, so their edits still exist for the code inherited from the
    // design window.
    for (DesignField f : {DesignField::F1, DesignField::F2, DesignField::H, DesignField::L2}) {
        form_->setRowVisible(Edit(f), false);
    }
    addCheckField(CheckField::Dpr, QStringLiteral("EditDpr"), QStringLiteral("Диаметр проволоки, мм"));
    addCheckField(CheckField::Ns, QStringLiteral("EditNs"), QStringLiteral("Число рабочих витков пружины"));
    addCheckField(CheckField::DeltaNs, QStringLiteral("EditDeltaNs"),
                  QStringLiteral("Число витков, которое прибавляется или отнимается\nот числа витков существующей пружины (+/--)"));
    // Needed here because the base constructor cannot reach this class's Refresh, and the new
    // edits start empty.
    Refresh();
}

void CheckWindow::addCheckField(CheckField field, const QString& name, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    // The slot index is the field's number; Refresh and eventFilter both turn it back into a
    // CheckField.
    checkEdits_[std::size_t(field)] = edit;
    edit->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText, so Refresh does not set off
    // another check of the field.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { checkFieldChanged(field, text); });
    pressel::AddPickerButton(edit, [this, field] { openPicker(field); });
    form_->addRow(label, edit);
}

void CheckWindow::Refresh() {
    DesignWindow::Refresh();
    for (int f = 0; f < int(checkEdits_.size()); ++f) {
        QLineEdit* edit = checkEdits_[std::size_t(f)];
        // Setting even an equal text would move the cursor to the end and drop the selection while
        // the user types.
        if (edit != nullptr && edit->text() != Check().Text(CheckField(f))) {
            edit->setText(Check().Text(CheckField(f)));
        }
    }
}

void CheckWindow::checkFieldChanged(CheckField field, const QString& text) {
    QLineEdit* edit = Edit(field);
    const bool keep = !Check().FieldChanged(field, text);
    Refresh();
    if (keep && edit->isEnabled() && edit->isVisible()) {
        pressel::KeepFocus(edit);
    }
}

bool CheckWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto at = std::find(checkEdits_.begin(), checkEdits_.end(), qobject_cast<QLineEdit*>(watched));
    // An object that is no line edit casts to null, which matches no filled slot, so it goes to
    // the design window's filter.
    if (at == checkEdits_.end()) {
        return DesignWindow::eventFilter(watched, event);
    }
    QLineEdit* edit = *at;
    const auto field = CheckField(at - checkEdits_.begin());
    switch (event->type()) {
    case QEvent::KeyPress: {
        const pressel::KeyHandling handling = pressel::FilterTypedKey(
            edit, static_cast<QKeyEvent*>(event), [field](const QString&, QChar key) { return CheckLogic::FilterKey(field, key); });
        // True swallows the key; otherwise the edit goes on to handle the event.
        return handling == pressel::KeyHandling::Dropped;
    }
    default:
        return pressel::PickerFieldEvent(edit, event, [this, field] { openPicker(field); },
                                         [this, field, edit] { checkFieldChanged(field, edit->text()); });
    }
}

void CheckWindow::openPicker(CheckField field) {
    if (pressel::PickExistingSpring(Check().Existing(), field, this)) {
        Refresh();
        Edit(field)->setFocus();
    }
}

void CheckWindow::ClickOk() {
    CheckClick click = CheckClick::Ignored;
    plugin_.Guard([this, &click] {
        // If this throws, click stays Ignored and no report follows.
        click = Check().ClickOk();
        Refresh();
        if (click == CheckClick::Refused && Check().FocusField()) {
            focusRefused(Edit(*Check().FocusField()));
        }
    });
    if (click == CheckClick::Checked) {
        showCheck();
    }
}

void CheckWindow::showCheck() {
    ExtensionCore& core = Check().Core();
    // Passed as a factory, so no drawing window is built unless it is called for.
    const auto drawing = [this, &core]() -> std::unique_ptr<pressel::VisualVerifyWindow> {
        return std::make_unique<DrawingWindow>(core, plugin_, this);
    };
    // Unless this returns true the form stays open with its values.
    if (pressel::ShowCheckRoad(plugin_, core, pressel::ExtensionCheckReportTemplate, this, drawing, previewShown,
                               drawingShown)) {
        accept();
    }
}

}  // namespace plugins::tensel
