/*
 * Walks the server's object tree over the bus and writes its folders and classes into an SQLite
 * index. IndexateElementOf drives a run: it creates the index file when missing, redirects the
 * server's data link, connects and calls indexerRun, which walks once to count and once more to
 * write. The walk functions share one static Run with the session state, server reference,
 * callback and counters, so two runs can't overlap. init has to come before IndexateBase and done
 * after it, because the walk uses the server reference and the database connection set up there.
 */
#include "quillon/component/Indexator.h"

#include "quillon/component/Attribute.h"
#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/NorvexSQL.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/ServerControl.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include "platform/bus/Invoke.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

#include <optional>

#include <vector>

namespace quillon {

namespace {

const QString kRootCode = QStringLiteral("rxFMPack");
const QString kNoMethod = QStringLiteral("-");
const QString kCRLF = QStringLiteral("\r\n");
constexpr char kIndexConnection[] = "quillon_index";
constexpr char kDataLinkKey[] = "Software\\Zorvan\\Norvex\\Server\\Options";
constexpr char kDataLinkValue[] = "DATALINK";

// The server's interfaces and the slots of their members; the server numbers its members from the first slot
// after the seven of the dispatch interface.
const QString kClassInterface = QStringLiteral("{66956687-1FC6-575D-8607-69A2D3789CFC}");
const QString kFolderInterface = QStringLiteral("{894EE57B-B3FB-5A3B-8CBC-EFA67CF81DD3}");
// Slots count from 0 and the dispatch interface takes 0 to 6, so kName at slot 7 is member 1 and
// slot 22 is member 16.
constexpr int member(int slot) {
    return slot - 6;
}
// A slot only has meaning together with its interface: 22 is a folder's class, a class's attribute
// count, a link's method and an attribute's type. Choose the constant by the object it is read
// from.
constexpr int kName = 7, kCode = 9, kDescription = 10, kPicture = 14;
constexpr int kFolderClassCount = 21, kFolderClass = 22, kFolderChildCount = 23, kFolderChild = 24, kFolderParent = 25;
constexpr int kClassAttrCount = 22, kClassParent = 29, kSkip = 31, kClassLinkCount = 36, kClassAttr = 40, kClassLink = 46;
constexpr int kLinkMethod = 22, kAttrKind = 10, kAttrType = 22;

// init sets the state and the server, and done drops them. The counters outlive done and can still
// be read afterwards. listMode is set anew by each IndexateBase call.
struct Run {
    SISystemState* state = nullptr;
    bus::Reference server;
    Indexator::CallBackProc callBack;
    int classes = 0;
    int folders = 0;
    bool listMode = false;
};

Run& run() {
    static Run r;
    return r;
}

// Without a callback this does nothing, so the walk can report freely whether or not anyone
// listens.
void report(const QString& text) {
    if (run().callBack)
        run().callBack(text + kCRLF + QString::number(run().classes) + kCRLF + QString::number(run().folders));
}

QString text(const bus::Reference& object, int slot) {
    return bus::get(object, member(slot)).toString();
}
int count(const bus::Reference& object, int slot) {
    return bus::get(object, member(slot)).toInt();
}
bus::Reference item(const bus::Reference& object, int slot, int index = -1) {
    // A negative index reads a plain property such as a parent; from 0 up the index goes to the
    // member as its argument.
    const bus::Variant value = index < 0 ? bus::get(object, member(slot)) : bus::get(object, member(slot), {index});
    return value.toObject();
}
bool skipped(const bus::Reference& object) {
    return bus::get(object, member(kSkip)).toBool();
}

bus::Reference elementOf(const QString& code) {
    // 17 is already a member number, not a slot, so it doesn't pass through member().
    return bus::get(run().server, 17, {code}).toObject();
}

// An ancestor of the indexed element is only added when missing: rewriting it would take the classes that lie
// directly in it out of the index (the cascade of its row), and they are not written again.
void folder(const bus::Reference& node, bool scan, bool ancestor = false) {
    // Counted before the scan check, ancestors included, so that both passes count the same
    // folders and the scan's total can serve as the progress maximum.
    ++run().folders;
    if (scan)
        return;
    const QString code = text(node, kCode);
    const QString name = text(node, kName);
    const QString description = text(node, kDescription);
    Norvex_SQL::StartTransaction();
    try {
        // In list mode the row isn't deleted either, so the cascade doesn't take classes out of
        // the folder.
        if (!run().listMode && !ancestor) {
            try {
                // A failed delete is only reported, and the adds below still run in the same
                // transaction. If one of those throws, the rollback takes back the delete as well.
                Norvex_SQL::DelClassificationNode(code);
            } catch (const std::exception& error) {
                report(QStringLiteral("DelClassificationNode ") + MessageOf(error));
            }
        }
        if (code == kRootCode) {
            Norvex_SQL::AddClassificationNode(code, QStringLiteral("NULL"), name, description);
            Content::AddNode(code, name, QStringLiteral("NULL"), ntPartFolder);
        } else {
            // A folder for which the server gives no parent gets the parent code "NULL", like the
            // root. The folder also goes into the content model, where gmClass later looks up a
            // class's parent by code.
            const bus::Reference parent = item(node, kFolderParent);
            const QString parentCode = parent ? text(parent, kCode) : QStringLiteral("NULL");
            Norvex_SQL::AddClassificationNode(code, parentCode, name, description);
            Content::AddNode(code, name, parentCode, Content::GetTypeByOID(code, parentCode, false));
        }
        Norvex_SQL::Commit();
    } catch (...) {
        // Catches everything, so that no transaction stays open for the next folder. The error
        // goes on and ends the walk.
        Norvex_SQL::Rollback();
        throw;
    }
}

// The folders above a node, topmost first, the root left out (every chain ends there).
void ancestors(bus::Reference node, bool scan) {
    std::vector<bus::Reference> chain;
    // The guard bounds the climb at 1000 folders, so a parent chain that loops can't hang the run.
    for (int guard = 0; node && guard < 1000; ++guard) {
        if (text(node, kCode) == kRootCode)
            break;
        chain.push_back(node);
        node = item(node, kFolderParent);
    }
    // For a node in B, which lies in A, the chain holds B, A and is written A, B: a parent is
    // there before its child.
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        folder(*at, scan, true);
}

// The attribute rows of an instantiated class: its key attributes, then its derived ones.
void classAttributes(const QString& classCode, InstanceHolder& holder) {
    const auto write = [&](const Attribute& attribute, quint8 isKeyArg) {
        // Type 0 is also what InstanceHolder::SetAttrTypes stores for a type it can't read. Such
        // an attribute gets no rows at all.
        if (attribute.AttrType() == 0)
            return;
        // Each row builds on the one before: the type, the attribute of that type, then the link
        // from the class to the attribute.
        Norvex_SQL::AddAttrType(attribute.AttrType(), attribute.InternalName());
        Norvex_SQL::AddAttribute(attribute.AttrType(), attribute.AttrCode(), attribute.InternalName(),
                                 int(attribute.ValueType()), isKeyArg);
        Norvex_SQL::AddClassAttribute(classCode, attribute.AttrCode(), isKeyArg, attribute.AttrType());
    };
    for (int i = 0; i < holder.AttrCount(); ++i)
        write(holder.GetAttribute(i), 1);
    // This can trigger a fetch, since the holder compares the location of the derived data it has
    // with its own.
    DerivedData& derived = holder.GetDerivedData();
    for (int i = 0; i < derived.AttrCount(); ++i)
        write(derived.GetAttr(i), 0);
}

// User attributes the server's class carries that the catalog's list of extra parameters lacks are added to it.
void userAttributes(const bus::Reference& cls) {
    SISystemState& state = *run().state;
    const int attributes = count(cls, kClassAttrCount);
    for (int i = 0; i < attributes; ++i) {
        const bus::Reference attribute = item(cls, kClassAttr, i);
        if (text(attribute, kAttrKind) != QLatin1String("UserAttribute"))
            continue;
        const QString code = text(attribute, kCode);
        if (Content::GetExtraParams(state).ParamByCode(code))
            continue;
        // These are the codes ColValueTypeOfServerCode reads: "real" in any letter case gives 3,
        // every other word gives 4 (string).
        const int type = text(attribute, kAttrType).compare(QLatin1String("real"), Qt::CaseInsensitive) == 0 ? 3 : 4;
        Content::ConnectionOf(state).AddExtraParamDesc(text(attribute, kName), code, QString(), 0, type);
        // Drops the list that lacks the new code, so that the next lookup doesn't miss it and add
        // the same attribute again for another class.
        Content::ClearExtraParams();
    }
}

// Finds the class's 2D and 3D method codes, instantiates it to learn its attributes, then replaces
// its rows in one transaction. A class that can't be instantiated is reported and passed over
// before its rows are deleted here, and the walk goes on. A database error in the adds is thrown
// on and ends the walk.
void gmClass(const bus::Reference& cls, bool scan) {
    const QString name = text(cls, kName);
    report(name);
    ++run().classes;
    // Skipped classes have been counted by now, which keeps both passes at the same total. The
    // scan also spares itself the bus call for the skip flag.
    if (scan || skipped(cls))
        return;
    SISystemState& state = *run().state;
    QString code3D = kNoMethod, code2D = kNoMethod;
    const int links = count(cls, kClassLinkCount);
    // Only links with exactly these two names matter, and those whose method is marked as skipped
    // don't count. If two links of one kind remain, the later code stands. A kind without a link
    // keeps "-", which goes into the index as it is.
    for (int i = 0; i < links; ++i) {
        const bus::Reference link = item(cls, kClassLink, i);
        const QString linkName = text(link, kName);
        const bool is3D = linkName == QStringLiteral("ВАНТРЕЛ 3D");
        if (!is3D && linkName != QStringLiteral("ВАНТРЕЛ 2D"))
            continue;
        if (skipped(item(link, kLinkMethod)))
            continue;
        (is3D ? code3D : code2D) = text(link, kCode);
    }
    // A class the document kind has no method for is instantiated for the other kind (and the session stays so).
    if (code3D == kNoMethod && state.DocumentID == QLatin1String("3DSolid")) {
        state.DocumentID = QStringLiteral("2D");
        state.ContextID = QStringLiteral("1");
    }
    // Runs after the check above, so a class with neither method goes from "3DSolid" to "2D" and
    // back to "3DSolid". One with only a 2D method stays at "2D". The context changes along with
    // the document: "1" goes with "2D", "3" with "3DSolid".
    if (code2D == kNoMethod && state.DocumentID == QLatin1String("2D")) {
        state.DocumentID = QStringLiteral("3DSolid");
        state.ContextID = QStringLiteral("3");
    }
    const QString code = text(cls, kCode);
    const bus::Reference parent = item(cls, kClassParent);
    const QString parentCode = parent ? text(parent, kCode) : QString();
    // The type is derived from the parent only when the content model knows the parent; otherwise
    // AddNode gets 0.
    const quint8 type = Content::GetNodeByOID(parentCode) ? Content::GetTypeByOID(code, parentCode, true) : 0;
    AbstractNode* node = Content::AddNode(code, name, parentCode, type);
    auto* part = dynamic_cast<AbstractPartNode*>(node);
    try {
        // The order of the tests matters: the cast gives null for a node that is no part, and the
        // holder is asked for only after InstantizeNode has run.
        if (!part || !Content::InstantizeNode(node, state, false) || !part->GetInstanceHolder()) {
            report(name + QStringLiteral(": instantation error"));
            return;
        }
    } catch (const std::exception&) {
        report(name + QStringLiteral(": Instantation error. Class skipped"));
        return;
    }
    InstanceHolder& holder = *part->GetInstanceHolder();
    // Both questions set filters in the holder's tables to get their answer and leave them set, so
    // anything that needs the earlier filters has to be read before this point.
    const int hasMaterial = holder.HasMaterial();
    const int hasCovering = holder.HasCovering();
    Norvex_SQL::StartTransaction();
    try {
        try {
            Norvex_SQL::DelGMClass(code);
        } catch (const std::exception& error) {
            report(QStringLiteral("DelGMClass ") + MessageOf(error));
        }
        // The type row is written before the class row that carries its number.
        Norvex_SQL::AddClassType(holder.PartType(), name);
        Norvex_SQL::AddGMClass(holder.PartType(), code, name, code2D, code3D, parentCode, text(cls, kPicture),
                               text(cls, kDescription), hasMaterial, hasCovering);
        classAttributes(code, holder);
        Norvex_SQL::Commit();
    } catch (...) {
        Norvex_SQL::Rollback();
        throw;
    }
    // Comes after the commit because it works through the server connection, not the index. If it
    // throws, the class's rows are already kept.
    userAttributes(cls);
}

// The folder's own row is the caller's business. Here its classes come first, then each subfolder
// is written before its content, so the parent is known when gmClass looks for it.
void content(const bus::Reference& node, bool scan) {
    const int classes = count(node, kFolderClassCount);
    for (int i = 0; i < classes; ++i)
        gmClass(item(node, kFolderClass, i), scan);
    const int children = count(node, kFolderChildCount);
    for (int i = 0; i < children; ++i) {
        const bus::Reference child = item(node, kFolderChild, i);
        folder(child, scan);
        content(child, scan);
    }
}

void element(const bus::Reference& node, bool scan) {
    // A null reference is passed over without an error, and so is an object with neither
    // interface; IndexateBase still returns true then.
    if (!node)
        return;
    if (bus::supports(node, kClassInterface)) {
        // Classes and folders keep their parent at different slots, 29 and 25, so the climb has to
        // start with the constant that fits the interface.
        ancestors(item(node, kClassParent), scan);
        gmClass(node, scan);
    } else if (bus::supports(node, kFolderInterface)) {
        ancestors(item(node, kFolderParent), scan);
        folder(node, scan);
        content(node, scan);
    }
}

}  // namespace

void Indexator::SetCallBackProc(CallBackProc proc) {
    run().callBack = std::move(proc);
}

int Indexator::ClassCount() {
    return run().classes;
}

int Indexator::FolderCount() {
    return run().folders;
}

void Indexator::init(SISystemState& state, QString& ErrMes) {
    ErrMes.clear();
    run().classes = 0;
    run().folders = 0;
    Content::GlobalInit();
    Content::Clear();
    run().state = &state;
    QSqlDatabase db;
    try {
        // A connection left from an earlier run is used again. The false keeps Qt from opening it
        // before the file name is set below.
        db = QSqlDatabase::contains(QLatin1String(kIndexConnection))
                 ? QSqlDatabase::database(QLatin1String(kIndexConnection), false)
                 : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kIndexConnection));
        Norvex_SQL::SetADOConnection(db);
    } catch (const std::exception& error) {
        // Only this step reports through ErrMes, which then makes IndexateBase return false.
        // Failures further down are thrown.
        ErrMes = MessageOf(error);
    }
    report(QStringLiteral("Подключение..."));
    ServerConnect& connection = Content::ConnectionOf(state);
    run().server = connection.NorvexServer();
    report(QStringLiteral("Открытие..."));
    // The index lies in the data folder the connection names, so the connection is needed before
    // the file can be opened.
    db.setDatabaseName(Norvex_SQL::IndexFilePath(connection.DataFolder()));
    if (!db.open())
        throw Error(db.lastError().text());
    Norvex_SQL::SetADOConnection(db);
}

