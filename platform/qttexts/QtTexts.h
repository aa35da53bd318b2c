#pragma once
// The texts of Qt's own dialogs and menus (the standard buttons, the print and file dialogs, the edit pop-up menu)
// in Russian, as the rest of the suite speaks, from the Russian translation that ships with Qt.

namespace qttexts {

// Installs the translation on the running application once per process: a host that loads several deliverables
// gets it once. False (Qt's English texts kept) when there is no application or the translation is not installed.
bool InstallQtRussianTexts();

}  // namespace qttexts
