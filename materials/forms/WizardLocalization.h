#pragma once
// Translation of a wizard's captions, of its steps' captions and of its additional button through the localizer,
// in the section "Wizards". Each wizard and each step is translated at most once in its lifetime; afterwards no
// step caption is empty (an empty one stands for "Добавление", "Изменение" or "Информация").

#include "materials/forms/Wizard.h"

namespace materials {

// The wizard's three captions under "<mode>.caption", its steps under "<mode>.<index>" and the additional
// caption under "additional", all with the wizard's WizardClass as owner.
void LocalizeWizard(TlxCustomWizard& wizard);
// Flags bit 1 names the items by the mode alone ("<mode>"): the shared pages of the catalog wizards.
void LocalizeStep(TlxWizardStep& step, const QString& ownerName, int flags);
bool IsLocalized(const TlxCustomWizard& wizard);
bool IsLocalized(const TlxWizardStep& step);

}  // namespace materials
