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

[[noreturn]] void ThrowCatalogueError(const QString& path, const QString& reason) {
    throw EMeasurementServerError(
        QStringLiteral("Справочник единиц измерения \"%1\": %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

QString InstalledCataloguePath() {
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString programDir = QFileInfo(program.canonicalFilePath()).absolutePath();
    return QDir(programDir).absoluteFilePath(QStringLiteral("../share/engineering-suite/units-catalogue.xml"));
}

}  // namespace

QString DefaultCataloguePath() {
    const QString configured = qEnvironmentVariable(kCatalogueEnvironmentVariable);
    if (!configured.isEmpty()) return configured;
    const QString installed = InstalledCataloguePath();
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return QStringLiteral(OUTSIDE_UNITSSERVER_SOURCE_CATALOGUE);
}

TMeasurementServer::TMeasurementServer() : path_(DefaultCataloguePath()) {}

TMeasurementServer::TMeasurementServer(QString cataloguePath) : path_(std::move(cataloguePath)) {}

QString TMeasurementServer::XML() const {
    QFile file(path_);
    if (!file.exists()) ThrowCatalogueError(path_, QStringLiteral("файл не найден"));
    if (!file.open(QIODevice::ReadOnly)) ThrowCatalogueError(path_, file.errorString());
    const QByteArray bytes = file.readAll();

    // The catalogue is checked here, where the file is known, so that a broken file is reported by name.
    QStringDecoder decoder(QStringDecoder::Utf8);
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
