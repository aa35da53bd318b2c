/*
 * Answers the parts client's named requests from the catalog and reads method files back for
 * answers it is given. AnswerRequest picks a handler by the request's name; the handler finds the
 * class, mostly narrows it to a typo-size by the key values, and adds objects to the response.
 * getMethod writes a missing method file into the cache folder, and MethodAnswerBytes later finds
 * it there through the "URL" and "MethodBody" of the answer, so GetMethod has to come first. Sets
 * in a picture format are drawn afresh from the catalog instead. Failures leave as exceptions
 * carrying the text of the message.
 */
#include "outside/partsserver/Requests.h"

#include "outside/partsserver/Drawing.h"
#include "outside/partsserver/MethodFiles.h"
#include "platform/files/ReplacingFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace outside::partsserver {

namespace bo = outside::bosimple;

namespace {

// The class id of the objects carrying key values: the handlers add them under it, and KeyValuesOf
// and setDrawing look them up by it, so both sides must keep one spelling.
const QString kKeyArguments = QStringLiteral("KeyArguments");

// The message is stored as UTF-8, and whoever catches the exception has to decode it so. Callers
// rely on this not returning: classOf, for one, dereferences its pointer right after the check.
[[noreturn]] void requestFailed(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A missing attribute and an empty one look the same to the handlers: both give an empty string.
QString attribute(const bo::Request& request, const char* name) {
    const bo::AttributePtr found = request.Attributes()->Find(QLatin1String(name));
    return found ? found->AsString() : QString();
}

// The reference points into the state's catalog and holds only while the catalog is left
// unchanged.
const PartClass& classOf(const ServerState& state, const QString& oid) {
    const PartClass* part = state.catalog.findClass(oid);
    if (!part)
        requestFailed(QStringLiteral("Класс с идентификатором \"%1\" не найден").arg(oid));
    return *part;
}

// Builds one text of four records, each "code{|}name{|}value" closed by a carriage return. A
// missing standard or a mass not above 0 is written as "NULL_VALUE", so no record is left out. The
// mass is rounded to four decimals: 0.01234567 becomes 0.0123.
QString derivedRecords(const PartClass& part, const Typesize& typesize) {
    const QString cr = QStringLiteral("\r");
    const auto record = [&](const QString& code, const QString& name, const QString& value) {
        return code + QLatin1String("{|}") + name + QLatin1String("{|}") + value + cr;
    };
    const double mass = Mass(part, typesize);
    return record(QStringLiteral("Designation"), QStringLiteral("Обозначение"), Designation(part, typesize)) +
           record(QStringLiteral("DocDesignation"), QStringLiteral("Обозначение документа"),
                  part.standard.isEmpty() ? QStringLiteral("NULL_VALUE") : part.standard) +
           record(QStringLiteral("Name"), QStringLiteral("Наименование"), part.name) +
           record(QStringLiteral("[МЦХ][Масса]"), QStringLiteral("Масса, кг"),
                  mass > 0 ? FormatNumber(std::round(mass * 10000.0) / 10000.0) : QStringLiteral("NULL_VALUE"));
}

void getPartClass(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "ClassID"));
    // No key values are passed here, so only the prefilter narrows the rows; reGetPartClass passes
    // them as well.
    const Selection selection = SelectRows(part, ParsePrefilter(attribute(request, "PreFilters")));
    // A class without tables has exactly one typo-size: its key arguments are an empty set, not none. A
    // table the prefilter empties is answered without rows, so the client learns there is no typo-size.
    const bo::ObjectPtr keys = response.Add(kKeyArguments, kKeyArguments, kKeyArguments);
    for (std::size_t t = 0; t < part.tables.size(); ++t) {
        // The table's position serves as its number, and reGetPartClass uses "OrtNumber" as the
        // same index.
        const bo::ObjectPtr ort = keys->Objects()->Add(QStringLiteral("Ort"), QString::number(t), part.tables[t].name);
        ort->Attributes()->Add(QStringLiteral("Name"), part.tables[t].name);
        ort->Attributes()->Add(QStringLiteral("TableString"), TableString(part, t, selection));
        ort->Attributes()->Add(QStringLiteral("Standard"), part.tables[t].standard);
    }
    const bo::ObjectPtr names = response.Add(QStringLiteral("DerivedNames"), QString(), QStringLiteral("DerivedNames"));
    // These are the names derivedRecords gives its four records, in the same order; a change there
    // belongs here too. Their values stay empty because no typo-size has been chosen yet.
    for (const char* name : {"Обозначение", "Обозначение документа", "Наименование", "Масса, кг"})
        names->Attributes()->Add(QString::fromUtf8(name), QString());
}

