// Compiled into every test program: a programming error the code under test reports (platform/ProgrammingError.h)
// fails the running test, as an assertion would, while the program itself only writes a warning.
#include "platform/ProgrammingError.h"

#include <gtest/gtest.h>

namespace {

void failTheRunningTest(const QString& where, const QString& text) {
    ADD_FAILURE() << "programming error in " << where.toStdString() << ": " << text.toStdString();
}

const bool reportsFail = (suite::setProgrammingErrorReport(&failTheRunningTest), true);

}  // namespace
