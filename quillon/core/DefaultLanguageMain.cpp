// quillon_default_language <language file> <list of sources>: writes the default language ("_Default") of the
// component's texts, read from the sources the list names one a line, as the build installs it beside the
// component.
#include "quillon/core/Errors.h"
#include "quillon/core/SourceTexts.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

QString readText(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw quillon::Error(QStringLiteral("can't read %1: %2").arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon_default_language <language file> <list of sources>\n");
        return 2;
    }
    try {
        std::vector<QString> sources;
        for (const QString& name : readText(QString::fromLocal8Bit(argv[2])).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            sources.push_back(readText(name.trimmed()));
        quillon::DefaultLanguageOf(sources).SaveToFile(QString::fromLocal8Bit(argv[1]));
    } catch (const quillon::Error& error) {
        std::fprintf(stderr, "quillon_default_language: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
