#pragma once
// The texts of Qt's own dialogs and menus (the edit pop-up menu, the standard dialogs' buttons) in Russian, as the
// rest of the program speaks, from the Russian translation that ships with Qt.

class QCoreApplication;

namespace materials {

// Installs the translation on the application; false (and Qt's English texts kept) when it is not installed.
bool InstallPlatformTexts(QCoreApplication& application);

}  // namespace materials
