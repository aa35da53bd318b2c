/*
 * Turns a typo-size into the bytes of a file and gives that file its name in the cache.
 * MethodFileBytes builds the typo-size's solids once and hands them to the writer picked by the
 * upper-cased format code; a code that no branch takes ends as empty bytes with a message.
 * CacheFileName and FormatExtension settle the name without asking whether the format can be
 * written. JoinModels works on finished VRML text rather than on solids. The functions keep no
 * state between calls, and storing the bytes is left to the caller.
 */
#include "outside/partsserver/MethodFiles.h"

#include "outside/partsserver/Geometry.h"

#include "outside/partsserver/Drawing.h"
#include "outside/partsserver/Exchange.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace outside::partsserver {

// Gives the same bytes as MethodFileBytes does for "WRL", without the format choice and the error
// text.
QByteArray VrmlModel(const PartClass& part, const Typesize& typesize) { return VrmlOf(PartSolids(part, typesize)); }

// Reads each model line by line and copies it, rewriting only the triples inside "point [" and
// "vector [" lists. This relies on the layout VrmlOf writes: list openings, closing brackets and
// points each on a line of their own.
QByteArray JoinModels(const std::vector<PlacedModel>& models) {
    QByteArray out = "#VRML V2.0 utf8\n";
    for (const PlacedModel& model : models) {
        // The client's reader takes points as they stand; the offset is applied to the points themselves. A
        // model turned round is turned about the y axis (x and z change sign), its normals with it.
        const double sign = model.orientation ? 1.0 : -1.0;
        const QList<QByteArray> lines = model.vrml.split('\n');
        enum { None, Points, Normals } list = None;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            // One header already stands at the top of the joined text, so each model's own is
            // dropped.
            if (line.startsWith("#VRML"))
                continue;
            if (line == "point [") {
                list = Points;
            } else if (line == "vector [") {
                list = Normals;
            } else if (line == "]") {
                list = None;
            } else if (list != None) {
                QByteArray coordinates = line;
                if (coordinates.endsWith(','))
                    coordinates.chop(1);
                const QList<QByteArray> parts = coordinates.split(' ');
                if (parts.size() == 3) {
                    // Only points are shifted; a normal is a direction and just changes sign. With
                    // offset 10 and orientation false, the point "4 2 1" gets x = -4 + 10 = 6 and
                    // z = -1, while y is copied as text. Changing two signs is a rotation, not a
                    // mirror image, so the faces keep their winding.
                    const double x = sign * parts[0].toDouble() + (list == Points ? model.offset : 0.0);
                    const double z = sign * parts[2].toDouble();
                    out += FormatNumber(std::round(x * 10000.0) / 10000.0).toLatin1() + ' ' + parts[1] + ' ' +
                           FormatNumber(std::round(z * 10000.0) / 10000.0).toLatin1() + ",\n";
                    continue;
                }
            }
            out += line + '\n';
        }
    }
    return out;
}

// Matches the code in any letter case. Having an extension does not mean a format can be written:
// "XT" and "TGA" are in the table, yet MethodFileBytes refuses them.
QString FormatExtension(const QString& format) {
    // The extensions the clients' method format table expects of each code.
    static const std::pair<const char*, const char*> kExtensions[] = {
        {"SAT", "sat"}, {"XT", "x_t"},  {"STEP", "step"}, {"IGES", "igs"},    {"WRL", "wrl"},     {"STL", "stl"},
        {"BMP", "bmp"}, {"GIF", "gif"}, {"JPG", "jpg"},   {"PNG", "png"},     {"TIF", "tif"},     {"TGA", "tga"},
        {"PCX", "pcx"}, {"WMF", "wmf"}, {"EMF", "emf"},   {"DXF", "dxf"},     {"PREVGIF", "gif"}, {"PREVJPG", "jpg"},
        {"PREVPNG", "png"}, {"VFR", "vfr"}, {"VPT", "vpt"}, {"VAS", "vas"}};
    const QString upper = format.toUpper();
    for (const auto& [code, extension] : kExtensions)
        if (upper == QLatin1String(code))
            return QLatin1String(extension);
    // An unknown code becomes part of a file name, so only its ASCII letters and digits are kept:
    // "a/b-1" gives "ab1", and a code with none of them gives "bin".
    QString safeFormat;
    for (const QChar c : format.toLower())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            safeFormat += c;
    return safeFormat.isEmpty() ? QStringLiteral("bin") : safeFormat;
}

