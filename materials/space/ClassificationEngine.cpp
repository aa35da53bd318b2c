/*
 * Connects the object model's classification nodes, leaves, categories, definitions and properties
 * to classifier libraries loaded at run time. A member read goes through Read to the active
 * library; the record or the keys it returns are decoded, and linked objects are found or made by
 * ObjectsOfKeys. An outside key is the active routine's code followed by the library's own key,
 * and objects_ maps such keys to objects for each class. A save runs in steps that share created_:
 * AssignKeys makes new nodes and leaves in the library, WriteOutside sends deletions and values,
 * and TakeBackCreated undoes the creations when the save fails. Library handles are one-based
 * positions in libraries_, and Library() keeps the active one until something it was derived from
 * changes.
 */
#include "materials/space/ClassificationEngine.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/model/PersistentObjects.h"
#include "materials/space/CatalogPersistence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <unordered_map>

namespace materials {

namespace {

// The bit of a library's options that OpenLibraries tests before opening it. OpenLibrary does not
// test it, so a direct call opens a library whose bit is clear.
constexpr qint32 kLibraryEnabled = 0x8000;

// The engine whose library call may deliver keys now: the key-delivery procedure has no parameters.
TClassificationEngine* g_delivering = nullptr;

// Maps a dispatcher's address to its engine: the constructor adds the entry, the destructor erases
// it. The map is made on first use, so it does not depend on the initialization order of other
// globals.
std::unordered_map<const om::Object*, TClassificationEngine*>& Engines() {
    static std::unordered_map<const om::Object*, TClassificationEngine*> engines;
    return engines;
}

bool NameIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// The fields of each class's record, in order, as the records of the library contract lay them out (one
// description: the structures of ClassificationLibraryApi.h; a text is 256 bytes, a number 32 bits).
#define CLASSIFIER_TEXT(record, field) TRecordField{true, offsetof(record, field)}
#define CLASSIFIER_NUMBER(record, field) TRecordField{false, offsetof(record, field)}
// The position of a layout is the kind number ReadObject indexes with, and kindNames_,
// kReadMembers and kKeyTexts follow the same order: leaf, node, enumeration value, category,
// definition, property. Within a layout, texts and numbers are counted separately: in
// ExternalPropDef, Code is text 1 and PropType is number 1. Moving an entry or a field means
// changing those tables and the switch in ReadObject too.
const std::vector<TRecordLayout>& RecordLayouts() {
    static const std::vector<TRecordLayout> layouts = {
        {u"ClassificationLeaf", sizeof(TClassificationLeafRecord),
         {CLASSIFIER_TEXT(TClassificationLeafRecord, Code), CLASSIFIER_TEXT(TClassificationLeafRecord, Designation),
          CLASSIFIER_TEXT(TClassificationLeafRecord, ParentKey), CLASSIFIER_TEXT(TClassificationLeafRecord, ClassId)}},
        {u"ClassificationNode", sizeof(TClassificationNodeRecord),
         {CLASSIFIER_TEXT(TClassificationNodeRecord, Name), CLASSIFIER_TEXT(TClassificationNodeRecord, ParentKey)}},
        {u"ExternalEnum", sizeof(TClassificationEnumRecord), {CLASSIFIER_TEXT(TClassificationEnumRecord, Value)}},
        {u"ExternalPropDefCategory", sizeof(TClassificationCategoryRecord),
         {CLASSIFIER_TEXT(TClassificationCategoryRecord, Name),
          CLASSIFIER_NUMBER(TClassificationCategoryRecord, Priority)}},
        {u"ExternalPropDef", sizeof(TClassificationPropDefRecord),
         {CLASSIFIER_TEXT(TClassificationPropDefRecord, Name), CLASSIFIER_NUMBER(TClassificationPropDefRecord, Options),
          CLASSIFIER_NUMBER(TClassificationPropDefRecord, PropType), CLASSIFIER_TEXT(TClassificationPropDefRecord, Code),
          CLASSIFIER_NUMBER(TClassificationPropDefRecord, Priority),
          CLASSIFIER_TEXT(TClassificationPropDefRecord, CategoryKey)}},
        {u"ExternalProp", sizeof(TClassificationPropRecord),
         {CLASSIFIER_TEXT(TClassificationPropRecord, Value), CLASSIFIER_TEXT(TClassificationPropRecord, PropDefKey),
          CLASSIFIER_TEXT(TClassificationPropRecord, LeafKey),
          CLASSIFIER_TEXT(TClassificationPropRecord, InheritedFromKey),
          CLASSIFIER_TEXT(TClassificationPropRecord, EnumValueKey)}},
    };
    return layouts;
}
#undef CLASSIFIER_TEXT
#undef CLASSIFIER_NUMBER

// The comparison is case-sensitive and an unknown name gives null. The pointer leads into the
// static table, so it stays valid for the rest of the run.
const TRecordLayout* LayoutOf(const QString& className) {
    for (const TRecordLayout& layout : RecordLayouts())
        if (className == QStringView(layout.ClassName)) return &layout;
    return nullptr;
}

// A text for the library: UTF-8, zero-terminated.
QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// Whether a record's text is ASCII: the library's keys, codes and class ids are as a rule, and their bytes are then
// their characters, taken without decoding.
bool IsAscii(const char* text, qsizetype length) {
    // The cast to uchar keeps the bit test independent of whether char is signed. An empty text
    // counts as ASCII.
    return std::all_of(text, text + length, [](char c) { return (uchar(c) & 0x80) == 0; });
}

// Appends a record's text of `length` bytes (UTF-8) to `to`.
void AppendFieldText(QString& to, const char* text, qsizetype length) {
    // For bytes below 0x80, Latin-1 and UTF-8 mean the same characters, so the cheaper append
    // gives the same text.
    if (IsAscii(text, length)) to.append(QLatin1StringView(text, length));
    else to.append(QString::fromUtf8(text, length));
}

// `prefix` followed by a record's text of `length` bytes (UTF-8), made in one allocation: an ASCII text (keys, codes
// and class ids as a rule) is widened into the string, another decoded into it (never more characters than bytes).
QString JoinedFieldText(QStringView prefix, const char* text, qsizetype length) {
    if (!IsAscii(text, length)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The string is first made as long as the decoder could need, then cut to what it wrote.
        // With a three-character prefix and the two bytes of one Cyrillic letter, the result is
        // four characters long; without the truncate it would end in uninitialized ones.
        QString joined(prefix.size() + decoder.requiredSpace(length), Qt::Uninitialized);
        QChar* out = joined.data();
        std::copy(prefix.begin(), prefix.end(), out);
        const QChar* end = decoder.appendToBuffer(out + prefix.size(), QByteArrayView(text, length));
        joined.truncate(end - joined.constData());
        return joined;
    }
    QString joined(prefix.size() + length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(joined.data());
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), out);
    out += prefix.size();
    for (qsizetype i = 0; i < length; ++i) out[i] = char16_t(uchar(text[i]));
    return joined;
}

}  // namespace