void Indexator::done() {
    run().server = bus::Reference();
    // Norvex_SQL lets go of the connection before it is removed, since Qt wants no user of a
    // connection left at that time. The check below is there because done also runs after an init
    // that threw.
    Norvex_SQL::Done();
    if (QSqlDatabase::contains(QLatin1String(kIndexConnection))) {
        QSqlDatabase::database(QLatin1String(kIndexConnection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(kIndexConnection));
    }
    run().state = nullptr;
}

bool Indexator::IndexateBase(const QString& RootPackCode, QString& ErrMes, bool ScanMode) {
    if (!ErrMes.isEmpty() || RootPackCode.isEmpty())
        return false;
    // The scan counts on from the zeros init has set. The index pass starts again from zero, so
    // the scan's totals have to be read before it begins.
    if (!ScanMode) {
        run().classes = 0;
        run().folders = 0;
    }
    report(QStringLiteral("Загрузка элементной базы..."));
    elementOf(kRootCode);
    run().listMode = RootPackCode.contains(QLatin1Char('['));
    report(ScanMode ? QStringLiteral("Сканирование...") : QStringLiteral("Индексирование..."));
    if (run().listMode) {
        QString rest = RootPackCode;
        QString code;
        // For "[A][B]" this takes A, then cuts "[A]" off so that the next round finds B. Without
        // the cut the same code would come back forever.
        while (ExtractBetween(QStringLiteral("["), QStringLiteral("]"), rest, code)) {
            element(elementOf(code), ScanMode);
            DeleteBetween(QStringLiteral("["), QStringLiteral("]"), rest);
        }
    } else {
        element(elementOf(RootPackCode), ScanMode);
    }
    return true;
}

// --- Index exports ---------------------------------------------------------------------------------------------

namespace {

IndexProgressFactory& progressFactory() {
    static IndexProgressFactory factory;
    return factory;
}

// The user's data link points the server at the storage for the run; the value it had comes back on every path,
// and the user's server starts afresh on the storage it then names.
class DataLinkSwap {
public:
    explicit DataLinkSwap(const QString& basePath) {
        const SettingsStore store = SettingsStore::User();
        // The old value is read before anything changes, and the server is stopped before the link
        // is written, so that the one started for the run finds the new link.
        previous_ = store.ReadString(QLatin1String(kDataLinkKey), QLatin1String(kDataLinkValue));
        ShutdownServerApplication();
        SettingsStore::User().WriteString(QLatin1String(kDataLinkKey), QLatin1String(kDataLinkValue), basePath);
    }
    ~DataLinkSwap() {
        // An exception leaving a destructor ends the program, so a failed restore is logged
        // instead. A value that didn't exist before is deleted, not written as empty text.
        try {
            SettingsStore store = SettingsStore::User();
            if (previous_)
                store.WriteString(QLatin1String(kDataLinkKey), QLatin1String(kDataLinkValue), *previous_);
            else
                store.DeleteValue(QLatin1String(kDataLinkKey), QLatin1String(kDataLinkValue));
        } catch (const std::exception& error) {
            SystemLogFatal(QStringLiteral("DATALINK not restored: ") + MessageOf(error));
        }
        ShutdownServerApplication();
    }
    // A copy would restore the link a second time, possibly in the middle of a run.
    DataLinkSwap(const DataLinkSwap&) = delete;
    DataLinkSwap& operator=(const DataLinkSwap&) = delete;

private:
    std::optional<QString> previous_;
};

void openLog() {
    try {
        SystemLog::Init(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName),
                        QLatin1String(kLogPrefix), false);
    } catch (...) {
        // The run goes on without its log.
    }
}

// The indexer run over one element: 0 done, 1 failed (logged).
int indexerRun(SISystemState& state, const QString& element) {
    SystemLogEvent(QStringLiteral("UpdateIndexation [") + element + QLatin1Char(']'));
    std::unique_ptr<IndexProgress> window = progressFactory() ? progressFactory()() : nullptr;
    if (window) {
        window->SetCaption(TranslateInterfaceString(QStringLiteral("Индексирование")));
        window->Show();
    }
    int code = 0;
    try {
        // The callback refers to the local window, so it has to be taken out of the shared Run
        // before this function returns; the empty callback set further down does that.
        Indexator::SetCallBackProc([&window](const QString& text) {
            if (window)
                window->progress(text);
        });
        QString errMes;
        Indexator::init(state, errMes);
        Indexator::IndexateBase(element, errMes, true);
        SystemLogEvent(QStringLiteral("Indexation Scan ok. Classes: %1  Folders: %2")
                           .arg(Indexator::ClassCount())
                           .arg(Indexator::FolderCount()));
        if (window) {
            window->ClearMemo();
            // Read between the passes, because the next one resets the counters. 12 folders and
            // 340 classes give a maximum of 352.
            window->SetMax(Indexator::FolderCount() + Indexator::ClassCount());
        }
        Indexator::IndexateBase(element, errMes, false);
        // When init has filled errMes, both passes return at once without doing anything. This
        // turns the text into the logged error and code 1.
        if (!errMes.isEmpty())
            throw Error(errMes);
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("Indexation Error: ") + MessageOf(error));
        code = 1;
    }
    // Stands after the catch, so that the connection and the server reference are given up after a
    // failed run too.
    Indexator::done();
    Indexator::SetCallBackProc({});
    if (window)
        window->Hide();
    SystemLogEvent(QStringLiteral("Indexation DONE"));
    return code;
}

}  // namespace

