// Compiled into every test program: a programming error the code under test reports (platform/ProgrammingError.h)
// fails the running test, as an assertion would, while the program itself only writes a warning.
#include "platform/testing/ProgrammingErrors.h"

#include "platform/ProgrammingError.h"

#include <gtest/gtest.h>

namespace suite::testing {

namespace {

void failTheRunningTest(const QString& where, const QString& text) {
    ADD_FAILURE() << "programming error in " << where.toStdString() << ": " << text.toStdString();
}

const bool reportsFail = (setProgrammingErrorReport(&failTheRunningTest), true);

CapturedProgrammingErrors* capturing = nullptr;

void capture(const QString& where, const QString& text) {
    if (capturing) capturing->texts << where + QStringLiteral(": ") + text;
}

}  // namespace

CapturedProgrammingErrors::CapturedProgrammingErrors() {
    capturing = this;
    setProgrammingErrorReport(&capture);
}

CapturedProgrammingErrors::~CapturedProgrammingErrors() {
    capturing = nullptr;
    setProgrammingErrorReport(&failTheRunningTest);
}

}  // namespace suite::testing
