#pragma once
// Plugs the property-definition windows into the catalog: the wizard of a definition as its window by class (what
// "Изменить..." and "Подробнее..." open), the description frame as the description page of every object wizard, the
// object report behind every wizard's "Показать отчет", the manager behind the main window's "Свойства...", and the
// field editor and the program clipboard behind the designation-pattern editor. Idempotent;
// UninstallPropDefWindows takes them away.

namespace materials {

void InstallPropDefWindows();
void UninstallPropDefWindows();

}  // namespace materials