// One loaded library with its typed entry points. An entry point the library does not export stays
// null, so callers test the pointer before calling through it.
struct TClassificationEngine::TOpenLibrary {
    QLibrary Library;
    TDllGetKeyList GetKeyList = nullptr;
    TDllCreateObject CreateObject = nullptr;
    TDllCanCreateObject CanCreateObject = nullptr;
    TDllDeleteObject DeleteObject = nullptr;
    TDllExistsObject ExistsObject = nullptr;
    TDllReadObject ReadObject = nullptr;
    TDllSetValue SetValue = nullptr;
    TDllReadMember ReadMember = nullptr;
    TDllExecuteCommand ExecuteCommand = nullptr;
    TDllValidate Validate = nullptr;
    TDllGetDesignationAndClassID GetDesignationAndClassID = nullptr;
    TDllGetLibraryInfo GetLibraryInfo = nullptr;
    // The entry points in the order of kClassificationEntryPoints.
    void Assign(void* const (&entries)[12]) {
        // The casts accept a pointer to any function, so a wrong position compiles and shows up
        // only as a call with the wrong signature. These indices, kClassificationEntryPoints and
        // LibraryFields must be changed together.
        GetKeyList = reinterpret_cast<TDllGetKeyList>(entries[0]);
        CreateObject = reinterpret_cast<TDllCreateObject>(entries[1]);
        CanCreateObject = reinterpret_cast<TDllCanCreateObject>(entries[2]);
        DeleteObject = reinterpret_cast<TDllDeleteObject>(entries[3]);
        ExistsObject = reinterpret_cast<TDllExistsObject>(entries[4]);
        ReadObject = reinterpret_cast<TDllReadObject>(entries[5]);
        SetValue = reinterpret_cast<TDllSetValue>(entries[6]);
        ReadMember = reinterpret_cast<TDllReadMember>(entries[7]);
        ExecuteCommand = reinterpret_cast<TDllExecuteCommand>(entries[8]);
        Validate = reinterpret_cast<TDllValidate>(entries[9]);
        GetDesignationAndClassID = reinterpret_cast<TDllGetDesignationAndClassID>(entries[10]);
        GetLibraryInfo = reinterpret_cast<TDllGetLibraryInfo>(entries[11]);
    }
};

namespace {
// The entry-point fields of a library object, in the order of kClassificationEntryPoints.
std::array<void**, 12> LibraryFields(TClassificationLibrary& l) {
    // OpenLibrary fills the object's fields through these pointers and CloseLibrary sets them to
    // null, so a field left out here would keep an address in an unloaded library.
    return {&l.dllGetKeyList, &l.dllCreateObject, &l.dllCanCreateObject, &l.dllDeleteObject, &l.dllExistsObject,
            &l.dllReadObject, &l.dllSetValue, &l.dllReadMember, &l.dllExecuteCommand, &l.dllValidate,
            &l.dllGetDesignationAndClassID, &l.dllGetLibraryInfo};
}
}  // namespace

// A library call that may deliver keys: this engine is the one the procedure reaches, for the call's length.
struct TClassificationEngine::TCall {
    // The previous engine is saved before it is replaced, so a call made while another engine's
    // call is still running hands delivery back to that engine at its end. The key field is
    // cleared first, so nothing of an earlier call's key remains in it.
    TCall(TClassificationEngine& engine, QStringList& target) : previous_(g_delivering), engine_(engine) {
        g_delivering = &engine;
        engine.collecting_ = &target;
        std::memset(engine.keyRecord_.Key, 0, sizeof engine.keyRecord_.Key);
        engine.keyRecord_.Deliver = &TClassificationEngine::DeliverKey;
    }
    // Once the outermost call has ended g_delivering is null again, and a key delivered then is
    // ignored by DeliverKey instead of reaching a list that no longer exists.
    ~TCall() {
        engine_.collecting_ = nullptr;
        g_delivering = previous_;
    }
    TClassificationEngine* previous_;
    TClassificationEngine& engine_;
};

TClassificationEngine::TClassificationEngine(om::System& system, TCatalogPersistence* persistence, om::Object& dispatcher)
    : system_(system), persistence_(persistence), dispatcher_(dispatcher) {
    // The class pointers must be set before the loop over the layouts, because KindOf compares
    // against them to find each layout's kind.
    const om::TypeSystem& types = system.typeSystem();
    nodeClass_ = types.classInfo(u"ClassificationNode");
    leafClass_ = types.classInfo(u"ClassificationLeaf");
    categoryClass_ = types.classInfo(u"ExternalPropDefCategory");
    propDefClass_ = types.classInfo(u"ExternalPropDef");
    propClass_ = types.classInfo(u"ExternalProp");
    enumClass_ = types.classInfo(u"ExternalEnum");
    extKey_ = types.classInfo(u"ClassificationElement")->member(u"extKey");
    for (const TRecordLayout& layout : RecordLayouts()) {
        const int kind = KindOf(*types.classInfo(QStringView(layout.ClassName)));
        // The class names are converted to UTF-8 once, since ReadObject passes one with every
        // record it asks for.
        kindNames_[kind] = QString::fromUtf16(layout.ClassName).toUtf8();
    }
    LibraryFolder = InstalledLibraryFolder();
    // From here EngineOf finds this engine, and the classifier services reach it through the
    // dispatcher.
    Engines()[&dispatcher_] = this;
    InstallClassificationServices(ModelServicesOf(system));

    // The readers and loaders outlive the engine in the system and the persistence: they do nothing once it is gone.
    self_ = std::make_shared<TClassificationEngine*>(this);
    std::shared_ptr<TClassificationEngine*> self = self_;
    for (const om::ClassInfo* cls : {nodeClass_, leafClass_, categoryClass_, propDefClass_, propClass_, enumClass_})
        system_.setOutsideReader(*cls, [self](om::Object& o, const om::MemberInfo& m) {
            if (TClassificationEngine* engine = *self) engine->Read(o, m);
        });
    // Without a persistence the engine still reads from the library; there is then no table to
    // look in and no save to take part in.
    if (persistence_) {
        for (const om::ClassInfo* cls : {nodeClass_, leafClass_, categoryClass_, propDefClass_, propClass_, enumClass_})
            persistence_->SetExtentLoader(*cls, [self, cls] {
                TClassificationEngine* engine = *self;
                return engine ? engine->KeyList(*cls) : std::vector<om::Object*>();
            });
        // These three hooks form one save. AssignKeys fills created_, WriteOutside tells new
        // objects from changed ones by it and clears it, and TakeBackCreated works through
        // whatever is still in it. After WriteOutside has finished, a reported failure finds
        // nothing to take back.
        persistence_->OnAssignOutsideKeys = [self](const std::vector<om::Object*>& dirty) {
            if (TClassificationEngine* engine = *self) engine->AssignKeys(dirty);
        };
        persistence_->OnWriteOutside = [self](const std::vector<om::Object*>& dirty) {
            if (TClassificationEngine* engine = *self) engine->WriteOutside(dirty);
        };
        persistence_->OnOutsideSaveFailed = [self] {
            if (TClassificationEngine* engine = *self) engine->TakeBackCreated();
        };
    }
    // The observer calls keep objects_ in step with deletions and restorations, through
    // objectDeleting and objectRestored.
    system_.addObserver(this);
}

TClassificationEngine::~TClassificationEngine() {
    *self_ = nullptr;
    system_.removeObserver(this);
    if (persistence_) {
        // The hooks are removed, while the readers and extent loaders stay registered and find a
        // null engine through self_.
        persistence_->OnAssignOutsideKeys = nullptr;
        persistence_->OnWriteOutside = nullptr;
        persistence_->OnOutsideSaveFailed = nullptr;
    }
    Engines().erase(&dispatcher_);
    // The library objects may be gone with their system already: only the libraries themselves are let go here.
    for (auto& library : libraries_)
        if (library) library->Library.unload();
}

// Null means that no engine serves this dispatcher; TEngineClassifier turns that into the answers
// given without a library.
TClassificationEngine* TClassificationEngine::EngineOf(const om::Object& dispatcher) {
    const auto it = Engines().find(&dispatcher);
    return it == Engines().end() ? nullptr : it->second;
}

// DeliverKey calls this from inside a library call, where an EMaterialsError passed on would have
// to travel through the library's own frames.
void TClassificationEngine::Trace(const QString& text) const {
    try {
        GetTracer().Write(text, true);
    } catch (const EMaterialsError&) {
        // a trace log that cannot be written loses the line; the program goes on
    }
}

