#pragma once
// The message boxes of a program with windows.

#include "materials/foundation/MessageService.h"

namespace materials {

// A QMessageBox over the active window. Without a QApplication (a program that runs without windows) nobody can
// answer, so it gives the negative answer and writes the text to the warning output.
class TQtMessageService : public TMessageService {
public:
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override;
};

}  // namespace materials
