/*
 * Replaces the captions of a wizard, its steps and its additional button with what the localizer
 * returns for them. LocalizeWizard works down to LocalizeStep, which can also be called alone for
 * a single step. Both look the object up in one process-wide set of addresses first and enter it
 * last, so a second call returns at once. The set owns nothing it points to.
 */
#include "materials/forms/WizardLocalization.h"

#include "materials/foundation/Localizer.h"

#include <set>

namespace materials {

namespace {

constexpr const char* kWizardsSection = "Wizards";

// The wizards and steps already translated. A wizard takes itself and its steps out when it goes.
std::set<const void*>& Translated() {
    static std::set<const void*> translated;
    return translated;
}

QString WizardText(const QString& text, const QString& item, const QString& owner) {
    return GetLocalizer()->TranslateString(text, QString::fromLatin1(kWizardsSection), item, QString(), owner);
}

const TlxWizardMode kModes[] = {wmInsert, wmUpdate, wmInform};

}  // namespace

bool IsLocalized(const TlxCustomWizard& wizard) { return Translated().count(&wizard) > 0; }
bool IsLocalized(const TlxWizardStep& step) { return Translated().count(&step) > 0; }

// Without this, a new wizard or step placed at a freed address would count as translated and keep
// its raw captions. Erasing an address that was never entered does nothing.
void ForgetLocalized(const void* object) { Translated().erase(object); }

void LocalizeWizard(TlxCustomWizard& wizard) {
    if (IsLocalized(wizard)) return;
    wizard.BeginUpdate();
    const QString owner = wizard.WizardClass;
    for (TlxWizardMode mode : kModes)
        wizard.SetModeCaption(mode, WizardText(wizard.GetModeCaption(mode),
                                               QStringLiteral("%1.caption").arg(WizardModeName(mode)), owner));
    for (int i = 0; i < wizard.Steps.Count(); ++i) LocalizeStep(*wizard.Steps.Item(i), owner, 0);
    wizard.Additional.SetCaption(WizardText(wizard.Additional.Caption(), QStringLiteral("additional"), owner));
    wizard.EndUpdate();
    Translated().insert(&wizard);
}

void LocalizeStep(TlxWizardStep& step, const QString& ownerName, int flags) {
    if (IsLocalized(step)) return;
    TlxCustomWizard& wizard = step.Owner().Wizard();
    // Nested inside LocalizeWizard's own pair when called from there, the outermost one when the
    // step is translated alone.
    wizard.BeginUpdate();
    for (TlxWizardMode mode : kModes) {
        const QString item = (flags & 1) ? WizardModeName(mode)
                                         : QStringLiteral("%1.%2").arg(WizardModeName(mode)).arg(step.Index());
        step.SetModeCaption(mode, WizardText(step.GetModeCaption(mode), item, ownerName));
    }
    wizard.EndUpdate();
    Translated().insert(&step);
}

}  // namespace materials