// ---- libraries ----

QString TClassificationEngine::InstalledLibraryFolder() {
    // Qt knows the program's folder only while an application object exists; without one the
    // current folder is used. The folder's existence is not checked here.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(program).filePath(QStringLiteral("classifiers"));
}

// Turns a stored file name into the absolute path of an existing file directly in `folder`. On
// failure it returns an empty string and puts the reason in `refusal`, which is otherwise left
// untouched; OpenLibrary relies on that to tell the cases apart.
QString TClassificationEngine::LibraryFile(const QString& folder, const QString& fileName, QString& refusal) {
    QString name = fileName.trimmed();
    if (name.isEmpty()) {
        refusal = QStringLiteral("имя файла не задано");
        return QString();
    }
    // The name must be a bare file name, so that the result cannot lie outside the folder:
    // separators, a colon, two dots in a row and an embedded zero character are refused. A name
    // such as "a..b" is refused as well.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")) || name.contains(u':') ||
        name.contains(QChar(0))) {
        refusal = QStringLiteral("имя содержит путь");
        return QString();
    }
    // A catalog written on another system names the library with its suffix there.
    if (name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive)) name.chop(4);
    // "Steel.DLL" has lost its suffix above and becomes "Steel.so", "Steel" becomes the same, and
    // "Steel.so" stays. This test is case-sensitive, unlike the one for .dll.
    if (!name.endsWith(QStringLiteral(".so"))) name += QStringLiteral(".so");
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile()) {
        refusal = QStringLiteral("нет файла %1").arg(path);
        return QString();
    }
    return info.absoluteFilePath();
}

// Opens the enabled libraries that are still closed, then tells the active one which routine is
// current. It can be called again: libraries already open are passed over.
void TClassificationEngine::OpenLibraries() {
    auto* dispatcher = ModelCast<TClassificationDispatcher>(&dispatcher_);
    if (!dispatcher) return;
    for (TClassificationLibrary* library : dispatcher->libraries()) {
        // A library read from the database holds no handle yet: closed until opened here.
        if (library->get(library->M_dllHandle().index).isNull()) library->setDllHandle(0);
        // A library that cannot be opened is traced by OpenLibrary and keeps handle 0; the loop
        // goes on with the next one.
        if ((library->options() & kLibraryEnabled) && library->dllHandle() == 0) OpenLibrary(*library);
    }
    // This comes after the loop because ExecuteCommand reaches the library through its handle,
    // which is 0 until the library is open.
    if (auto* routine = dispatcher->activeRoutine()) ExecuteCommand(QStringLiteral("SetCurrentRoutine"), routine->code(), nullptr);
}

// Returns true when the library is open afterwards, including when it was open before. A missing
// entry point does not prevent opening: it is traced, and the operation that needs it does nothing
// or gives its default answer.
bool TClassificationEngine::OpenLibrary(om::Object& object) {
    auto* library = ModelCast<TClassificationLibrary>(&object);
    if (!library) return false;
    if (library->dllHandle() != 0) return true;
    QString refusal;
    const QString path = LibraryFile(LibraryFolder, library->fileName(), refusal);
    auto open = std::make_unique<TOpenLibrary>();
    if (!path.isEmpty()) {
        open->Library.setFileName(path);
        if (!open->Library.load()) refusal = open->Library.errorString();
    }
    // Covers both a name LibraryFile refused and a file the loader rejected. Nothing has been
    // stored in the object or in libraries_ yet, so there is nothing to undo.
    if (!refusal.isEmpty()) {
        Trace(QStringLiteral("Библиотека классификатора \"%1\" не открыта: %2").arg(library->fileName(), refusal));
        return false;
    }
    void* entries[12];
    for (int i = 0; i < 12; ++i)
        entries[i] = reinterpret_cast<void*>(open->Library.resolve(kClassificationEntryPoints[i]));
    // The open library's entry points, and the library object's fields in the same order.
    open->Assign(entries);
    const std::array<void**, 12> fields = LibraryFields(*library);
    for (int i = 0; i < 12; ++i) *fields[size_t(i)] = entries[i];
    QStringList missing;
    for (int i = 0; i < 12; ++i)
        if (!entries[i]) missing << QString::fromLatin1(kClassificationEntryPoints[i]);
    if (!missing.isEmpty())
        Trace(QStringLiteral("Библиотека классификатора \"%1\": нет точек входа %2").arg(library->fileName(), missing.join(u", ")));
    // The handle is the new length of the vector: the first library opened gets handle 1 and sits
    // in slot 0, which leaves 0 to mean closed.
    libraries_.push_back(std::move(open));
    // The kept answer of Library() may say that no library is active, so it is dropped and worked
    // out again with the new handle.
    active_.reset();
    library->setDllHandle(qint32(libraries_.size()));
    return true;
}

// Does nothing for an object that is no library or is already closed.
void TClassificationEngine::CloseLibrary(om::Object& object) {
    auto* library = ModelCast<TClassificationLibrary>(&object);
    if (!library || library->dllHandle() == 0) return;
    const size_t index = size_t(library->dllHandle() - 1);
    // active_ holds a plain pointer into libraries_, so it has to go before the slot is emptied.
    active_.reset();
    library->setDllHandle(0);
    for (void** field : LibraryFields(*library)) *field = nullptr;
    // The slot is emptied but not removed, because the handles of the other libraries are
    // positions: with handles 1 to 3 open, closing 2 must leave 3 pointing at slot 2. The range
    // test covers a handle that belongs to no slot.
    if (index < libraries_.size() && libraries_[index]) {
        libraries_[index]->Library.unload();
        libraries_[index].reset();
    }
}

om::Object* TClassificationEngine::ActiveLibrary() const {
    auto* dispatcher = ModelCast<TClassificationDispatcher>(&dispatcher_);
    return dispatcher ? dispatcher->activeLibrary() : nullptr;
}

// Gives the open library that is active now, or null, and through `prefix` the code of its active
// routine. The prefix is set even when the library is null, so callers test the library first. The
// pointer must not be kept across a call to CloseLibrary.
TClassificationEngine::TOpenLibrary* TClassificationEngine::Library(QString* prefix) const {
    // The active library and its routine's code are derived members: what they were is kept until the object system
    // says that one of them (or the handle or the code read) may have changed. Every read of the classifier asks.
    if (!active_ || !active_->Valid) {
        // A new subscriber each time: what the last one still waits for reaches nobody.
        active_ = std::make_unique<TActive>();
        TActive& a = *active_;
        auto* dispatcher = ModelCast<TClassificationDispatcher>(&dispatcher_);
        if (dispatcher) {
            TClassificationLibrary* library = dispatcher->activeLibrary();
            // Each step towards the answer is subscribed to, even when it gives null: if there is
            // no active library yet, choosing one later still makes the kept answer invalid.
            system_.subscribe(*dispatcher, dispatcher->M_activeLibrary(), a);
            if (library) {
                const qint32 handle = library->dllHandle();
                system_.subscribe(*library, library->M_dllHandle(), a);
                TClassificationRoutine* routine = library->activeRoutine();
                system_.subscribe(*library, library->M_activeRoutine(), a);
                if (routine) {
                    a.Prefix = routine->code();
                    system_.subscribe(*routine, routine->M_code(), a);
                }
                // Handle 0, a handle beyond the vector and the slot of a closed library each end
                // as a null library.
                if (handle > 0 && size_t(handle) <= libraries_.size()) a.Library = libraries_[size_t(handle - 1)].get();
            }
        }
    }
    if (prefix) *prefix = active_->Prefix;
    return active_->Library;
}

