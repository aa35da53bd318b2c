#pragma once

// Message boxes of the plug-ins. Everything the plug-ins show or ask goes through the current
// `Prompter`, so that a test can put a recorder in the place of the boxes.

#include <QString>

class QWidget;

namespace plugins {

enum class MessageIcon { Information, Exclamation, Error, Question };
// The button that Enter presses in a question: No unless the question finishes what the user asked for.
enum class DefaultAnswer { No, Yes };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) = 0;
    // True for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
                          DefaultAnswer defaultAnswer = DefaultAnswer::No) = 0;
};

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

// What a message says of a file that could not be opened or written, with the system's reason in brackets.
QString FileNotOpenedText(const QString& path, const QString& reason);
QString FileNotWrittenText(const QString& path, const QString& reason);

Prompter& CurrentPrompter();
// Puts `prompter` in place (not owned); null brings the message boxes back.
void SetPrompter(Prompter* prompter);

}  // namespace plugins
