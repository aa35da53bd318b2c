#pragma once
// The texts of Qt's own dialogs and menus (the standard buttons, the print and file dialogs, the edit pop-up menu)
// in Russian, as the rest of the suite speaks, from the Russian translation that ships with Qt (qtbase_ru).
//
// One mechanism for programs and for libraries a host loads: each calls InstallQtRussianTexts once it has an
// application (a program at its start, a library before it first shows a window). The translation is installed
// only where the application has none for Russian yet; programs and libraries of the suite that run in one
// application share the one they installed, and it goes when the last of them goes (a library when it is unloaded,
// a program when it ends). A host's own Russian translation is left alone and used.

namespace qttexts {

// True when the application then shows Qt's texts in Russian (its own translation or the one installed here);
// false (Qt's English texts kept) when there is no application or Qt's Russian translation is not installed on the
// system.
bool InstallQtRussianTexts();

}  // namespace qttexts