// ---- operations ----

bool TClassificationEngine::CanCreateObject(const QString& expression, const QString& externalKey) {
    // Without a library, or without this entry point, the answer is no.
    TOpenLibrary* library = Library();
    if (!library || !library->CanCreateObject) return false;
    // The temporary byte arrays live until the end of the whole expression, so their pointers are
    // good for the length of the library call. A library that kept them would hold dangling
    // pointers.
    return library->CanCreateObject(Utf8(expression).constData(), Utf8(StripRoutinePrefix(externalKey)).constData()) != 0;
}

bool TClassificationEngine::ValidateValue(const QString& expression, const QString& externalKey, const QString& data,
                                          QString& constraints) {
    // With nothing to ask, any value counts as valid and `constraints` keeps what the caller put
    // there.
    TOpenLibrary* library = Library();
    if (!library || !library->Validate) return true;
    const char* text = nullptr;
    const bool valid = library->Validate(Utf8(expression).constData(), Utf8(StripRoutinePrefix(externalKey)).constData(),
                                         Utf8(data).constData(), &text) != 0;
    // The text belongs to the library, so it is copied at once and not freed here. At most 4096
    // bytes are taken, which bounds the scan if the terminator is missing; a null pointer gives an
    // empty string.
    constraints = text ? QString::fromUtf8(text, qsizetype(strnlen(text, 4096))) : QString();
    return valid;
}

// `data` is handed to the library unchanged. False means either that the library answered 0 or
// that it could not be asked.
bool TClassificationEngine::ExecuteCommand(const QString& command, const QString& value, void* data) {
    TOpenLibrary* library = Library();
    if (!library || !library->ExecuteCommand) return false;
    return library->ExecuteCommand(Utf8(command).constData(), Utf8(value).constData(), data) != 0;
}

// Sends the state of each filter of the active routine, the disabled ones too, so the library ends
// with the model's settings whatever it had before. The commands' answers are ignored.
void TClassificationEngine::ApplyFilters() {
    auto* dispatcher = ModelCast<TClassificationDispatcher>(&dispatcher_);
    TClassificationRoutine* routine = dispatcher ? dispatcher->activeRoutine() : nullptr;
    if (!routine || !Library()) return;
    for (TClassificationFilter* filter : routine->filters())
        ExecuteCommand(filter->enabled() ? QStringLiteral("SetFilterOn") : QStringLiteral("SetFilterOff"), filter->code(),
                       nullptr);
}

