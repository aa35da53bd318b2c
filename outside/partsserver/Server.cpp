/*
 * Serves one shared catalog to clients that call members by number. Invoke handles the status and
 * control members itself, refuses the others while the status is not zero, passes the rest to
 * member() and turns standard exceptions into bus errors. For a request the client fills the
 * object from member 9, runs member 3 and reads the answer from member 4; each run puts a new
 * request in place, so member 9 has to be asked again. The members here that edit the catalog save
 * it before they return.
 */
#include "outside/partsserver/Server.h"

#include "outside/partsserver/Entities.h"
#include "outside/partsserver/MethodFiles.h"
#include "outside/partsserver/Pictures.h"
#include "outside/partsserver/Requests.h"
#include "outside/partsserver/RowSet.h"
#include "outside/partsserver/Typesize.h"

#include "platform/bus/Error.h"

#include "outside/bosimple/ResponseXml.h"
#include "platform/files/ReplacingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>


#include <algorithm>
#include <set>

namespace outside::partsserver {

namespace bo = outside::bosimple;
using bus::Arguments;
using bus::CallKind;
using bus::Variant;

namespace {

constexpr char kChangedCatalog[] = "catalog.xml";
// Extra values longer than this are split over two columns, which the client joins again.
constexpr qsizetype kValueColumnWidth = 255;

// Does not return, so code after a null check that ends here can use the pointer without another
// test.
[[noreturn]] void serverFailed(const QString& message) {
    throw bus::Error(message);
}

// The result refers to the holder, not to the argument. The holder must outlive it, and a second
// call with the same holder changes the text behind the first result; member() therefore keeps
// two.
const QString& argText(const Arguments& args, std::size_t i, QString& holder) {
    holder = args.at(i).toString();
    return holder;
}

// Checks the least count only, so further arguments are accepted, as the optional second one of
// member 20 needs. Call it before indexing into the arguments.
void needArgs(const Arguments& args, std::size_t count, int dispid) {
    if (args.size() < count)
        serverFailed(QStringLiteral("Wrong number of arguments for member %1 of the server").arg(dispid));
}

// Gives the trimmed, non-empty items as text and does not check for digits: "3, ,7" gives "3" and
// "7". Member 335 relies on this to pass folder OIDs through it.
QStringList numbersOf(const QString& list) {
    QStringList items;
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    return items;
}

// The OID a location names: the text between its kind prefix and the first "[".
QString oidOfLocation(const QString& location) {
    for (const char* prefix : {"PART:", "KTE:", "NEWLOC:", "TKR:", "FAVLOC:"}) {
        if (!location.startsWith(QLatin1String(prefix)))
            continue;
        const QString rest = location.mid(qsizetype(qstrlen(prefix)));
        // "PART:A1[10;20]" gives "A1", and so does "PART:A1" without a bracket.
        const qsizetype bracket = rest.indexOf(QLatin1Char('['));
        return bracket < 0 ? rest : rest.left(bracket);
    }
    // The prefixes are case-sensitive, and a text without one of them has no OID. Member 10
    // reports that as an unknown location.
    return {};
}

// The key values of a part location, "PART:OID[v1;v2;...]", by position from 1.
KeyValues valuesOfLocation(const QString& location) {
    KeyValues values;
    const qsizetype open = location.indexOf(QLatin1Char('['));
    const qsizetype close = location.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0)
        return values;
    // Empty items are kept so that later values hold their positions: "[10;;20]" gives 1 = "10", 2
    // = empty and 3 = "20". Without a closed bracket pair the result is empty.
    const QStringList items = location.mid(open + 1, close - open - 1).split(QLatin1Char(';'));
    for (qsizetype i = 0; i < items.size(); ++i)
        values[int(i) + 1] = items[i];
    return values;
}

// A server object of member 5: its first member is its XML text (the client copies it from there).
class ServerObject : public bus::Dispatchable {
public:
    ServerObject(QString classId, QString objectId, QString name, QString xml)
        : classId_(std::move(classId)), objectId_(std::move(objectId)), name_(std::move(name)), xml_(std::move(xml)) {}

