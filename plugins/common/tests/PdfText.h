#pragma once

// The text another program reads from a PDF file: poppler's pdftotext, as a user's tools would.
#include "platform/testing/RequiredTool.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace plugins::testing {

// Empty, with the test failed naming the program and its package, when pdftotext is missing.
inline QString PdfText(const QString& pdfPath) {
    QString failure;
    const QString program =
        suite::testing::FindRequiredProgram(QStringLiteral("pdftotext"), QStringLiteral("poppler-utils"), failure);
    if (program.isEmpty()) {
        ADD_FAILURE() << failure.toStdString();
        return {};
    }
    QProcess pdftotext;
    pdftotext.start(program, {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace plugins::testing
