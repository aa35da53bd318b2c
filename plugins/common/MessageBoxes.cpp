/*
 * Decides who receives the plug-ins' messages and questions, and words the two file errors. Two
 * process-wide slots hold pointers that are not owned, and CurrentPrompter reads them afresh on
 * each call, so a change takes effect with the next request. An installed object must therefore
 * outlive its stay in the slot.
 */
#include "plugins/common/MessageBoxes.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"

#include <cstdio>

namespace plugins {

namespace {

Prompter*& installedPrompter() {
    // A function-local static is ready at first use, whatever the order in which other statics are
    // initialised.
    static Prompter* prompter = nullptr;
    return prompter;
}

void printMessage(const QString& caption, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

// Nobody can answer: the text goes to the error output and every question is answered No.
class UnansweredPrompter : public Prompter {
public:
    void ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon) override {
        printMessage(caption, text);
    }
    bool AskYesNo(QWidget*, const QString& caption, const QString& text, MessageIcon, DefaultAnswer) override {
        printMessage(caption, text);
        return false;
    }
};

Prompter*& installedBoxes() {
    static Prompter* boxes = nullptr;
    return boxes;
}

}  // namespace

QString FileNotOpenedText(const QString& path, const QString& reason) {
    // The pattern is translated before the path goes in, so the text looked up stays the same for
    // every file.
    return WithLibraryText(FormatPercentS(TranslateText(QStringLiteral("Не удалось открыть файл %s")), {path}), reason);
}

QString FileNotWrittenText(const QString& path, const QString& reason) {
    return WithLibraryText(FormatPercentS(TranslateText(QStringLiteral("Не удалось записать файл %s")), {path}), reason);
}

Prompter& CurrentPrompter() {
    static UnansweredPrompter unanswered;
    if (Prompter* p = installedPrompter()) {
        return *p;
    }
    return installedBoxes() ? *installedBoxes() : unanswered;
}

void SetPrompter(Prompter* prompter) {
    installedPrompter() = prompter;
}

void SetMessageBoxes(Prompter* boxes) {
    installedBoxes() = boxes;
}

}  // namespace plugins
