#pragma once

// The plug-ins' message boxes: the window a box belongs to, and the boxes themselves.

#include "plugins/common/MessageBoxes.h"

class QWidget;

namespace plugins {

// The window a box belongs to: the owner named; none named, the innermost modal window of the plug-in
// that is up, else the active window. A box belongs to the window that asked for it, so that the window
// manager keeps it above that window and that window above the host's: a box of no window would be kept
// above the whole program and raise the host's window over the plug-in's form.
QWidget* BoxOwner(QWidget* owner);

// Modal message boxes (owned by BoxOwner(owner)); without a widget application the text goes to the error
// output and every question is answered No.
class QtPrompter : public Prompter {
public:
    void ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) override;
    bool AskYesNo(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
                  DefaultAnswer defaultAnswer = DefaultAnswer::No) override;
};

}  // namespace plugins
