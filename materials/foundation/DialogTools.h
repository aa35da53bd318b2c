#pragma once

#include "materials/foundation/MessageService.h"

#include <QString>

#include <functional>

namespace materials {

// The message boxes of the program. All are modal and return when the user closes the box. An empty Caption
// means the program-wide caption, which start-up sets to the translated program name.
void SetDialogCaption(const QString& caption);
QString GetDialogCaption();
// The program's title (its main window's, and what an automation client reads as its "Application.Title"), which
// start-up sets; without one, the application's name.
void SetApplicationTitle(const QString& title);
QString GetApplicationTitle();

// Asked before every box below that only tells (its one button OK): a box it refuses is not shown (the call answers
// OK). The catalog program refuses them once its catalog's connection is lost (GetCoreObject).
void SetDialogBoxGate(std::function<bool()> gate);

void ShowMessageBox(const QString& text, const QString& caption, int flags);
void ShowErrorMessage(const QString& text, const QString& caption = {});
void ShowInfoMessage(const QString& text, const QString& caption = {});
void ShowWarningMessage(const QString& text, const QString& caption = {}, int buttons = mbOK);
// True exactly when the user answered Yes.
bool AskYesNo(const QString& text, const QString& caption = {});
bool AskWarning(const QString& text, const QString& caption = {}, int buttons = mbYesNo);
// The pressed button (idOK, idCancel, ...).
int ShowWarningQuery(const QString& text, const QString& caption = {}, int buttons = mbOKCancel);
// "Удалить?" for no name; otherwise "Удалить объект", an empty line and the name quoted, with "?".
bool ConfirmDelete(const QString& objectName, const QString& caption = {});

}  // namespace materials