QString CacheFileName(const PartClass& part, const Typesize& typesize, const QString& format) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The unaltered oid goes into the hash because safeOid below may turn two different oids into
    // the same text. Each value is hashed with its index and a line end, so that neighbouring
    // values cannot run together.
    hash.addData(part.oid.toUtf8());
    for (const auto& [index, value] : typesize.values)
        hash.addData(QByteArray::number(index) + '=' + value.toUtf8() + '\n');
    // The format is part of the name: two codes of one extension (a preview and a picture) are two files.
    hash.addData("format=" + format.toUpper().toUtf8());
    QString safeOid;
    for (const QChar c : part.oid)
        safeOid += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    // Sixteen hex digits are the first 8 bytes of the SHA-1 sum.
    return safeOid + QLatin1Char('_') + QString::fromLatin1(hash.result().toHex().left(16)) + QLatin1Char('.') +
           FormatExtension(format);
}

// An empty result means failure. `error` may be null and is written only on failure, so a caller
// should test the bytes and not the text.
QByteArray MethodFileBytes(const PartClass& part, const Typesize& typesize, const QString& format, QString* error) {
    const QString upper = format.toUpper();
    const std::vector<PartSolid> solids = PartSolids(part, typesize);
    if (upper == QLatin1String("WRL"))
        return VrmlOf(solids);
    if (upper == QLatin1String("STL"))
        return StlOf(solids, QString(part.oid).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_")));
    if (IsExchangeFormat(upper)) {
        QString reason;
        const QByteArray bytes = ExchangeFile(solids, upper, &reason);
        if (bytes.isEmpty() && error)
            *error = QStringLiteral("Не удалось записать файл %1 детали \"%2\": %3").arg(upper, part.name, reason);
        return bytes;
    }
    if (upper == QLatin1String("DXF"))
        return DxfOf(DrawingOf(solids));
    // An empty name from PictureFormatOf means the code is no picture, and control falls through
    // to the host documents below.
    if (const QByteArray picture = PictureFormatOf(upper); !picture.isEmpty()) {
        const QImage image = DrawingPicture(DrawingOf(solids), kPreviewSize);
        // Qt reads GIF but has no writer for it, so this format bypasses QImageWriter.
        if (picture == "gif")
            return GifOf(image);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, picture);
        if (writer.write(image))
            return bytes;
        if (error)
            *error = QStringLiteral("Не удалось записать рисунок %1 детали \"%2\": %3").arg(upper, part.name, writer.errorString());
        return {};
    }
    // The host's own part, fragment and assembly documents are the host stand-in's: a text naming the part.
    if (upper == QLatin1String("VPT") || upper == QLatin1String("VFR") || upper == QLatin1String("VAS"))
        return QStringLiteral("%1 method file\r\n%2\r\n%3\r\n").arg(format, part.name, Designation(part, typesize)).toUtf8();
    // A format nothing here writes (a Parasolid or ACIS model, a metafile) is refused, never stood in for.
    if (error)
        *error = QStringLiteral("Формат \"%1\" не поддерживается: сервер не записывает файлы этого формата").arg(format);
    return {};
}

// Callers also use the empty answer as the test for "not a picture", so a code added here changes
// their path too: MethodAnswerBytes then draws a set instead of joining its models.
QByteArray PictureFormatOf(const QString& format) {
    const QString upper = format.toUpper();
    if (upper == QLatin1String("PREVGIF") || upper == QLatin1String("GIF")) return "gif";
    if (upper == QLatin1String("PREVJPG") || upper == QLatin1String("JPG")) return "jpg";
    if (upper == QLatin1String("PREVPNG") || upper == QLatin1String("PNG")) return "png";
    if (upper == QLatin1String("BMP")) return "bmp";
    if (upper == QLatin1String("TIF")) return "tif";
    return {};
}

}  // namespace outside::partsserver