// Walks the classifier from its root nodes and has the external members of the objects it reaches
// fetched again. It goes down through the child lists as they are held, without asking the library
// for lists that were not read.
void TClassificationEngine::InvalidateClassifierTree() {
    std::vector<om::Object*> roots;
    for (om::Object* node : KeyList(*nodeClass_))
        if (!node->isDeleted() && !node->get(u"partOfG").toObject()) roots.push_back(node);
    // Depth first; the nodes seen are remembered, so that a cycle the library reports ends.
    std::vector<om::Object*> pending(roots.rbegin(), roots.rend());
    QSet<om::Object*> seen;
    while (!pending.empty()) {
        om::Object* object = pending.back();
        pending.pop_back();
        // An object reached through two parents can be pushed twice before its first visit, so the
        // test is made when it is taken off the stack.
        if (seen.contains(object) || object->isDeleted()) continue;
        seen.insert(object);
        std::vector<om::Object*> children;
        // The children are taken before the refetch below touches this node's own members, so the
        // walk follows the list as it was held on arrival.
        if (object->classInfo().isA(nodeClass_)) children = system_.heldList(object, *nodeClass_->member(u"partsG"));
        for (const om::MemberInfo* m : object->classInfo().members)
            if (m->external) system_.refetch(object, *m);
        // Pushing in reverse keeps the list's order: for children A, B, C the stack ends with A on
        // top, and A is visited first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
}

// ---- keys ----

QString TClassificationEngine::StripRoutinePrefix(const QString& key) { return key.mid(3, kFieldSize - 1); }

// With routine code "ABC", key "17" becomes "ABC17", and StripRoutinePrefix cuts the first three
// characters to get "17" back, so a code has to be three characters long. The result is empty when
// there is no library or no routine; an empty key gives the bare prefix, which CollectKeys uses.
QString TClassificationEngine::AddRoutinePrefix(const QString& key) {
    QString prefix;
    if (!Library(&prefix) || prefix.isEmpty()) return QString();
    return prefix + key;
}

QString TClassificationEngine::MakeExternalKeyID(const QString& key) { return QStringLiteral("EK_") + key; }

QString TClassificationEngine::InternalRowsCondition(int count) {
    return TCatalogPersistence::KeysCondition(QStringLiteral("EXTKEY"), count);
}

// The library calls this once for each key, after writing the key into the engine's record. The
// call carries no arguments, so the engine comes from g_delivering and the target list from
// collecting_, both set by TCall.
void TClassificationEngine::DeliverKey() {
    TClassificationEngine* engine = g_delivering;
    if (!engine || !engine->collecting_) return;
    if (engine->prefix_.isEmpty()) return;  // no routine active: the key is dropped
    const char* field = engine->keyRecord_.Key;
    // The length is bounded by the field's size, because a key that fills the field leaves no room
    // for a terminating zero.
    const qsizetype length = qsizetype(strnlen(field, kFieldSize));
    // The key is written behind the prefix into the one string it becomes.
    QString key = JoinedFieldText(engine->prefix_, field, length);
    // A longer key could not be held as an extKey, and cutting it could make two keys equal, so it
    // is left out of the list and traced. The message states the limit without the three
    // characters of the prefix.
    if (key.size() > kExtKeyLength) {
        engine->Trace(QStringLiteral("Ключ объекта классификатора \"%1\" длиннее %2 символов и пропущен")
                          .arg(FieldText(field))
                          .arg(kExtKeyLength - 3));
        return;
    }
    engine->collecting_->append(std::move(key));
}

// A null `role` asks for the keys of a whole class; otherwise the keys linked to one object
// through that role are read, and `nativeKey` must then not be null. Keys come back with their
// prefix, in the order of delivery and with repeats kept.
QStringList TClassificationEngine::CollectKeys(const QString& className, const QString* nativeKey, const QString* role) {
    QStringList keys;
    TOpenLibrary* library = Library();
    if (!library) return keys;
    // The prefix is worked out once before the call, so DeliverKey need not ask for it with every
    // key.
    prefix_ = AddRoutinePrefix(QString());
    // The guard is declared after `keys` and therefore ends before it, so collecting_ does not
    // outlive the list it points to.
    TCall call(*this, keys);
    if (!role) {
        if (library->GetKeyList) library->GetKeyList(Utf8(className).constData(), &keyRecord_);
    } else if (library->ReadMember) {
        library->ReadMember(Utf8(className).constData(), Utf8(*nativeKey).constData(), Utf8(*role).constData(), &keyRecord_);
    }
    return keys;
}

std::vector<om::Object*> TClassificationEngine::KeyList(const om::ClassInfo& cls) {
    // Definitions, values and enumeration values have no list of their own: they are reached through links.
    if (&cls != nodeClass_ && &cls != leafClass_ && &cls != categoryClass_) return system_.allInstances(cls);
    return ObjectsOfKeys(cls, CollectKeys(cls.name, nullptr, nullptr));
}

// Returns one object for each key, in the same positions and without nulls. Objects come from
// memory, then from the stored rows, and are otherwise made new. For keys A, B, C with A in memory
// and B stored, A is found in the first pass, B is loaded, and C becomes a new outside object.
std::vector<om::Object*> TClassificationEngine::ObjectsOfKeys(const om::ClassInfo& cls, const QStringList& extKeys) {
    QHash<QString, om::Object*>& known = objects_[&cls];
    // The objects in memory are found with one look-up a key; only the others are looked up again below.
    std::vector<om::Object*> result(size_t(extKeys.size()), nullptr);
    qsizetype missing = 0;
    for (qsizetype i = 0; i < extKeys.size(); ++i) {
        om::Object* o = known.value(extKeys[i]);
        // A deleted object still in the map counts as missing and is replaced below.
        if (o && !o->isDeleted()) result[size_t(i)] = o;
        else ++missing;
    }
    if (missing == 0) return result;
    // The counter tells GiveLink that the map may have changed, so that it does not take its
    // remembered target again.
    ++mapChanges_;
    // A node's list brings thousands of keys at once: the map grows once, not by doubling on the way.
    known.reserve(known.size() + missing);
    // Rows of the keys, each key a bound parameter; only keys the table holds are asked for.
    if (persistence_) {
        // Asking for stored keys first avoids a query for keys that have no row, which may be
        // thousands in a classifier seen for the first time.
        const QSet<QString>& stored = StoredKeys(cls);
        QStringList rows;
        if (!stored.isEmpty())
            for (qsizetype i = 0; i < extKeys.size(); ++i)
                if (!result[size_t(i)] && stored.contains(extKeys[i])) rows << extKeys[i];
        if (!rows.isEmpty())
            for (om::Object* o : persistence_->LoadByKeys(cls, QStringLiteral("EXTKEY"), rows))
                known.insert(system_.heldValue(o, *extKey_).toString(), o);
    }
    for (qsizetype i = 0; i < extKeys.size(); ++i) {
        if (result[size_t(i)]) continue;
        // The reference puts the object made below straight into the map, so a key repeated in the
        // list finds it there on its second turn instead of getting a second object.
        om::Object*& o = known[extKeys[i]];
        if (!o || o->isDeleted()) {
            o = system_.loadOutsideObject(cls);
            system_.setLoadedValue(o, *extKey_, extKeys[i]);
        }
        result[size_t(i)] = o;
    }
    return result;
}

// Requires a persistence; ObjectsOfKeys checks for one before it calls.
const QSet<QString>& TClassificationEngine::StoredKeys(const om::ClassInfo& cls) {
    auto it = storedKeys_.find(&cls);
    if (it != storedKeys_.end()) return it.value();
    // The entry is made before the query, so a class without a table or with no rows keeps an
    // empty set and is not queried again.
    QSet<QString>& keys = storedKeys_[&cls];
    // The keys of the class's rows, read once: the table's name is the model's, no outside text reaches the statement.
    const int table = persistence_->Mapping().Storage(cls).MainTable;
    if (table >= 0) {
        QSqlQuery query = persistence_->Select(
            QStringLiteral("SELECT EXTKEY FROM %1").arg(persistence_->Mapping().Table(table).Name));
        while (query.next()) keys.insert(query.value(0).toString());
    }
    return keys;
}

// Gives the object of a full key, or null when the key is empty or too long, the class is
// abstract, or the library does not know the key. An object already in memory is returned without
// asking the library.
om::Object* TClassificationEngine::ObjectByExternalKey(const om::ClassInfo& cls, const QString& extKey) {
    if (extKey.isEmpty() || extKey.size() > kExtKeyLength) return nullptr;
    const om::ClassInfo* concrete = &cls;
    if (concrete->abstract) return nullptr;
    if (om::Object* o = objects_[concrete].value(extKey); o && !o->isDeleted()) return o;
    TOpenLibrary* library = Library();
    if (!library || !library->ExistsObject) return nullptr;
    // The library is asked first because ObjectsOfKeys would make an object for whatever key it is
    // given.
    if (!library->ExistsObject(nullptr, Utf8(StripRoutinePrefix(extKey)).constData())) return nullptr;
    return ObjectsOfKeys(*concrete, {extKey}).front();
}

// ---- decoding ----

QString TClassificationEngine::FieldText(const char* field, int size) {
    // A text may fill its field without a terminating zero, so the search stops at the field's
    // size.
    const qsizetype length = qsizetype(strnlen(field, size_t(size)));
    return JoinedFieldText(QStringView(), field, length);
}

int TClassificationEngine::RecordSize(const QString& className) {
    const TRecordLayout* layout = LayoutOf(className);
    return layout ? int(layout->Size) : 0;
}

// Decodes a record given as bytes, whatever its length: a longer one is cut, and a shorter one is
// filled with zeros so that the fields it lacks read as empty texts or 0. An unknown class gives
// an empty result.
TClassificationRecordFields TClassificationEngine::DecodeRecord(const QString& className, const QByteArray& record) {
    const TRecordLayout* layout = LayoutOf(className);
    if (!layout) return TClassificationRecordFields();
    const int size = int(layout->Size);
    QByteArray buffer = record;  // shared, not copied, when it has the record's size
    if (buffer.size() > size) buffer.truncate(size);
    if (buffer.size() < size) buffer.append(QByteArray(size - buffer.size(), '\0'));
    const TFields decoded = DecodeFields(*layout, buffer.constData());
    TClassificationRecordFields fields;
    for (int i = 0; i < decoded.TextCount; ++i) fields.Texts << decoded.Texts[i];
    fields.Numbers.assign(decoded.Numbers, decoded.Numbers + decoded.NumberCount);
    return fields;
}

// Bit i of `keyTexts` leaves text i undecoded, with just a pointer to its bytes in Fields[i]. For
// a definition, 1 << 2 picks its third text, CategoryKey. These pointers lead into `record`, which
// must outlive the result.
TClassificationEngine::TFields TClassificationEngine::DecodeFields(const TRecordLayout& layout, const char* record,
                                                                   unsigned keyTexts) {
    TFields fields;
    for (const TRecordField& field : layout.Fields) {
        if (field.Text) {
            if (fields.TextCount < int(std::size(fields.Texts))) {
                const int at = fields.TextCount++;
                fields.Fields[at] = record + field.Offset;
                if (!(keyTexts & (1u << at))) fields.Texts[at] = FieldText(record + field.Offset);
            }
        } else if (fields.NumberCount < int(std::size(fields.Numbers))) {
            // Copying the bytes avoids relying on the record being aligned for a 32-bit read.
            std::memcpy(&fields.Numbers[fields.NumberCount++], record + field.Offset, sizeof(qint32));
        }
    }
    return fields;
}

// ---- reading ----

const om::MemberInfo& TClassificationEngine::Member(const om::ClassInfo& cls, const char16_t* name) {
    // A few dozen members of six classes, looked up by the addresses of the class and of the name's literal.
    for (const TMemberEntry& e : members_)
        if (e.Class == &cls && e.Name == name) return *e.Member;
    const om::MemberInfo* found = cls.member(QStringView(name));
    if (!found) throw EMaterialsError(QStringLiteral("%1.%2").arg(cls.name, QString::fromUtf16(name)));
    // The name is kept and compared as an address, so it must be a string that lives as long as
    // the engine, such as a literal. The same text at another address is looked up once more and
    // gives the same member.
    members_.push_back({&cls, name, found});
    return *found;
}

// Keeps the members of one class for each kind, and looks them up again when an object of another
// class of that kind is read. The result is an array in the order below, with null after the last
// name; ReadObject uses its positions directly.
const om::MemberInfo* const* TClassificationEngine::ReadMembers(int kind, const om::ClassInfo& cls) {
    // The members a read of each kind gives, in the order ReadObject gives them.
    static constexpr const char16_t* kReadMembers[6][kMaxReadMembers] = {
        {u"code", u"designation", u"extClassID", u"partOfM"},
        {u"name", u"partOfG"},
        {u"value"},
        {u"name", u"priority"},
        {u"name", u"options", u"propType", u"code", u"priority", u"category"},
        {u"value", u"externalPropDef", u"classificationLeaf", u"inhFrom", u"enumValue", u"numberOriginal"},
    };
    TReadMembers& found = readMembers_[size_t(kind)];
    if (found.Class != &cls) {
        for (int i = 0; i < kMaxReadMembers; ++i)
            found.Members[i] = kReadMembers[kind][i] ? &Member(cls, kReadMembers[kind][i]) : nullptr;
        found.Class = &cls;
    }
    return found.Members;
}

// Returns the previous string when the bytes are the same, so neighbouring leaves of one class
// share their text instead of decoding it again. Valid tells an empty text already kept from
// nothing kept yet.
QString TClassificationEngine::RepeatedText(TRepeatedText& last, const char* field) {
    const QByteArrayView bytes(field, qsizetype(strnlen(field, kFieldSize)));
    if (!last.Valid || last.Bytes != bytes) {
        last.Text = FieldText(field);
        last.Bytes = bytes.toByteArray();
        last.Valid = true;
    }
    return last.Text;
}

// Walks up the superclasses, so an object of a derived class is read with its base's record. A
// class outside the classification gives -1.
int TClassificationEngine::KindOf(const om::ClassInfo& cls) const {
    for (const om::ClassInfo* c = &cls; c; c = c->superclass) {
        if (c == leafClass_) return kLeaf;
        if (c == nodeClass_) return kNode;
        if (c == enumClass_) return kEnum;
        if (c == categoryClass_) return kCategory;
        if (c == propDefClass_) return kPropDef;
        if (c == propClass_) return kProp;
    }
    return -1;
}

// Gives the name the library knows, even for an object of a derived class. An empty result marks
// an object that is not one of the six classes, and callers use it to pass such objects over.
QString TClassificationEngine::ClassNameOf(const om::Object& object) const {
    for (const om::ClassInfo* c = &object.classInfo(); c; c = c->superclass)
        if (c == nodeClass_ || c == leafClass_ || c == categoryClass_ || c == propDefClass_ || c == propClass_ ||
            c == enumClass_)
            return c->name;
    return QString();
}

QString TClassificationEngine::NativeKey(om::Object& object) const {
    return StripRoutinePrefix(system_.heldValue(&object, *extKey_).toString());
}

// Writes the native key into the caller's buffer without making a string for plain ASCII keys. The
// returned pointer is that buffer and lasts as long as `text`; an object without a key gives an
// empty text.
const char* TClassificationEngine::NativeKeyText(om::Object& object, TNativeKeyText& text) const {
    const QString* key = std::get_if<QString>(&system_.heldValueRef(&object, *extKey_));
    const QStringView native = key ? QStringView(*key).mid(3, kFieldSize - 1) : QStringView();
    // The keys are ASCII as a rule: their bytes are the characters' own, written into the buffer once.
    char* out = text.Bytes;
    for (const QChar c : native) {
        // At the first other character the whole key is encoded again from its start, replacing
        // the bytes written so far. For "1" followed by one Cyrillic letter the buffer ends with
        // three bytes and a zero.
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = native.toUtf8();  // at most three bytes a character: it fits
            std::memcpy(text.Bytes, utf8.constData(), size_t(utf8.size()));
            out = text.Bytes + utf8.size();
            break;
        }
        *out++ = char(c.unicode());
    }
    *out = '\0';
    return text.Bytes;
}

