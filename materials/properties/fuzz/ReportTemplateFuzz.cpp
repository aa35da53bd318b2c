// A report template is a file the user may replace: any text as the template either gives a report or is refused
// with an error, and whatever it asks for, it reads no file outside its own folder.

#include "materials/properties/HtmlReport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace materials;

namespace {

// A program folder whose templates' folder holds a file of the template's own, with a file beside the program
// folder that no template may read.
struct Folders {
    QTemporaryDir root;
    QString templates;
    Folders() {
        QDir(root.path()).mkpath(QStringLiteral("program/Utils"));
        templates = ReportTemplateFolder(root.filePath(QStringLiteral("program")));
        write(QDir(templates).filePath(QStringLiteral("own.xml")), "<v>OWN-DATA</v>");
        write(root.filePath(QStringLiteral("secret.xml")), "<v>SECRET-DATA</v>");
        QFile::link(root.filePath(QStringLiteral("secret.xml")), QDir(templates).filePath(QStringLiteral("link.xml")));
        // Started from the templates' folder, as a program started from its own folder is, so that a relative name
        // leads out of it the same way whether it starts there or in the working folder.
        QDir::setCurrent(templates);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folders folders;
    const QString xsl = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QString html = TransformXml(
            QStringLiteral("<ObjectInfo><Header>Заголовок</Header><Properties><Property><Name>Диаметр</Name>"
                           "<Value>10</Value></Property></Properties></ObjectInfo>"),
            xsl, folders.templates);
        if (html.contains(QStringLiteral("SECRET-DATA"))) std::abort();
    } catch (const std::exception&) {
        // A template that does not read or apply is refused: that is its answer.
    }
    return 0;
}