    // The texts are fixed at construction, so an object a client still holds goes on showing the
    // state of that moment after the catalog has changed.
    Variant Invoke(int dispid, CallKind, Arguments&) override {
        switch (dispid) {
        case 1: return xml_;
        case 2: return name_;
        case 3: return classId_;
        case 4: return objectId_;
        default: throw bus::Error(QStringLiteral("Unknown member %1 of the server object").arg(dispid));
        }
    }

private:
    QString classId_, objectId_, name_, xml_;
};

// The XML text of one answer object: <object><classid/><objectid/><displayname/><attributecollection/>...
std::vector<QStringList> attrTypeRows(const Catalog& catalog) {
    // The row set names columns by position only, so the order of the items here is part of the
    // protocol; the same holds for the other row builders.
    std::vector<QStringList> rows;
    for (const AttrTypeRow& row : catalog.attrTypes)
        rows.push_back({QString::number(row.classType), row.className, QString::number(row.type), row.name,
                        QString::number(row.valueType), QString::number(row.key)});
    return rows;
}

std::vector<QStringList> folderRows(const Catalog& catalog) {
    std::vector<QStringList> rows;
    for (const Folder& folder : catalog.folders)
        rows.push_back({QString::number(folder.index), folder.oid, folder.description, folder.parent, folder.name});
    return rows;
}

// Lists either the user classes or the others, never both, and leaves out classes that are not
// indexed.
std::vector<QStringList> classRows(const Catalog& catalog, bool user) {
    std::vector<QStringList> rows;
    for (const PartClass& part : catalog.classes) {
        if (!part.indexed || part.user != user)
            continue;
        // A class holds its folder's OID while the client gets the folder's index; -1 stands for a
        // folder that is not in the catalog.
        const Folder* folder = catalog.findFolder(part.folder);
        rows.push_back({QString::number(part.index), QString::number(part.partType), part.oid, part.description, part.name,
                        QString::number(folder ? folder->index : -1), part.method2D, part.method3D, part.picture,
                        QString::number(part.material), QString::number(part.covering)});
    }
    return rows;
}

// Folders below any of the given ones, themselves included; each visited once whatever the parent links say.
std::set<QString> foldersBelow(const Catalog& catalog, const std::set<QString>& roots) {
    // Passes repeat until one adds nothing, because a folder may be listed before its parent. With
    // C (parent B) listed before B (parent A) and A as root, the first pass adds B, the second
    // adds C and the third ends the loop. A folder already held does not count as growth, so
    // parent links that form a ring end too. The roots are not looked up, so an unknown OID stays
    // in the result.
    std::set<QString> found = roots;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const Folder& folder : catalog.folders)
            if (found.count(folder.parent) && found.insert(folder.oid).second)
                grew = true;
    }
    return found;
}

// Extra parameters and extra values are rows numbered alike: found by their id, a new one taking the id after
// the largest held (1 for the first).
template <class Row>
auto rowWithId(std::vector<Row>& rows, int id) {
    // The iterator equals end() when no row has the id, and it must not be used after a row is
    // added or erased.
    return std::find_if(rows.begin(), rows.end(), [id](const Row& row) { return row.id == id; });
}

template <class Row>
int nextRowId(const std::vector<Row>& rows) {
    // Rows 1 and 4 give 5. Once row 4 is deleted the next id is 2, so ids can be given out again
    // and whatever refers to a deleted row has to go with it.
    int id = 1;
    for (const Row& row : rows)
        id = std::max(id, row.id + 1);
    return id;
}

}  // namespace