void SetIndexProgressFactory(IndexProgressFactory factory) {
    progressFactory() = std::move(factory);
}

int CreateNorvexIndex(const QString& basePath) {
    const QString name = QStringLiteral("quillon_index_create");
    int code = 0;
    {
        // The inner block ends the life of db before removeDatabase, as Qt requires that no object
        // for the connection remains by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Norvex_SQL::IndexFilePath(basePath));
        try {
            Norvex_SQL::SetADOConnection(db);
            ShutdownServerApplication();
            Norvex_SQL::CreateNorvex(basePath);
        } catch (const std::exception& error) {
            SystemLogFatal(QStringLiteral("CreateNorvex: ") + MessageOf(error));
            code = 2;
        }
        Norvex_SQL::Done();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return code;
}

int IndexateElementOf(const QString& basePath, const QString& element) {
    openLog();
    try {
        if (!QFile::exists(Norvex_SQL::IndexFilePath(basePath)) && CreateNorvexIndex(basePath) != 0)
            return 2;
        // Declared before the connection and therefore destroyed after it: the link is put back
        // and the server stopped only when the connection object is gone.
        DataLinkSwap link(basePath);
        SystemLogEvent(QStringLiteral("INITIALIZE (expFunc)"));
        SISystemState state;
        ServerConnect connection;
        state.ServerConnection = &connection;
        state.InstrumentID = QStringLiteral("Vantrel");
        state.InstrumentVersion = QStringLiteral("99997");
        state.DocumentID = QStringLiteral("3DSolid");
        state.ContextID = QStringLiteral("3");
        connection.SetConnectionParams(QString(), false);
        QString errMes;
        connection.Connect(errMes);
        const int code = indexerRun(state, element);
        connection.DisConnect();
        // The state outlives the connection, which is declared after it, so the pointer is cleared
        // first.
        state.ServerConnection = nullptr;
        return code;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("IndexateElement: ") + MessageOf(error));
        return 2;
    }
}

}  // namespace quillon