// Answers for one table only, with its rows selected again by the prefilter and the key values the
// client has sent.
void reGetPartClass(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "ClassID"));
    bool ok = false;
    const int ort = attribute(request, "OrtNumber").toInt(&ok);
    // A missing or non-numeric number fails through `ok`. The negative check must come before the
    // cast, which would turn -1 into a huge index.
    if (!ok || ort < 0 || std::size_t(ort) >= part.tables.size())
        requestFailed(QStringLiteral("Нет таблицы с номером \"%1\" в классе \"%2\"").arg(attribute(request, "OrtNumber"), part.oid));
    const Selection selection = SelectRows(part, ParsePrefilter(attribute(request, "PreFilters")), KeyValuesOf(request));
    const bo::ObjectPtr keys = response.Add(kKeyArguments, kKeyArguments, kKeyArguments);
    const bo::ObjectPtr table = keys->Objects()->Add(QStringLiteral("Ort"), QString::number(ort), part.tables[std::size_t(ort)].name);
    table->Attributes()->Add(QStringLiteral("Name"), part.tables[std::size_t(ort)].name);
    table->Attributes()->Add(QStringLiteral("TableString"), TableString(part, std::size_t(ort), selection));
}

// The method code asked for must be one of the class's: a code of its class row or a method it links.
void checkMethod(const PartClass& part, const QString& code) {
    // "-" in place of a code counts as no method, and is refused before the comparison so that a
    // class row holding "-" cannot match it.
    if (code.isEmpty() || code == QLatin1String("-"))
        requestFailed(QStringLiteral("Для класса \"%1\" не задан метод").arg(part.name));
    if (code == part.method2D || code == part.method3D)
        return;
    for (const MethodLink& link : part.methods)
        if (link.method == code)
            return;
    requestFailed(QStringLiteral("Метод \"%1\" не найден у класса \"%2\"").arg(code, part.name));
}

// Finds the typo-size, makes sure its file is in the cache and answers with the file's place and
// name, not with its bytes.
void getMethod(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "objectCode"));
    const QString methodCode = attribute(request, "MethodCode");
    checkMethod(part, methodCode);
    const Typesize typesize = FindTypesize(part, KeyValuesOf(request));
    QString format = attribute(request, "FORMAT");
    // Without a format, the class's 2D method gives a GIF preview and any other method a VRML
    // model.
    if (format.isEmpty())
        format = methodCode == part.method2D ? QStringLiteral("PREVGIF") : QStringLiteral("WRL");

    const QDir cache(QDir(state.storageFolder).filePath(QLatin1String(kCacheFolder)));
    if (!cache.exists() && !QDir().mkpath(cache.path()))
        requestFailed(QStringLiteral("Нет доступа к папке \"%1\"").arg(cache.path()));
    const QString fileName = CacheFileName(part, typesize, format);
    // The name is derived from the oid, the values and the format, so an existing file is taken as
    // the answer and not built again.
    if (!QFile::exists(cache.filePath(fileName))) {
        QString refusal;
        const QByteArray bytes = MethodFileBytes(part, typesize, format, &refusal);
        // Checked before writing: an empty file in the cache would be found by the next request
        // and served as a result.
        if (bytes.isEmpty())
            requestFailed(refusal);
        if (!suite::files::WriteFileWhole(cache.filePath(fileName), bytes))
            requestFailed(QStringLiteral("Не удалось записать файл \"%1\"").arg(cache.filePath(fileName)));
    }
    const QString designation = Designation(part, typesize);
    const bo::ObjectPtr method = response.Add(QStringLiteral("Method"), methodCode, designation);
    // cachedFile takes these two attributes apart again: the URL must lead to the cache folder,
    // and "MethodBody" is the bare file name in it.
    method->Attributes()->Add(QStringLiteral("URL"), cache.path() + QLatin1Char('/'));
    method->Attributes()->Add(QStringLiteral("MethodBody"), fileName);
    method->Attributes()->Add(QStringLiteral("FORMAT"), format);
    method->Attributes()->Add(QStringLiteral("Designation"), designation);
    method->Attributes()->Add(QStringLiteral("ClassID"), part.oid);
    const bo::ObjectPtr keys = response.Add(kKeyArguments, QString(), kKeyArguments);
    // The values come from the typo-size found, not from the request.
    for (const auto& [index, value] : typesize.values)
        keys->Attributes()->Add(QString::number(index), value);
    // The format is repeated on the response itself because MethodAnswerBytes looks there before
    // it looks at the method.
    response.Attributes()->Add(QStringLiteral("FORMAT"), format);
}