ServerState::ServerState(QString dataFolder_, QString storageFolder_)
    : dataFolder(std::move(dataFolder_)), storageFolder(std::move(storageFolder_)) {
    // The copy that Persist writes replaces the one in the data folder as a whole; the two are not
    // merged. While it exists, changes to the data folder's catalog are not picked up.
    const QString changed = QDir(storageFolder).filePath(QLatin1String(kChangedCatalog));
    catalog = LoadCatalog(QFile::exists(changed) ? changed : QDir(dataFolder).filePath(QStringLiteral("catalog.xml")));
    // The index database lives in DataSets under the storage folder; its writer expects the folder there.
    QDir().mkpath(QDir(storageFolder).filePath(QStringLiteral("DataSets")));
    // Pictures are a courtesy: without them the client shows its own.
    EnsurePictures(catalog, storageFolder);
}

// Writes the whole catalog, not just the latest change. An unreachable folder raises a standard
// exception, whose text Invoke passes on to the caller.
void ServerState::Persist() {
    if (!QDir().mkpath(storageFolder))
        throw std::runtime_error(QStringLiteral("Нет доступа к папке \"%1\"").arg(storageFolder).toStdString());
    SaveCatalog(catalog, QDir(storageFolder).filePath(QLatin1String(kChangedCatalog)));
}

// Request and response exist from the start, so members 9 and 4 have an object to give before the
// first run of member 3.
PartsServer::PartsServer(std::shared_ptr<ServerState> state)
    : state_(std::move(state)), request_(std::make_shared<bo::Request>()), response_(std::make_shared<bo::Response>()) {}

bool PartsServer::Supports(const QString& interfaceId) {
    return interfaceId.compare(QLatin1String(kServerClassId), Qt::CaseInsensitive) == 0;
}

int PartsServer::DispidOfName(const QString& name) {
    // The numbers must match the cases in Invoke and member(). Names are compared without regard
    // to case, and an unknown one gives -1.
    static const std::pair<const char*, int> names[] = {
        {"Execute", 3}, {"Response", 4}, {"GetObject", 5}, {"Status", 7}, {"Request", 9}, {"GetObjectInfo", 10},
        {"Commit", 16}, {"Entity", 17}, {"DataFolder", 18}, {"SetTool", 20}, {"PutFile", 21}, {"StatusText", 22},
        {"AttrTypes", 306}, {"Folders", 311}, {"AddClassToIndex", 314}, {"RemoveClassFromIndex", 315},
        {"ClassesByAttrTypes", 316}, {"MethodFile", 317}, {"PartTypesInFolders", 318}, {"MoveFolder", 319},
        {"MoveClass", 320}, {"UpdateClass", 322}, {"UpdateFolder", 324}, {"Classes", 326}, {"UserClasses", 327},
        {"ExtraParams", 328}, {"ExtraValues", 329}, {"AddExtraValue", 330}, {"SetExtraValue", 331},
        {"DeleteExtraValue", 332}, {"DBOptions", 333}, {"SetExtraFolder", 334}, {"FindUserParts", 335},
        {"AddExtraParam", 337}, {"UpdateExtraParam", 338}, {"DeleteExtraParam", 339}, {"Quit", kQuitMember},
        {"SetStatus", kSetStatusMember}, {"SetFault", kSetFaultMember}, {"SetMethodDelay", kSetMethodDelayMember},
        {"HoldRequest", kHoldRequestMember}};
    for (const auto& [text, dispid] : names)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return dispid;
    return -1;
}