void TClassificationEngine::Give(om::Object& object, const om::MemberInfo& member, om::Value value) {
    if (object.memberModified(member.index)) return;  // what the user changed stays until it is saved
    system_.setLoadedValue(&object, member, std::move(value));
}

// Sets a single link from the native key in a record, finding or making the target. `nativeKey`
// points into that record, so its bytes are read here and copied where they are kept.
void TClassificationEngine::GiveLink(om::Object& object, const om::MemberInfo& member, const QString& prefix,
                                     const char* nativeKey, bool optional) {
    // A link is set only while it holds no object.
    if (system_.heldValueRef(&object, member).toObject()) return;
    // An empty key means no linked object. For an optional link, null is set even if the member
    // was modified; for the others a modified member is left as it is.
    if (!*nativeKey) {
        if (optional || !object.memberModified(member.index)) system_.setLoadedLink(&object, member, nullptr);
        return;
    }
    if (prefix.isEmpty()) return;
    const qsizetype length = qsizetype(strnlen(nativeKey, kFieldSize));
    const QByteArrayView native(nativeKey, length);
    // The leaves of a node read one after another link to the same node: the object found last is taken again
    // while the map of keys has not changed since, without putting its key together and hashing it.
    TLastLink& last = lastLink_;
    if (last.Target && last.Changes == mapChanges_ && last.Class == member.target && last.Native == native &&
        last.Prefix == prefix && !last.Target->isDeleted()) {
        system_.setLoadedLink(&object, member, last.Target);
        return;
    }
    // The key is put together in a buffer the engine keeps, from the record's bytes: no new string for each link read.
    linkKey_.resize(0);
    linkKey_.append(prefix);
    AppendFieldText(linkKey_, nativeKey, length);
    // DeliverKey leaves out keys of this length too; here the link stays as it was, without a
    // trace.
    if (linkKey_.size() > kExtKeyLength) return;
    const auto known = objects_.constFind(member.target);
    om::Object* target = known == objects_.cend() ? nullptr : known->value(linkKey_);
    // The map is tried first with the reused buffer; ObjectsOfKeys, which needs a list, is called
    // just for targets not in memory.
    if (!target || target->isDeleted()) target = ObjectsOfKeys(*member.target, {QString(linkKey_)}).front();
    // The counter is taken after ObjectsOfKeys, which may have raised it; an earlier value would
    // make the next comparison fail.
    last = {member.target, prefix, native.toByteArray(), target, mapChanges_};
    system_.setLoadedLink(&object, member, target);
}

// A multiple link is fetched alone, while a single member brings the object's whole record:
// reading a leaf's code gives its designation, class id and parent as well. With no library active
// the object is left as it is.
void TClassificationEngine::Read(om::Object& object, const om::MemberInfo& member) {
    QString prefix;
    TOpenLibrary* library = Library(&prefix);
    if (!library) return;
    if (member.isMulti()) ReadMultiLink(object, member);
    else ReadObject(object, *library, prefix);
}

