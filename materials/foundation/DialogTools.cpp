/*
 * Shows the program's message boxes and turns their answers into results. Every box goes through
 * ShowDialogBox, which settles the caption, asks the gate and hands over to the message service.
 * The default caption, title and gate are process-wide values held in function-local statics, so
 * each is constructed on first use.
 */
#include "materials/foundation/DialogTools.h"

#include "materials/foundation/Localizer.h"

#include <QCoreApplication>

namespace materials {

namespace {

constexpr TResourceString rsDialogToolsDelete{"Удалить?"};
constexpr TResourceString rsDialogToolsDeleteObject{"Удалить объект"};

const TResourceStringRegistration dialogToolsTexts{"DialogTools", {&rsDialogToolsDelete, &rsDialogToolsDeleteObject}};

QString& DialogCaption() {
    static QString caption;
    return caption;
}

QString& ApplicationTitle() {
    static QString title;
    return title;
}

std::function<bool()>& DialogBoxGate() {
    static std::function<bool()> gate;
    return gate;
}

int ShowDialogBox(const QString& text, const QString& caption, int flags) {
    // A gate returning false suppresses a box that has only an OK button, and the caller gets idOK
    // as if it had been pressed. Boxes with other buttons skip the gate, since their answer
    // matters. The gate is tested first because calling an empty std::function throws.
    if ((flags & mbButtonsMask) == mbOK && DialogBoxGate() && !DialogBoxGate()()) return idOK;
    return GetMessageService().ShowMessageBox(text, caption.isEmpty() ? DialogCaption() : caption, flags);
}

}  // namespace

void SetDialogCaption(const QString& caption) { DialogCaption() = caption; }

// An empty function removes the gate.
void SetDialogBoxGate(std::function<bool()> gate) { DialogBoxGate() = std::move(gate); }

QString GetDialogCaption() { return DialogCaption(); }

void SetApplicationTitle(const QString& title) { ApplicationTitle() = title; }

QString GetApplicationTitle() {
    return ApplicationTitle().isEmpty() ? QCoreApplication::applicationName() : ApplicationTitle();
}

void ShowMessageBox(const QString& text, const QString& caption, int flags) { ShowDialogBox(text, caption, flags); }

void ShowErrorMessage(const QString& text, const QString& caption) { ShowDialogBox(text, caption, mbIconError); }

void ShowInfoMessage(const QString& text, const QString& caption) { ShowDialogBox(text, caption, mbIconInformation); }

void ShowWarningMessage(const QString& text, const QString& caption, int buttons) {
    ShowDialogBox(text, caption, mbIconWarning | buttons);
}

bool AskYesNo(const QString& text, const QString& caption) {
    return ShowDialogBox(text, caption, mbIconQuestion | mbYesNo) == idYes;
}

// Only idYes counts as consent, so the buttons passed must include Yes; for other sets
// ShowWarningQuery returns the raw answer.
bool AskWarning(const QString& text, const QString& caption, int buttons) {
    return ShowDialogBox(text, caption, mbIconWarning | buttons) == idYes;
}

int ShowWarningQuery(const QString& text, const QString& caption, int buttons) {
    return ShowDialogBox(text, caption, mbIconWarning | buttons);
}

// A name is put in quotes after a blank line, with the question mark after it; an empty name
// leaves the short question alone.
bool ConfirmDelete(const QString& objectName, const QString& caption) {
    const QString text = objectName.isEmpty()
                             ? Tr(rsDialogToolsDelete)
                             : Tr(rsDialogToolsDeleteObject) + QStringLiteral("\n\n\"") + objectName + QStringLiteral("\"?");
    return AskYesNo(text, caption);
}

}  // namespace materials