void getSpecialHookParameters(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "objectCode"));
    const bo::ObjectPtr hook = response.Add(QStringLiteral("SpecialHookParameters"), part.oid, part.name);
    hook->Attributes()->Add(QStringLiteral("ProductType"), QString::number(part.partType));
    int n = 0;
    // Adds one numbered attribute. As the first entry, a name "d" with type 5 becomes "ATTR1" with
    // the text "f|d[d]|f|5||".
    const auto typed = [&](const QString& name, int type) {
        hook->Attributes()->Add(QStringLiteral("ATTR%1").arg(++n),
                                QStringLiteral("f|%1[%1]|f|%2||").arg(name).arg(type));
    };
    // The counter runs on over all tables and moves only for columns that are listed, so the
    // numbers have no gaps. A column name found in two tables is listed twice.
    for (const Table& table : part.tables)
        for (const Column& column : table.columns)
            if (column.attrType > 0)
                typed(ShortColumnName(column.name), column.attrType);
    typed(QStringLiteral("Наименование"), 101);
    typed(QStringLiteral("Обозначение"), 102);
}

void getDerivedData(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "objectCode"));
    const Typesize typesize = FindTypesize(part, KeyValuesOf(request));
    const bo::ObjectPtr derived = response.Add(QStringLiteral("DerivedData"), part.oid, Designation(part, typesize));
    derived->Attributes()->Add(QStringLiteral("Data"), derivedRecords(part, typesize));
}

void getPlacementForClass(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "ClassID"));
    // A class without a placement is no error; the response simply stays empty.
    if (part.placement.isEmpty())
        return;
    const bo::ObjectPtr placement = response.Add(QStringLiteral("Placement"), part.placement, part.placement);
    const Typesize typesize = FindTypesize(part, {});
    // Each parameter as the client keeps it: the class's name for it and the host's key it stands for.
    for (const PlacementParam& param : part.placementParams)
        placement->Attributes()->Add(param.name, param.param);
}

void getPathToItem(ServerState& state, const bo::Request& request, bo::Response& response) {
    const PartClass& part = classOf(state, attribute(request, "ClassID"));
    // The path grows from its end: the class's name comes first and each parent folder is put
    // before it. A class "Bolt" in "Fasteners" under "Standard" gives "Standard/Fasteners/Bolt".
    QStringList path{part.name};
    QString folder = part.folder;
    // A damaged parent chain must not loop: a folder is visited once.
    QStringList seen;
    // The climb ends at the first id the catalog does not know. If that is the class's own folder,
    // the path is just the class's name.
    while (const Folder* current = state.catalog.findFolder(folder)) {
        if (seen.contains(current->oid))
            break;
        seen.append(current->oid);
        path.prepend(current->name);
        folder = current->parent;
    }
    const bo::ObjectPtr item = response.Add(QStringLiteral("Path"), part.oid, part.name);
    item->Attributes()->Add(QStringLiteral("Path"), path.join(QLatin1Char('/')));
}

void getAssyContent(ServerState& state, const bo::Request& request, bo::Response& response) {
    const QString code = attribute(request, "PackageCode");
    // The code may name a folder or a package. Classes are matched by their own folder only, so
    // those in subfolders are not listed, and a known code without classes gives an empty list.
    if (!state.catalog.findFolder(code) && !state.catalog.findPackage(code))
        requestFailed(QStringLiteral("Пакет \"%1\" не найден").arg(code));
    for (const PartClass& part : state.catalog.classes) {
        if (part.folder != code)
            continue;
        const bo::ObjectPtr item = response.Add(QStringLiteral("Item"), part.oid, part.name);
        item->Attributes()->Add(QStringLiteral("Name"), part.name);
        item->Attributes()->Add(QStringLiteral("Code"), part.oid);
    }
}