void TClassificationEngine::ReadObject(om::Object& object, TOpenLibrary& library, const QString& prefix) {
    if (!library.ReadObject) return;
    const int kind = KindOf(object.classInfo());
    if (kind < 0) return;
    TNativeKeyText nativeKey;
    const char* nativeText = NativeKeyText(object, nativeKey);
    // An object without an outside key, such as a new one before its save, has nothing in the
    // library to read.
    if (!*nativeText) return;
    const TRecordLayout& layout = RecordLayouts()[size_t(kind)];
    // The largest record is five texts: the buffer lives on the stack.
    alignas(8) char record[sizeof(TClassificationPropRecord)];
    static_assert(sizeof(record) >= sizeof(TClassificationPropDefRecord) && sizeof(record) >= sizeof(TClassificationLeafRecord));
    // What the library leaves unfilled must read as an empty text or 0, not as whatever was on the
    // stack.
    std::memset(record, 0, layout.Size);
    if (kind == kPropDef) {
        // Prepared: options 0, property type 2, code empty.
        const qint32 two = 2;
        // A library that does not fill in the property type leaves 2 in place, the same value an
        // out-of-range type is turned into below.
        std::memcpy(record + offsetof(TClassificationPropDefRecord, PropType), &two, sizeof two);
    }
    library.ReadObject(kindNames_[size_t(kind)].constData(), nativeText, record);
    // The texts that are keys of linked objects, by kind: their objects are found from the record's bytes. A leaf's
    // class id is left in the record too: the leaves of a node share a few.
    static constexpr unsigned kKeyTexts[] = {1u << 2 | 1u << 3, 1u << 1, 0, 0, 1u << 2, 0x1Eu};
    // A leaf's mask is binary 1100, which leaves ParentKey and ClassId as bytes. A property's 0x1E
    // covers texts 1 to 4, its four keys, so just its value is decoded.
    TFields f = DecodeFields(layout, record, kKeyTexts[kind]);
    // The members a read gives, in the order of kReadMembers.
    const om::MemberInfo* const* m = ReadMembers(kind, object.classInfo());
    switch (kind) {
    case kNode:
        Give(object, *m[0], f.Texts[0]);
        // The parent is optional because a root node has none.
        GiveLink(object, *m[1], prefix, f.Fields[1], true);
        break;
    case kLeaf:
        // The leaf's record holds its designation and class id too: no second call for them.
        Give(object, *m[0], std::move(f.Texts[0]));
        Give(object, *m[1], std::move(f.Texts[1]));
        Give(object, *m[2], RepeatedText(lastClassId_, f.Fields[3]));
        GiveLink(object, *m[3], prefix, f.Fields[2], false);
        break;
    case kEnum: Give(object, *m[0], f.Texts[0]); break;
    case kCategory:
        Give(object, *m[0], f.Texts[0]);
        Give(object, *m[1], f.Numbers[0]);
        break;
    case kPropDef: {
        Give(object, *m[0], f.Texts[0]);
        Give(object, *m[1], f.Numbers[0]);
        const qint32 type = f.Numbers[1];
        // Types 0 to 3 are taken as they come; another number, such as 7 or -1, becomes 2.
        Give(object, *m[2], type >= 0 && type <= 3 ? type : qint32(2));
        Give(object, *m[3], f.Texts[1]);
        Give(object, *m[4], f.Numbers[2]);
        GiveLink(object, *m[5], prefix, f.Fields[2], false);
        break;
    }
    case kProp: {
        Give(object, *m[0], f.Texts[0]);
        GiveLink(object, *m[1], prefix, f.Fields[1], false);
        GiveLink(object, *m[2], prefix, f.Fields[2], false);
        GiveLink(object, *m[3], prefix, f.Fields[3], true);
        GiveLink(object, *m[4], prefix, f.Fields[4], true);
        // The links must have been given by now, since this follows the one to the definition.
        // Asking for the definition's propType may read its record in turn; that read uses the
        // definition kind's own slot in ReadMembers, so `m` stays good.
        om::Object* definition = object.get(u"externalPropDef").toObject();
        if (definition && definition->get(u"propType").toInt() == 0) {
            double number = 0;
            // The value is taken from the object and not from the record, so a value the user
            // changed gives the number that belongs to it. Text that is no number gives 0.
            if (!TryParseFloat(object.get(u"value").toString(), number)) number = 0;
            Give(object, *m[5], number);
        }
        break;
    }
    }
}

// Takes a leaf's code, designation and class id from the library again, after the leaf was created
// or one of its properties was written. Members the user modified keep their values, because Give
// passes them over.
void TClassificationEngine::ReadDesignation(om::Object& leaf, TOpenLibrary& library, const QByteArray& native) {
    if (!library.GetDesignationAndClassID || native.isEmpty()) return;
    TClassificationLeafRecord record{};
    library.GetDesignationAndClassID(native.constData(), &record);
    const om::ClassInfo& cls = leaf.classInfo();
    Give(leaf, Member(cls, u"extClassID"), FieldText(record.ClassId));
    Give(leaf, Member(cls, u"designation"), FieldText(record.Designation));
    Give(leaf, Member(cls, u"code"), FieldText(record.Code));
}

// Reads a list of links by collecting the keys the library delivers for the member and turning
// them into objects, in the order of delivery.
void TClassificationEngine::ReadMultiLink(om::Object& object, const om::MemberInfo& member) {
    const QString className = ClassNameOf(object);
    bool read = false;
    if (className == u"ClassificationNode") read = NameIs(member, u"partsG") || NameIs(member, u"partsM");
    else if (className == u"ClassificationLeaf") read = NameIs(member, u"externalProp");
    else if (className == u"ExternalPropDefCategory") read = NameIs(member, u"externalPropDef");
    else if (className == u"ExternalPropDef") read = NameIs(member, u"externalProp") || NameIs(member, u"externalEnum");
    // A list the user changed is kept, like a single value in Give.
    if (object.memberModified(member.index)) return;
    const QString native = NativeKey(object);
    // A link the library is not asked for, or an object without a key, gets an empty list.
    if (!read || native.isEmpty()) {
        system_.setLoadedLinks(&object, member, {});
        return;
    }
    const QStringList keys = CollectKeys(className, &native, &member.name);
    system_.setLoadedLinks(&object, member, ObjectsOfKeys(*member.target, keys));
}

// ---- writing ----

void TClassificationEngine::AssignKeys(const std::vector<om::Object*>& dirty) {
    // Entries left by an earlier save must not be taken for objects made in this one.
    created_.clear();
    TOpenLibrary* library = Library();
    if (!library) return;
    // Only the classification's own objects have an outside key (the others have no such member to read).
    for (om::Object* o : dirty)
        if (!o->isDeleted() && o->classInfo().isA(extKey_->owner) && system_.heldValue(o, *extKey_).toString().isEmpty())
            CreateInLibrary(*o);
}

void TClassificationEngine::WriteOutside(const std::vector<om::Object*>& dirty) {
    TOpenLibrary* library = Library();
    // created_ is dropped, but pendingDeletes_ stays for a later save that has a library.
    if (!library) {
        created_.clear();
        return;
    }
    // These deletions go first: they concern objects that left memory before they were stored.
    for (const auto& [className, native] : pendingDeletes_)
        if (library->DeleteObject) library->DeleteObject(Utf8(className).constData(), Utf8(native).constData());
    pendingDeletes_.clear();
    for (om::Object* o : dirty) {
        const QString className = ClassNameOf(*o);
        if (className.isEmpty()) continue;
        if (o->isDeleted()) {
            // Deletions of the other classes are not passed to the library.
            if ((className == u"ClassificationNode" || className == u"ClassificationLeaf") && library->DeleteObject) {
                const QString native = NativeKey(*o);
                if (!native.isEmpty()) library->DeleteObject(Utf8(className).constData(), Utf8(native).constData());
            }
            continue;
        }
        // An object made in this save already exists in the library. It is recognized by its
        // address and needs its name sent or its designation read, not the update of changed
        // members.
        const auto made = std::find_if(created_.begin(), created_.end(), [&](const TCreated& c) { return c.Object == o; });
        if (made == created_.end()) {
            UpdateInLibrary(*o);
        } else if (className == u"ClassificationNode") {
            // A new node's name goes to the library with the other values.
            if (library->SetValue)
                library->SetValue("ClassificationNode", Utf8(made->NativeKey).constData(), Utf8(o->get(u"name").toString()).constData());
        } else {
            // CreateInLibrary records nodes and leaves only, so what gets here is a new leaf. Its
            // designation and class id are the library's to give.
            ReadDesignation(*o, *library, Utf8(made->NativeKey));
        }
    }
    // The objects are written now, so nothing remains for TakeBackCreated to undo.
    created_.clear();
}

