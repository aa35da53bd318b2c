/*
 * Finds the units catalogue on disk and hands out its text once it has passed the checks. The path
 * is settled at construction, from the environment variable or by climbing from the executable's
 * folder, and a failed search is remembered, not raised. XML() opens, decodes and parses the file
 * anew, so a missing or broken catalogue shows up there. The parsed tree serves for checking
 * alone; callers get the decoded text.
 */
#include "outside/unitsserver/MeasurementServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

#include <pugixml.hpp>

namespace outside::unitsserver {

namespace {

// The two-argument arg() fills both places in one pass, so a path that itself contains "%2" is not
// altered by the reason.
[[noreturn]] void ThrowCatalogueError(const QString& path, const QString& reason) {
    throw EMeasurementServerError(
        QStringLiteral("Справочник единиц измерения \"%1\": %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

QString ProgramDir() {
    // On Linux this link leads to the running binary; resolving it gives the real folder even when
    // the program was started through a symlink or from another directory.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    return QFileInfo(program.canonicalFilePath()).absolutePath();
}

QString FirstExisting(const QStringList& paths) {
    for (const QString& path : paths)
        if (QFileInfo(path).isFile()) return path;
    return QString();
}

}  // namespace

QStringList CatalogueSearchPaths(const QString& programDir) {
    QStringList paths;
    QDir dir(QDir::cleanPath(QDir(programDir).absolutePath()));
    for (;;) {
        paths << dir.filePath(QStringLiteral("share/engineering-suite/units-catalogue.xml"));
        // cdUp() fails at the root, after the root's own candidate was added: /opt/x/bin gives
        // four paths, for /opt/x/bin, /opt/x, /opt and /.
        if (!dir.cdUp()) break;
    }
    return paths;
}

QString DefaultCataloguePath() {
    const QString configured = qEnvironmentVariable(kCatalogueEnvironmentVariable);
    // Returned without looking whether the file exists, so a wrong setting does not fall back to
    // the search.
    if (!configured.isEmpty()) return configured;
    return FirstExisting(CatalogueSearchPaths(ProgramDir()));
}

TMeasurementServer::TMeasurementServer() {
    // A variable set to an empty string counts as unset. The search goes through ForProgramIn()
    // because that also keeps the list of places for the error.
    const QString configured = qEnvironmentVariable(kCatalogueEnvironmentVariable);
    *this = configured.isEmpty() ? ForProgramIn(ProgramDir()) : TMeasurementServer(configured);
}

TMeasurementServer::TMeasurementServer(QString cataloguePath) : path_(std::move(cataloguePath)) {}

TMeasurementServer TMeasurementServer::ForProgramIn(const QString& programDir) {
    const QStringList searched = CatalogueSearchPaths(programDir);
    TMeasurementServer server(FirstExisting(searched));
    if (server.path_.isEmpty()) server.searched_ = searched;
    return server;
}

QString TMeasurementServer::XML() const {
    if (path_.isEmpty()) {
        QStringList places;
        for (const QString& path : searched_) places << QDir::toNativeSeparators(path);
        throw EMeasurementServerError(
            QStringLiteral("Справочник единиц измерения не найден. Искали:\n%1").arg(places.join(u'\n')).toStdString());
    }
    QFile file(path_);
    if (!file.exists()) ThrowCatalogueError(path_, QStringLiteral("файл не найден"));
    if (!file.open(QIODevice::ReadOnly)) ThrowCatalogueError(path_, file.errorString());
    const QByteArray bytes = file.readAll();

    // The catalogue is checked here, where the file is known, so that a broken file is reported by name.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() works lazily: the conversion to QString does the decoding, so hasError() means
    // something only after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) ThrowCatalogueError(path_, QStringLiteral("текст не в кодировке UTF-8"));
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        const QByteArray before = bytes.left(qsizetype(result.offset));
        ThrowCatalogueError(path_, QStringLiteral("ошибка XML: %1 (строка %2)")
                                       .arg(QString::fromUtf8(result.description()))
                                       .arg(before.count('\n') + 1));
    }
    if (std::strcmp(document.document_element().name(), "MNatureCol") != 0)
        ThrowCatalogueError(path_, QStringLiteral("корневой элемент не MNatureCol"));
    return text;
}

}  // namespace outside::unitsserver
