#pragma once

// Message boxes of the plug-ins. Everything the plug-ins show or ask goes through the current
// `Prompter`, so that a test can put a recorder in the place of the boxes. The boxes themselves are the windows'
// (plugins/common/widgets/MessageBoxWindows.h); here an owner window is only passed on.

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

// What a message says of a file that could not be opened or written, with the system's reason in brackets.
QString FileNotOpenedText(const QString& path, const QString& reason);
QString FileNotWrittenText(const QString& path, const QString& reason);

// The prompter in place: the one put there, else the message boxes a call that opens windows installs
// (InstallPluginWindows of plugins/common/widgets), else one that writes each text to the error output and answers
// every question No, as nobody can answer.
Prompter& CurrentPrompter();
// Puts `prompter` in place (not owned); null brings the message boxes back.
void SetPrompter(Prompter* prompter);
// The message boxes, which the windows' library installs (not owned).
void SetMessageBoxes(Prompter* boxes);

}  // namespace plugins