// Deletes in the library what this save made there and takes the keys from the objects again. With
// an empty key they are created anew by the next AssignKeys.
void TClassificationEngine::TakeBackCreated() {
    TOpenLibrary* library = Library();
    for (const TCreated& c : created_) {
        if (library && library->DeleteObject) library->DeleteObject(Utf8(c.ClassName).constData(), Utf8(c.NativeKey).constData());
        const QString key = system_.heldValue(c.Object, *extKey_).toString();
        // CreateInLibrary records an object before it checks and sets its key. If it threw in
        // between, the object holds no key and was not put into the map.
        if (key.isEmpty()) continue;
        objects_[&c.Object->classInfo()].remove(key);
        ++mapChanges_;
        system_.setLoadedValue(c.Object, *extKey_, QString());
    }
    created_.clear();
}

// Makes a new node or leaf under its parent in the library and gives the object the key it
// returns. The caller has checked that a library is active. AssignKeys works in list order, so a
// new parent must come before its child for the parent's key to be passed.
void TClassificationEngine::CreateInLibrary(om::Object& object) {
    TOpenLibrary* library = Library();
    const QString className = ClassNameOf(object);
    if (className != u"ClassificationNode" && className != u"ClassificationLeaf") return;
    if (!library->CreateObject) return;
    const bool node = className == u"ClassificationNode";
    om::Object* parent = object.get(node ? u"partOfG" : u"partOfM").toObject();
    const QString parentKey = parent ? NativeKey(*parent) : QString();
    // The buffer is zeroed, so a library that refuses and writes nothing leaves an empty key,
    // which raises the exception below.
    char buffer[kFieldSize] = {};
    library->CreateObject(Utf8(className).constData(), Utf8(parentKey).constData(), buffer);
    const QString native = FieldText(buffer);
    // What the library made is taken back should the save fail from here on.
    if (!native.isEmpty()) created_.push_back({className, native, &object});
    const QString key = AddRoutinePrefix(native);
    if (native.isEmpty() || key.isEmpty())
        throw EMaterialsError(QStringLiteral("Библиотека классификатора не создала объект."));
    if (key.size() > kExtKeyLength) {
        Trace(QStringLiteral("Ключ объекта классификатора \"%1\" длиннее %2 символов и пропущен").arg(native).arg(kExtKeyLength - 3));
        // The object is already in created_, so TakeBackCreated can delete from the library what
        // cannot be kept here.
        throw EMaterialsError(QStringLiteral("Ключ нового объекта классификатора длиннее %1 символов.").arg(kExtKeyLength - 3));
    }
    // The key goes to the object and the map together; later reads and links then find this object
    // rather than make a second one for the key.
    system_.setLoadedValue(&object, *extKey_, key);
    objects_[&object.classInfo()].insert(key, &object);
    ++mapChanges_;
}

// Sends a node's changed name or a property's changed value; other classes and members are not
// written. WriteOutside has made sure of an active library.
void TClassificationEngine::UpdateInLibrary(om::Object& object) {
    TOpenLibrary* library = Library();
    const QString className = ClassNameOf(object);
    const om::ClassInfo& cls = object.classInfo();
    const QString native = NativeKey(object);
    if (native.isEmpty() || !library->SetValue) return;
    // The values go out as the objects hold them, read through their persistent views.
    if (className == u"ClassificationNode") {
        const om::MemberInfo& name = *cls.member(u"name");
        if (!object.memberModified(name.index)) return;
        if (const auto node = PersistentOf<IPersistentClassificationNode>(object))
            library->SetValue("ClassificationNode", Utf8(native).constData(), Utf8(node->Get_name()).constData());
        return;
    }
    if (className != u"ExternalProp") return;
    const om::MemberInfo& value = *cls.member(u"value");
    const om::MemberInfo& number = *cls.member(u"numberOriginal");
    // Either member may carry the change: the definition's type decides below which of them is
    // sent.
    if (!object.memberModified(value.index) && !object.memberModified(number.index)) return;
    const auto property = PersistentOf<IPersistentExternalProp>(object);
    if (!property) return;
    om::Object* definition = object.get(u"externalPropDef").toObject();
    QString text;
    if (definition && definition->get(u"propType").toInt() == 0) {
        // Fifteen significant digits leave out the noise of the binary form, so 0.1 goes out as
        // "0.1". The point then becomes the program's decimal separator: 2.5 is sent as "2,5"
        // where that is a comma.
        text = QString::number(property->Get_numberOriginal(), 'g', 15);
        text.replace(u'.', DecimalSeparator());
    } else {
        text = property->Get_value();
    }
    library->SetValue("ExternalProp", Utf8(native).constData(), Utf8(text).constData());
    // A leaf's designation may depend on its properties, so it is asked for after the new value
    // has been set.
    if (om::Object* leaf = object.get(u"classificationLeaf").toObject()) ReadDesignation(*leaf, *library, Utf8(NativeKey(*leaf)));
}

// ---- observer ----

void TClassificationEngine::objectDeleting(om::Object& object) {
    const QString className = ClassNameOf(object);
    if (className.isEmpty()) return;
    // The object leaves the map so that its key no longer finds it, but it keeps the key itself,
    // which objectRestored and the deletion in WriteOutside need.
    const QString key = system_.heldValue(&object, *extKey_).toString();
    if (!key.isEmpty()) objects_[&object.classInfo()].remove(key);
    ++mapChanges_;
    // A node or leaf of the library that was never stored goes from memory at once; the library hears of it with
    // the next save.
    if (object.isNew() && !key.isEmpty() && (className == u"ClassificationNode" || className == u"ClassificationLeaf"))
        pendingDeletes_.emplace_back(className, StripRoutinePrefix(key));
}

// Undoes objectDeleting: the key finds the object again, and a deletion still waiting for the next
// save is withdrawn so that the library keeps it.
void TClassificationEngine::objectRestored(om::Object& object) {
    const QString className = ClassNameOf(object);
    if (className.isEmpty()) return;
    const QString key = system_.heldValue(&object, *extKey_).toString();
    if (key.isEmpty()) return;
    objects_[&object.classInfo()].insert(key, &object);
    ++mapChanges_;
    const QString native = StripRoutinePrefix(key);
    std::erase_if(pendingDeletes_, [&](const auto& p) { return p.first == className && p.second == native; });
}

// ---- services ----

namespace {

// The engine of each dispatcher; a dispatcher without one answers as the model does without a library. Holds no
// state of its own, so one serves every object space.
class TEngineClassifier : public ClassifierServices {
public:
    // Without an engine the command counts as not carried out.
    bool ExecuteCommand(om::Object& dispatcher, const QString& command, const QString& value, void* data) override {
        TClassificationEngine* engine = TClassificationEngine::EngineOf(dispatcher);
        return engine && engine->ExecuteCommand(command, value, data);
    }
    bool ValidateValue(om::Object& dispatcher, const QString& expression, const QString& key, const QString& data,
                       QString& constraints) override {
        TClassificationEngine* engine = TClassificationEngine::EngineOf(dispatcher);
        // Without an engine any value is valid, the same answer the engine gives when it has no
        // library to ask.
        return !engine || engine->ValidateValue(expression, key, data, constraints);
    }
    bool CanCreateObject(om::Object& dispatcher, const QString& expression, const QString& key) override {
        TClassificationEngine* engine = TClassificationEngine::EngineOf(dispatcher);
        return engine && engine->CanCreateObject(expression, key);
    }
    void ApplyFilters(om::Object& dispatcher) override {
        if (TClassificationEngine* engine = TClassificationEngine::EngineOf(dispatcher)) engine->ApplyFilters();
    }
};

}  // namespace

void InstallClassificationServices(TModelServices& services) {
    // The one static object lasts until the program ends, so services that refer to it do not
    // depend on the life of the engine whose constructor installed it.
    static TEngineClassifier engines;
    services.InstallBelow<ClassifierServices>(engines);
}

}  // namespace materials
