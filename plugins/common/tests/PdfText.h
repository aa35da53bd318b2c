#pragma once

// The text another program reads from a PDF file: poppler's pdftotext, as a user's tools would.
#include <QProcess>
#include <QString>

namespace plugins::testing {

inline QString PdfText(const QString& pdfPath) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace plugins::testing