Variant PartsServer::Invoke(int dispid, CallKind kind, Arguments& args) {
    switch (dispid) {
    // These cases come before the status check below, so a client can still read why the server
    // refuses work, and the status can still be set back to zero.
    case 7: return state_->status;
    case 22: return state_->statusText;
    case kQuitMember:
        if (state_->onQuit)
            state_->onQuit();
        return {};
    case kSetStatusMember:
        needArgs(args, 2, dispid);
        state_->status = args[0].toInt();
        state_->statusText = args[1].toString();
        return {};
    case kSetFaultMember:
        needArgs(args, 1, dispid);
        // Sets status and text together: true gives 1 and the fault text, false gives 0 and the
        // ready text, which opens the other members again.
        state_->status = args[0].toBool() ? 1 : 0;
        state_->statusText = args[0].toBool() ? QString::fromUtf8(kFaultText) : QStringLiteral("Сервер готов к работе");
        return {};
    case kSetMethodDelayMember:
        needArgs(args, 1, dispid);
        // The delay is held between 0 and one minute: 90000 becomes 60000 and -5 becomes 0, which
        // means no delay.
        state_->methodDelayMs = std::clamp(args[0].toInt(), 0, 60000);
        return {};
    case kHoldRequestMember:
        needArgs(args, 1, dispid);
        state_->heldRequest = args[0].toString();
        return {};
    default: break;
    }
    // From here on a status other than zero ends the call with the status text as its error.
    if (state_->status != 0)
        serverFailed(state_->statusText);
    try {
        return member(dispid, kind, args);
    } catch (const bus::Error&) {
        // Passed on unchanged; only other standard exceptions are wrapped below.
        throw;
    } catch (const std::exception& error) {
        // The texts thrown in this code come from toStdString, which gives UTF-8, so they must be
        // decoded as UTF-8 to keep the Cyrillic.
        throw bus::Error(QString::fromUtf8(error.what()));
    }
}