// Returns the first match, or null when there is none, which callers must check.
bo::ObjectPtr objectOfClass(const bo::ObjectCollection& objects, const QString& classId) {
    for (const bo::ObjectPtr& object : objects.items())
        if (object->ClassID() == classId)
            return object;
    return nullptr;
}

QString attributeText(const bo::Object& object, const char* name) {
    const bo::AttributePtr found = object.Attributes()->Find(QLatin1String(name));
    return found ? found->AsString() : QString();
}

// The bytes of a cached method file named by a part's "Method" object, read only from inside the cache.
QByteArray cachedFile(const ServerState& state, const bo::Object& method) {
    const QDir cache(QDir(state.storageFolder).filePath(QLatin1String(kCacheFolder)));
    // Any directories in the given name are cut off, so "../x.wrl" is looked up as "x.wrl" in the
    // cache.
    const QString name = QFileInfo(attributeText(method, "MethodBody")).fileName();
    const QString url = attributeText(method, "URL");
    const QFileInfo file(cache.filePath(name));
    // Canonical paths have links and ".." resolved, and are empty for something that does not
    // exist. Comparing them accepts the closing slash getMethod adds to the URL, and refuses a URL
    // leading to another folder. An empty URL is accepted.
    const QString cachePath = QFileInfo(cache.path()).canonicalFilePath();
    if (name.isEmpty() || cachePath.isEmpty() || !file.exists() || file.canonicalPath() != cachePath ||
        (!url.isEmpty() && QFileInfo(url).canonicalFilePath() != cachePath))
        requestFailed(QStringLiteral("Файл метода \"%1%2\" не найден").arg(url, attributeText(method, "MethodBody")));
    QFile reader(file.filePath());
    if (!reader.open(QIODevice::ReadOnly))
        requestFailed(QStringLiteral("Файл метода \"%1\" не читается").arg(file.filePath()));
    return reader.readAll();
}

// Where each part of a set stands: moved along the axis by its "Distance", turned round unless its
// "Orientation" is "True".
struct Placement {
    double offset = 0;
    bool orientation = true;
};
// The object at `index` among the method's children belongs to the part at the same index. A part
// without one keeps the defaults, neither moved nor turned.
Placement placementOf(const bo::Object& method, std::size_t index) {
    Placement placement;
    const auto& attrs = method.Objects()->items();
    if (index < attrs.size()) {
        ReadNumber(attributeText(*attrs[index], "Distance"), placement.offset);
        // Only "False", in any letter case, turns the part round; a missing or different text
        // leaves it as it is.
        placement.orientation = attributeText(*attrs[index], "Orientation").compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    }
    return placement;
}

// The drawing of a set in a picture format: the solids of its parts where they stand, drawn as one part is.
QByteArray setDrawing(const ServerState& state, const bo::Object& parts, const bo::Object& method, const QString& format) {
    std::vector<PartSolid> solids;
    const auto& partMethods = parts.Objects()->items();
    // The index counts skipped parts too, since placementOf pairs parts and placements by
    // position.
    for (std::size_t i = 0; i < partMethods.size(); ++i) {
        const bo::ObjectPtr own = objectOfClass(*partMethods[i]->Objects(), QStringLiteral("Method"));
        const PartClass* part = own ? state.catalog.findClass(attributeText(*own, "ClassID")) : nullptr;
        // A part without a method, or with a class the catalog does not know, is left out of the
        // drawing.
        if (!part)
            continue;
        KeyValues keys;
        if (const bo::ObjectPtr given = objectOfClass(*partMethods[i]->Objects(), kKeyArguments))
            for (const bo::AttributePtr& key : given->Attributes()->items())
                keys[key->Name().toInt()] = key->AsString();
        const Placement placement = placementOf(method, i);
        for (PartSolid s : PartSolids(*part, FindTypesize(*part, keys))) {
            const double sign = placement.orientation ? 1.0 : -1.0;
            const double from = sign * s.from + placement.offset, to = sign * s.to + placement.offset;
            // Turning swaps the ends, so they are put back in rising order: a solid from 0 to 30,
            // turned and moved by 50, gets the ends 50 and 20 and is stored as 20 to 50.
            s.from = std::min(from, to);
            s.to = std::max(from, to);
            // A torus is placed by its centre and not by its ends, so the centre is moved by the
            // same rule.
            s.centre = sign * s.centre + placement.offset;
            solids.push_back(s);
        }
    }
    if (solids.empty())
        requestFailed(QStringLiteral("В наборе нет деталей с методом"));
    const QImage image = DrawingPicture(DrawingOf(solids), kPreviewSize);
    if (PictureFormatOf(format) == "gif")
        return GifOf(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, PictureFormatOf(format).constData()))
        requestFailed(QStringLiteral("Не удалось записать рисунок набора"));
    return bytes;
}

}  // namespace

