#pragma once
// The message boxes of the program as Qt dialogs: the foundation's box routines (DialogTools.h) show them once
// InstallMessageDialogs has run. The buttons speak the program's language and the box belongs to the window the
// user works in, so that it stays above it and blocks it.

#include "materials/foundation/widgets/QtMessageService.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace materials {

// The box for Text under Caption with the flags' icon and buttons (Yes is the default of Yes/No, OK otherwise).
std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, const QString& caption, int flags, QWidget* owner);
// The window a box belongs to (the one that asks for it): the window of the innermost TMessageBoxOwnerScope unless
// a modal window it does not own is open, else the innermost modal window open, else the active window if it is
// shown, else the window last active that is still shown (TrackActivatedWindows), else the form manager's client
// window when it is shown.
QWidget* MessageBoxOwner();
// Starts noting which window the user works in, and keeps the keys with the window the window system focuses once a
// modal window has closed (suite::typing::KeepFocusAfterModalWindows) (once; every managed form calls it).
void TrackActivatedWindows();

// While it lives, boxes belong to `window` (the window whose command runs), whichever window the system holds
// active: a box owned by another window may open under a stay-on-top window or raise a blocked window over the
// one the user works in. A hidden or deleted window gives the choice back to the rules above.
class TMessageBoxOwnerScope {
public:
    explicit TMessageBoxOwnerScope(QWidget* window);
    ~TMessageBoxOwnerScope();
    TMessageBoxOwnerScope(const TMessageBoxOwnerScope&) = delete;
    TMessageBoxOwnerScope& operator=(const TMessageBoxOwnerScope&) = delete;

private:
    QPointer<QWidget> previous_;
};

class TDialogMessageService : public TQtMessageService {
public:
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override;
};

// Makes the dialogs the program's message service (start-up does this once).
void InstallMessageDialogs();

}  // namespace materials