// Runs the current request. The local pointer keeps it alive while the member already points to
// the next one, which matters because the waits below go on handling events, and a call that
// arrives meanwhile must not touch the request in work.
void PartsServer::execute() {
    // The next request starts empty whatever the outcome of this one.
    const std::shared_ptr<bo::Request> request = request_;
    request_ = std::make_shared<bo::Request>();
    if (!state_->heldRequest.isEmpty() && request->Name() == state_->heldRequest && QCoreApplication::instance()) {
        // Cleared before the wait so that the hold works once; a later request of the same name is
        // answered as usual.
        state_->heldRequest.clear();
        if (state_->onHeld)
            state_->onHeld(request->Name());
        // Until the program ends: the request is never answered with content.
        QEventLoop wait;
        // Nothing here is connected to this loop's quit, so it returns when the application's own
        // exit ends it.
        wait.exec();
        // Leaves before the response is replaced, so member 4 would still give the previous one.
        throw std::runtime_error("The server ended");
    }
    if (state_->methodDelayMs > 0 && request->Name() == QLatin1String("GetMethod") && QCoreApplication::instance()) {
        QEventLoop wait;
        // The timer is set before the loop starts and fires inside it, so the loop stays
        // responsive to events for the length of the delay.
        QTimer::singleShot(state_->methodDelayMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Filled aside and put in place only after AnswerRequest has returned. If that throws, member
    // 4 keeps the previous answer, and a response a client already holds is not written over.
    auto response = std::make_shared<bo::Response>();
    AnswerRequest(*state_, *request, *response);
    response_ = response;
}

// Runs only while the status is zero. Pointers into the catalog's classes hold until a class is
// added or erased, so each case looks its rows up afresh.
Variant PartsServer::member(int dispid, CallKind kind, Arguments& args) {
    Catalog& catalog = state_->catalog;
    QString a, b;
    switch (dispid) {
    case 3:
        execute();
        return {};
    case 4: return Variant(response_);
    case 5: {
        needArgs(args, 2, dispid);
        const PartClass* part = catalog.findClass(argText(args, 0, a));
        if (!part)
            serverFailed(QStringLiteral("Класс с идентификатором \"%1\" не найден").arg(a));
        const QString objectId = argText(args, 1, b);
        bo::Response holder;
        bo::ObjectPtr object;
        // Only a location that names this very class gets a designation, a mass and key values.
        // With any other text the answer describes the class alone, under its own name.
        if (oidOfLocation(objectId) == part->oid) {
            const Typesize typesize = FindTypesize(*part, valuesOfLocation(objectId));
            object = holder.Add(part->oid, objectId, Designation(*part, typesize));
            object->Attributes()->Add(QStringLiteral("Обозначение"), Designation(*part, typesize));
            // Rounded to four decimals: 1.23456 is scaled to 12345.6, rounded to 12346 and divided
            // back to 1.2346.
            object->Attributes()->Add(QStringLiteral("Масса"), FormatNumber(std::round(Mass(*part, typesize) * 10000.0) / 10000.0));
            // Each key value becomes an attribute whose name is its index as text, such as "1".
            for (const auto& [index, value] : typesize.values)
                object->Attributes()->Add(QString::number(index), value);
        } else {
            object = holder.Add(part->oid, objectId, part->name);
        }
        object->Attributes()->Add(QStringLiteral("Наименование"), part->name);
        object->Attributes()->Add(QStringLiteral("Стандарт"), part->standard);
        // The XML is written while the holder still owns the object; what the client gets keeps
        // only the texts.
        return Variant(bus::Reference(std::make_shared<ServerObject>(part->oid, objectId, object->Name(), bo::WriteObjectXml(*object))));
    }
    case 9: return Variant(request_);
    case 10: {
        needArgs(args, 3, dispid);
        const QString location = argText(args, 0, a);
        const QString oid = oidOfLocation(location);
        if (oid.isEmpty() || !catalog.findClass(oid))
            serverFailed(QStringLiteral("Неизвестное расположение \"%1\"").arg(location));
        // The answer goes back through the arguments: the second becomes the class OID and the
        // third the location as given. The return value stays empty.
        args[1] = oid;
        args[2] = location;
        return {};
    }
    case 16:
        state_->Persist();
        return {};
    case 17:
        needArgs(args, 1, dispid);
        // The entity is given the shared state, not just the catalog. When none is made for the
        // name, the answer is an empty value, not an error.
        if (bus::Reference entity = MakeEntity(state_, argText(args, 0, a)))
            return Variant(entity);
        return {};
    case 18: return state_->storageFolder;
    case 20:
        needArgs(args, 1, dispid);
        tool_ = args[0].toString();
        // An extension left out clears the old one, so it does not carry over from the tool set
        // before.
        toolExtension_ = args.size() > 1 ? args[1].toString() : QString();
        return {};
    case 21: {
        needArgs(args, 3, dispid);
        // Only the file's own name is kept: a name with folders in it cannot write outside the inbox.
        QString name = QFileInfo(argText(args, 1, b)).fileName();
        // Where a backslash is not a folder separator, fileName() leaves it in, so "a\b.txt"
        // arrives whole and becomes "a_b.txt".
        name.replace(QLatin1Char('\\'), QLatin1Char('_'));
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            serverFailed(QStringLiteral("Недопустимое имя файла \"%1\"").arg(b));
        const QDir inbox(QDir(state_->storageFolder).filePath(QStringLiteral("Incoming")));
        if (!QDir().mkpath(inbox.path()))
            serverFailed(QStringLiteral("Нет доступа к папке \"%1\"").arg(inbox.path()));
        // Bytes are stored untouched; any other type is taken as text and stored as UTF-8.
        const QByteArray data = args[2].type() == Variant::Type::Bytes ? args[2].toBytes() : args[2].toString().toUtf8();
        if (!suite::files::WriteFileWhole(inbox.filePath(name), data))
            serverFailed(QStringLiteral("Не удалось записать файл \"%1\"").arg(inbox.filePath(name)));
        // The full path goes back, since the name may differ from the one the client sent.
        return inbox.filePath(name);
    }
    case 306: return RowSetXml(attrTypeRows(catalog));
    case 311: return RowSetXml(folderRows(catalog));
    case 326: return RowSetXml(classRows(catalog, false));
    case 327: return RowSetXml(classRows(catalog, true));
    case 314: {
        needArgs(args, 8, dispid);
        const QString oid = argText(args, 1, a);
        const QString folderOid = argText(args, 4, b);
        // Checked before anything is changed, so a refused call leaves no half-filled class in the
        // catalog.
        if (!catalog.findFolder(folderOid))
            serverFailed(QStringLiteral("Папка \"%1\" не найдена").arg(folderOid));
        PartClass* part = catalog.findClass(oid);
        if (!part) {
            catalog.classes.push_back(PartClass{});
            // Adding may move the whole vector, so the pointer is taken from it only afterwards.
            part = &catalog.classes.back();
            part->oid = oid;
            // This shape also decides what member 315 does: it erases such a class, while one of
            // another shape stays in the catalog.
            part->shape = QStringLiteral("set");
        }
        // A class that was already there is numbered anew as well, so the client has to go on with
        // the index returned here.
        part->index = catalog.nextClassIndex();
        part->name = args[2].toString();
        part->description = args[3].toString();
        part->folder = folderOid;
        part->method2D = args[5].toString();
        part->method3D = args[6].toString();
        part->picture = args[7].toString();
        part->indexed = true;
        part->user = false;
        state_->Persist();
        return part->index;
    }
    case 315: {
        needArgs(args, 1, dispid);
        PartClass* part = catalog.findClassByIndex(args[0].toInt());
        if (!part)
            serverFailed(QStringLiteral("Класс с индексом %1 не найден").arg(args[0].toInt()));
        // The pointer's distance from the start of the vector gives the position to erase. Classes
        // of other shapes only lose their mark, which hides them from the class lists, and member
        // 314 can bring them back by OID.
        if (part->shape == QLatin1String("set"))
            catalog.classes.erase(catalog.classes.begin() + (part - catalog.classes.data()));
        else
            part->indexed = false;
        state_->Persist();
        return {};
    }
    case 316: {
        needArgs(args, 2, dispid);
        const int partType = args[0].toInt();
        std::set<int> wanted;
        for (const QString& item : numbersOf(argText(args, 1, a)))
            wanted.insert(item.toInt());
        std::vector<QStringList> rows;
        for (const PartClass& part : catalog.classes) {
            // Part type 0 stands for any type.
            if (!part.indexed || (partType != 0 && part.partType != partType))
                continue;
            // Attribute types are gathered over all tables of the class, so the wanted ones need
            // not share a table.
            std::set<int> carried;
            for (const Table& table : part.tables)
                for (const Column& column : table.columns)
                    carried.insert(column.attrType);
            // std::includes needs both ranges sorted, which std::set gives. A class carrying 1, 2
            // and 5 matches "1,5" but not "1,3"; an empty list matches every class that got this
            // far.
            if (std::includes(carried.begin(), carried.end(), wanted.begin(), wanted.end()))
                rows.push_back({QString::number(part.index), part.oid});
        }
        return RowSetXml(rows);
    }
    case 317: {
        needArgs(args, 2, dispid);
        // The file's bytes go back in the second argument, and the return value stays empty.
        args[1] = MethodAnswerBytes(*state_, args[0]);
        return {};
    }
    case 318: {
        needArgs(args, 1, dispid);
        std::set<QString> roots;
        // Clients name folders by index while parent links use OIDs, hence the translation.
        // Indexes that match no folder are skipped.
        for (const QString& item : numbersOf(argText(args, 0, a)))
            if (const Folder* folder = catalog.findFolderByIndex(item.toInt()))
                roots.insert(folder->oid);
        const std::set<QString> folders = foldersBelow(catalog, roots);
        // The set lists each part type once, in ascending order, however many classes share it.
        std::set<int> types;
        for (const PartClass& part : catalog.classes)
            if (part.indexed && folders.count(part.folder))
                types.insert(part.partType);
        std::vector<QStringList> rows;
        for (const int type : types)
            rows.push_back({QString::number(type)});
        return RowSetXml(rows);
    }
    case 319: {
        needArgs(args, 2, dispid);
        const Folder* found = catalog.findFolderByIndex(args[0].toInt());
        if (!found)
            serverFailed(QStringLiteral("Папка с индексом %1 не найдена").arg(args[0].toInt()));
        const QString parent = argText(args, 1, a);
        if (!catalog.findFolder(parent))
            serverFailed(QStringLiteral("Папка \"%1\" не найдена").arg(parent));
        // With A holding B and B holding C, the folders below A are A, B and C, so moving A under
        // C is refused. Otherwise the three would form a ring cut off from the rest of the tree.
        if (foldersBelow(catalog, {found->oid}).count(parent))
            serverFailed(QStringLiteral("Папку нельзя переместить в саму себя или в ее вложенную папку"));
        // The pointer found by index is read-only here, so the folder is looked up again by OID
        // for writing.
        catalog.findFolder(found->oid)->parent = parent;
        state_->Persist();
        return {};
    }
    case 320: {
        needArgs(args, 2, dispid);
        PartClass* part = catalog.findClassByIndex(args[0].toInt());
        const Folder* folder = catalog.findFolderByIndex(args[1].toInt());
        if (!part || !folder)
            serverFailed(QStringLiteral("Класс %1 или папка %2 не найдены").arg(args[0].toInt()).arg(args[1].toInt()));
        // Both arguments are indexes, but the class stores the folder's OID.
        part->folder = folder->oid;
        state_->Persist();
        return {};
    }
    case 322: {
        needArgs(args, 9, dispid);
        PartClass* part = catalog.findClassByIndex(args[0].toInt());
        if (!part)
            serverFailed(QStringLiteral("Класс с индексом %1 не найден").arg(args[0].toInt()));
        // Only name, description and picture change; OID, folder and methods stay, and a move to
        // another folder is member 320.
        part->name = args[3].toString();
        part->description = args[4].toString();
        part->picture = args[8].toString();
        state_->Persist();
        return {};
    }
    case 324: {
        needArgs(args, 5, dispid);
        const Folder* found = catalog.findFolderByIndex(args[0].toInt());
        if (!found)
            serverFailed(QStringLiteral("Папка с индексом %1 не найдена").arg(args[0].toInt()));
        Folder* folder = catalog.findFolder(found->oid);
        // The parent link is left alone, since member 319 makes the check that a move needs.
        folder->name = args[3].toString();
        folder->description = args[4].toString();
        state_->Persist();
        return {};
    }
    case 328: {
        std::vector<QStringList> rows;
        for (const ExtraParam& param : catalog.extraParams)
            rows.push_back({QString::number(param.id), param.name, param.code, QString::number(param.type), param.list,
                            QString::number(param.sys)});
        return RowSetXml(rows);
    }
    case 329: {
        needArgs(args, 1, dispid);
        const QString location = argText(args, 0, a);
        std::vector<QStringList> rows;
        for (const ExtraValue& value : catalog.extraValues) {
            if (value.location != location)
                continue;
            // A value whose parameter is not in the catalog is left out, as the row needs the
            // parameter's name, code and type.
            const auto param = rowWithId(catalog.extraParams, value.param);
            if (param == catalog.extraParams.end())
                continue;
            // The first column counts the rows listed so far, from 0, not the values looked at. A
            // value of 300 characters fills the last two columns with 255 and 45; a shorter one
            // leaves the last column empty.
            rows.push_back({QString::number(rows.size()), QString::number(value.id), QString::number(param->id), param->name,
                            param->code, QString::number(param->type), value.value.left(kValueColumnWidth),
                            value.value.mid(kValueColumnWidth)});
        }
        return RowSetXml(rows);
    }
    case 330: {
        needArgs(args, 3, dispid);
        const int param = args[1].toInt();
        // The parameter must exist first, since member 329 would not list the value without it.
        if (rowWithId(catalog.extraParams, param) == catalog.extraParams.end())
            serverFailed(QStringLiteral("Пользовательский атрибут %1 не найден").arg(param));
        const int id = nextRowId(catalog.extraValues);
        catalog.extraValues.push_back({id, param, args[0].toString(), args[2].toString()});
        state_->Persist();
        return id;
    }
    case 331:
    case 332: {
        // Member 331 also needs the new text, while 332 takes the id alone.
        needArgs(args, dispid == 331 ? 2 : 1, dispid);
        const int id = args[0].toInt();
        const auto value = rowWithId(catalog.extraValues, id);
        if (value == catalog.extraValues.end())
            serverFailed(QStringLiteral("Значение %1 не найдено").arg(id));
        if (dispid == 331)
            value->value = args[1].toString();
        else
            catalog.extraValues.erase(value);
        state_->Persist();
        return {};
    }
    case 333: return QStringLiteral("version=1.0\r\nForceUDUniqueNames=0");
    case 334:
        needArgs(args, 2, dispid);
        // The location in the second argument is the key and the first argument is its folder's
        // OID. Setting it again replaces the folder.
        catalog.extraFolders[args[1].toString()] = args[0].toString();
        state_->Persist();
        return {};
    case 335: {
        needArgs(args, 3, dispid);
        std::set<QString> roots;
        for (const QString& item : numbersOf(argText(args, 0, a)))
            roots.insert(item);
        const std::set<QString> folders = foldersBelow(catalog, roots);
        const QString condition = argText(args, 1, b).trimmed();
        std::vector<QStringList> rows;
        // A location may carry several values but is listed once.
        std::set<QString> listed;
        for (const ExtraValue& value : catalog.extraValues) {
            const auto folder = catalog.extraFolders.find(value.location);
            // Only locations that member 334 has put into one of the wanted folders, or a folder
            // below them, can match.
            if (folder == catalog.extraFolders.end() || !folders.count(folder->second) || listed.count(value.location))
                continue;
            // An empty condition accepts any value; otherwise the value must contain it, in
            // whatever case.
            if (!condition.isEmpty() && !value.value.contains(condition, Qt::CaseInsensitive))
                continue;
            // Marked only after a match, so a location whose first value fails the condition can
            // still be found by a later one.
            listed.insert(value.location);
            // A location whose class is not in the catalog is shown by its own text instead of a
            // name.
            const PartClass* part = catalog.findClass(oidOfLocation(value.location));
            rows.push_back({QString::number(rows.size()), value.location, part ? part->name : value.location});
        }
        args[2] = QString();
        return RowSetXml(rows);
    }
    case 337: {
        needArgs(args, 5, dispid);
        const QString code = argText(args, 1, a);
        // Codes are unique and compared exactly, so "A" and "a" count as two. Names may repeat.
        if (std::any_of(catalog.extraParams.begin(), catalog.extraParams.end(), [&](const ExtraParam& p) { return p.code == code; }))
            serverFailed(QStringLiteral("Атрибут с кодом \"%1\" уже есть").arg(code));
        const int id = nextRowId(catalog.extraParams);
        catalog.extraParams.push_back({id, args[0].toString(), code, args[2].toInt(), args[3].toString(), args[4].toInt()});
        state_->Persist();
        return id;
    }
    case 338:
    case 339: {
        needArgs(args, dispid == 338 ? 3 : 1, dispid);
        const int id = args[0].toInt();
        const auto param = rowWithId(catalog.extraParams, id);
        if (param == catalog.extraParams.end())
            serverFailed(QStringLiteral("Пользовательский атрибут %1 не найден").arg(id));
        if (dispid == 338) {
            // Code and type cannot be changed here, so values already stored keep their meaning.
            param->name = args[1].toString();
            param->list = args[2].toString();
        } else {
            // The iterator is not valid after this, so the values are matched by the id read
            // earlier. They have to go because the id may be given out again, and a new parameter
            // would then take over the old values.
            catalog.extraParams.erase(param);
            // The values of a deleted description go with it.
            std::erase_if(catalog.extraValues, [&](const ExtraValue& v) { return v.param == id; });
        }
        state_->Persist();
        return {};
    }
    default: break;
    }
    (void)kind;
    // Reached by a number that has no case here or in Invoke.
    serverFailed(QStringLiteral("Unknown member %1 of the server").arg(dispid));
}

}  // namespace outside::partsserver
