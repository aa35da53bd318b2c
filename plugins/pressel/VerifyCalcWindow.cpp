/*
 * Puts the check form's window together from the shared form's widgets and its own coil, wire and
 * free length fields, and filters the keys typed into them. A filtered key reaches the logic
 * through checkFieldChanged, and makeDrawing passes the same core on to the drawing, so the form
 * must have been checked first.
 */
#include "plugins/pressel/VerifyCalcWindow.h"

#include "plugins/pressel/VisualVerifyWindow.h"
#include "plugins/spring/FormControls.h"
#include "plugins/spring/PickerWindows.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace plugins::pressel {

VerifyCalcWindow::VerifyCalcWindow(CompressionCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : SpringCheckForm(std::make_unique<VerifyCalcLogic>(core, plugin), plugin, 40, parent) {
    klassUp_->show();
    klassDown_->show();
    addExistingSpringFields();
    QLineEdit* l0 = addCheckField(VerifyField::L0, QStringLiteral("EditL0"),
                                  QStringLiteral("Длина пружины в свободном состоянии, мм"), false);
    // Free length is derived by the logic, so it can be read here but not typed.
    l0->setEnabled(false);
    Refresh();
}

bool VerifyCalcWindow::checkKey(VerifyField field, QLineEdit* edit, QKeyEvent* key) {
    std::optional<QString> written;
    const spring::KeyHandling handling = spring::FilterTypedKey(edit, key, [field, &written](const QString& text, QChar c) {
        if (field != VerifyField::DeltaNs) {
            return spring::FilterNumberKey(text, c, 6);
        }
        const VerifyCalcLogic::DeltaKey result = VerifyCalcLogic::FilterDeltaKey(text, c);
        written = result.text;
        return result.drop ? std::nullopt : std::optional<QChar>(c);
    });
    // The filter may rewrite the whole text ("2" and "-" give "-2"), which a single returned
    // character cannot express. setText emits no textEdited, hence the explicit report.
    if (written) {
        edit->setText(*written);
        checkFieldChanged(field, edit->text());
    } else if (handling == spring::KeyHandling::Replaced) {
        checkFieldChanged(field, edit->text());
    }
    return handling == spring::KeyHandling::Dropped || handling == spring::KeyHandling::Replaced;
}

std::unique_ptr<spring::SpringDrawingWindow> VerifyCalcWindow::makeDrawing() {
    return std::make_unique<VisualVerifyWindow>(Verify().Core(), plugin_, this);
}

}  // namespace plugins::pressel
