#pragma once
// Menus and dialogs of a resource module (the bundle of Resources.h) as Qt builds them: a menu becomes a QMenu
// whose actions carry their command ids, and a dialog made in code takes its texts from its template. Both are
// offered to the language dictionary.
//
//   std::unique_ptr<QMenu> menu = VGLoadMenu(VantrelResModule(), 100);
//   for (QAction* a : menu->actions()) if (a->menu()) menuBar()->addMenu(a->menu());
//   VGReLoadDlg(&dialog, VantrelResModule(), ResId(200), true, nullptr);   // controls by their "controlId"
#include <memory>
#include <string>

#include "ornil2/base/Resources.h"

class QMenu;
class QWidget;

namespace ornil2 {

// The widget property that carries a dialog control's id.
inline constexpr const char* kControlIdProperty = "controlId";

// Menu `name` (a number up to 0xFFFF is an id) of the module: popups as submenus, commands as actions whose data
// is the command id and whose shortcut is the text after a tab, empty items as separators; then the dictionary's
// menu conversion. Null when the module has no such menu. The caller owns the menu.
std::unique_ptr<QMenu> VGLoadMenu(ModuleHandle module, const char16_t* name);
std::unique_ptr<QMenu> VGLoadMenu(ModuleHandle module, int id);
// Replaces the items of `menu` with those of menu `id` of the module, converted; the menu (left empty when the
// module has no such menu).
QMenu& VGLoadAndConvertLangMenu(ModuleHandle module, QMenu& menu, unsigned id);
// Sets the texts of a dialog from its template `templateName`: the title into `title` when one is given, else as
// the dialog's window title; each control's text, by its "controlId" when byId is set, else to the dialog's
// child widgets in the order they were made, at most as many as the template has controls. The dialog's texts
// are then offered to the dictionary. Nothing without the template.
void VGReLoadDlg(QWidget* dialog, ModuleHandle module, const char16_t* templateName, bool byId, std::u16string* title);
// The template's title, at most size - 1 characters and terminated; the length (0 without the template).
int VGGetDlgTitle(QWidget* dialog, ModuleHandle module, const char16_t* templateName, char16_t* buffer, int size);
// A numeric resource id as the loaders take names.
inline const char16_t* ResId(unsigned id) { return reinterpret_cast<const char16_t*>(std::uintptr_t(id)); }

} // namespace ornil2