// Chooses between three results: without "AssyPartsMethods" the cached file of a single part, with
// it a drawing of the set if the format is a picture, and otherwise the parts' VRML models joined.
QByteArray MethodAnswerBytes(ServerState& state, const bus::Variant& answer) {
    const auto response = std::dynamic_pointer_cast<bo::Response>(answer.toObject());
    // The cast gives null for an object of another type as well as for an empty one.
    if (!response)
        requestFailed(QStringLiteral("Сервер ожидает ответ с методом"));
    QString format;
    if (const bo::AttributePtr found = response->Attributes()->Find(QStringLiteral("FORMAT")))
        format = found->AsString();
    const bo::ObjectPtr method = objectOfClass(*response->Objects(), QStringLiteral("Method"));
    if (!method)
        requestFailed(QStringLiteral("В ответе нет метода"));
    // The method's own format is used only when the response carries none.
    if (format.isEmpty())
        format = attributeText(*method, "FORMAT");
    const bo::ObjectPtr parts = objectOfClass(*response->Objects(), QStringLiteral("AssyPartsMethods"));
    if (!parts)
        return cachedFile(state, *method);
    if (!PictureFormatOf(format).isEmpty())
        return setDrawing(state, *parts, *method, format);
    std::vector<PlacedModel> models;
    const auto& partMethods = parts->Objects()->items();
    for (std::size_t i = 0; i < partMethods.size(); ++i) {
        const bo::ObjectPtr own = objectOfClass(*partMethods[i]->Objects(), QStringLiteral("Method"));
        if (!own)
            continue;
        const Placement placement = placementOf(*method, i);
        // Each part's cached file is taken as VRML text. One file that cannot be found or read
        // fails the whole set, as cachedFile throws.
        models.push_back(PlacedModel{cachedFile(state, *own), placement.offset, placement.orientation});
    }
    if (models.empty())
        requestFailed(QStringLiteral("В наборе нет деталей с методом"));
    return JoinModels(models);
}

// Merges all key argument objects of the request; for an index given twice the later value wins.
KeyValues KeyValuesOf(const bo::Request& request) {
    KeyValues values;
    for (const bo::ObjectPtr& object : request.Objects()->items()) {
        if (object->ClassID() != kKeyArguments)
            continue;
        for (const bo::AttributePtr& key : object->Attributes()->items()) {
            bool ok = false;
            const int index = key->Name().toInt(&ok);
            // Key indexes start at 1: "3" is kept, while "0", "-1" and "d" are passed over without
            // an error.
            if (ok && index > 0)
                values[index] = key->AsString();
        }
    }
    return values;
}

// Names are compared exactly, letter case included. An unknown name leaves the response untouched
// and raises no error.
void AnswerRequest(ServerState& state, const bo::Request& request, bo::Response& response) {
    const QString& name = request.Name();
    if (name == QLatin1String("GetPartClass")) getPartClass(state, request, response);
    else if (name == QLatin1String("ReGetPartClass")) reGetPartClass(state, request, response);
    else if (name == QLatin1String("GetMethod")) getMethod(state, request, response);
    else if (name == QLatin1String("GetSpecialHookParameters")) getSpecialHookParameters(state, request, response);
    else if (name == QLatin1String("GetDerivedData")) getDerivedData(state, request, response);
    else if (name == QLatin1String("GetPlacementForClass")) getPlacementForClass(state, request, response);
    else if (name == QLatin1String("GetPathToItem")) getPathToItem(state, request, response);
    else if (name == QLatin1String("GetAssyContent")) getAssyContent(state, request, response);
}

}  // namespace outside::partsserver
