#pragma once
// The classification engine: the external classifier's six partially external classes (ClassificationNode,
// ClassificationLeaf, ExternalPropDefCategory, ExternalPropDef, ExternalProp, ExternalEnum) read from and
// written to a classification library (ClassificationLibraryApi.h). Their external members come from the
// library on first use (the object system's outside reader); their other members (the link to the catalog
// object, the property proxy) are database rows found by the external key: the active routine's 3-character code
// followed by the library's own key. One engine per object space; the object space makes it at activation.
//
//   TClassificationEngine engine(system, &persistence, *dispatcher);   // installs its readers and writer
//   engine.OpenLibraries();                       // each enabled ClassificationLibrary, by base name
//   auto roots = ClassificationNode.allInstances->select(partOfG=nil)  // through the interpreter, as usual
//
// Libraries open from one folder only (InstalledLibraryFolder: "classifiers" beside the program): the library's
// `fileName` is a base name there. A path, "..", an empty name or a missing file is refused with a line in the
// trace log, and the library stays closed (`dllHandle` 0). A library without an entry point gives no data there.

#include "materials/space/ClassificationLibraryApi.h"
#include "platform/objectmodel/System.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace materials {

class TCatalogPersistence;
class TModelServices;

// The fields of a record buffer of dllReadObject for a class (texts of 256 bytes, 32-bit integers).
struct TClassificationRecordFields {
    QStringList Texts;
    std::vector<qint32> Numbers;
};

// Where the fields of a record lie: texts of 256 bytes and 32-bit numbers at their offsets.
struct TRecordField {
    bool Text;
    size_t Offset;
};
struct TRecordLayout {
    const char16_t* ClassName;
    size_t Size;
    std::vector<TRecordField> Fields;
};

class TClassificationEngine : public om::SystemObserver {
public:
    static constexpr int kFieldSize = 256;
    static constexpr int kExtKeyLength = 80;

    TClassificationEngine(om::System& system, TCatalogPersistence* persistence, om::Object& dispatcher);
    ~TClassificationEngine() override;
    TClassificationEngine(const TClassificationEngine&) = delete;
    TClassificationEngine& operator=(const TClassificationEngine&) = delete;

    om::Object& Dispatcher() const { return dispatcher_; }
    // The engine of a dispatcher (the model's dispatcher methods reach it through this); none when it has none.
    static TClassificationEngine* EngineOf(const om::Object& dispatcher);

    // ---- libraries ----
    // "classifiers" in the program's folder.
    static QString InstalledLibraryFolder();
    // The file of a library's base name in the folder; empty with `refusal` when the name is refused or missing.
    static QString LibraryFile(const QString& folder, const QString& fileName, QString& refusal);
    // The folder libraries open from (InstalledLibraryFolder unless set).
    QString LibraryFolder;
    // Opens every library whose `enabled` bit is set (in the order of `libraries`), then tells the library of the
    // active routine. A library that is open already stays as it is.
    void OpenLibraries();
    bool OpenLibrary(om::Object& library);
    void CloseLibrary(om::Object& library);

    // ---- operations of the dispatcher ----
    bool CanCreateObject(const QString& expression, const QString& externalKey);
    bool ValidateValue(const QString& expression, const QString& externalKey, const QString& data, QString& constraints);
    bool ExecuteCommand(const QString& command, const QString& value, void* data);
    // For every filter of the active routine, in list order: "SetFilterOn" with its code when it is enabled, else
    // "SetFilterOff" (the dispatcher's DiscardFilters switches them all off first).
    void ApplyFilters();
    // The root nodes (ClassificationNode.allInstances->select(partOfG=nil)) and their child nodes, depth first, read
    // again from the library when next used. Unsaved changes stay.
    void InvalidateClassifierTree();

    // ---- keys ----
    static QString StripRoutinePrefix(const QString& key);
    // The active routine's code followed by the key; empty without an active library or routine.
    QString AddRoutinePrefix(const QString& key);
    static QString MakeExternalKeyID(const QString& key);
    // The condition that selects the rows of `count` external keys, each a bound parameter: "EXTKEY IN (?, ?)".
    static QString InternalRowsCondition(int count);
    // The object of a class with the external key: in memory, from its database row, or (when the library knows
    // the key) a new object of the library. None for an unknown key, or without an active library.
    om::Object* ObjectByExternalKey(const om::ClassInfo& cls, const QString& extKey);
    // The objects of the external keys, in their order (one statement a block of keys for the rows).
    std::vector<om::Object*> ObjectsOfKeys(const om::ClassInfo& cls, const QStringList& extKeys);

    // ---- decoding what a library wrote ----
    // The text of a field: at most 256 bytes up to the first zero, as UTF-8.
    static QString FieldText(const char* field, int size = kFieldSize);
    // The fields of a record of the class; a buffer shorter than the record reads as if filled with zeros.
    static TClassificationRecordFields DecodeRecord(const QString& className, const QByteArray& record);
    static int RecordSize(const QString& className);

    // SystemObserver: forgets deleted objects and remembers the library's objects deleted before they were stored.
    void objectDeleting(om::Object& object) override;
    void objectRestored(om::Object& object) override;

private:
    struct TOpenLibrary;
    struct TCall;
    class TClassIndex;
    friend struct TCall;
    static void DeliverKey();

    // The six classes, in the order of the record layouts.
    enum TKind { kLeaf, kNode, kEnum, kCategory, kPropDef, kProp };
    int KindOf(const om::ClassInfo& cls) const;
    // The members a read of an object of the kind gives, found once for its class.
    static constexpr int kMaxReadMembers = 6;
    struct TReadMembers {
        const om::ClassInfo* Class = nullptr;
        const om::MemberInfo* Members[kMaxReadMembers] = {};
    };
    TReadMembers readMembers_[6];
    const om::MemberInfo* const* ReadMembers(int kind, const om::ClassInfo& cls);
    // The text of a field that objects read one after another mostly share (the class id of a node's leaves): the
    // text decoded last is shared again while the field's bytes are the same.
    struct TRepeatedText {
        QByteArray Bytes;
        QString Text;
        bool Valid = false;
    };
    TRepeatedText lastClassId_;
    QString RepeatedText(TRepeatedText& last, const char* field);
    // The fields of a record as a read uses them: at most five texts and three numbers, without a list to allocate.
    // A text that is a key of a linked object is left in the record (`Fields`): the link is found from its bytes.
    struct TFields {
        QString Texts[5];
        const char* Fields[5] = {};
        qint32 Numbers[3] = {};
        int TextCount = 0;
        int NumberCount = 0;
    };
    // `keyTexts`: the texts (a bit by place) that are only kept as fields, not decoded.
    static TFields DecodeFields(const TRecordLayout& layout, const char* record, unsigned keyTexts = 0);

    om::Object* ActiveLibrary() const;
    // The open library of the active library object; with `prefix`, its active routine's code too.
    TOpenLibrary* Library(QString* prefix = nullptr) const;
    QString ClassNameOf(const om::Object& object) const;
    const om::MemberInfo& Member(const om::ClassInfo& cls, const char16_t* name);
    QString NativeKey(om::Object& object) const;
    // The native key of an object as the library is given it (UTF-8, zero-terminated), from the external key it
    // holds, written into `text`; empty when it holds none.
    struct TNativeKeyText {
        char Bytes[3 * kFieldSize + 1];
    };
    const char* NativeKeyText(om::Object& object, TNativeKeyText& text) const;
    // Keys of a class or of a member through the key record.
    QStringList CollectKeys(const QString& className, const QString* nativeKey, const QString* role);
    void Read(om::Object& object, const om::MemberInfo& member);
    void ReadObject(om::Object& object, TOpenLibrary& library, const QString& prefix);
    void ReadMultiLink(om::Object& object, const om::MemberInfo& member);
    void ReadDesignation(om::Object& leaf, TOpenLibrary& library, const QByteArray& nativeKey);
    void Give(om::Object& object, const om::MemberInfo& member, om::Value value);
    void GiveLink(om::Object& object, const om::MemberInfo& member, const QString& prefix, const char* nativeKey,
                  bool optional);
    std::vector<om::Object*> KeyList(const om::ClassInfo& cls);
    // The external keys the class's rows hold (read once; rows written later are objects in memory).
    const QSet<QString>& StoredKeys(const om::ClassInfo& cls);
    // A save in three steps: new nodes and leaves are made in the library and get their keys before the rows are
    // written; the values go to the library after the last row; a save that fails after the keys takes back what
    // the library made for it.
    void AssignKeys(const std::vector<om::Object*>& dirty);
    void WriteOutside(const std::vector<om::Object*>& dirty);
    void TakeBackCreated();
    void CreateInLibrary(om::Object& object);
    void UpdateInLibrary(om::Object& object);
    void Trace(const QString& text) const;

    om::System& system_;
    TCatalogPersistence* persistence_;
    om::Object& dispatcher_;
    std::vector<std::unique_ptr<TOpenLibrary>> libraries_;
    // Objects by external key, by class.
    QHash<const om::ClassInfo*, QHash<QString, om::Object*>> objects_;
    QHash<const om::ClassInfo*, QSet<QString>> storedKeys_;
    // Native keys of the library's nodes and leaves deleted before they were ever stored: deleted in the library
    // with the next save.
    std::vector<std::pair<QString, QString>> pendingDeletes_;  // class name, native key
    // What the library made for the save under way.
    struct TCreated {
        QString ClassName;
        QString NativeKey;
        om::Object* Object;
    };
    std::vector<TCreated> created_;
    std::shared_ptr<TClassificationEngine*> self_;
    // The list the key-delivery procedure fills during a call.
    QStringList* collecting_ = nullptr;
    QString prefix_;  // the routine prefix of the keys delivered in the call
    // The open library of the active library and the code of its active routine, as last derived; the object
    // system tells it when they may have changed.
    struct TActive : om::Subscriber {
        void receive(om::Object&, const om::MemberInfo&) override { Valid = false; }
        bool Valid = true;
        TOpenLibrary* Library = nullptr;
        QString Prefix;
    };
    mutable std::unique_ptr<TActive> active_;
    struct TMemberEntry {
        const om::ClassInfo* Class;
        const char16_t* Name;
        const om::MemberInfo* Member;
    };
    std::vector<TMemberEntry> members_;
    QString linkKey_;
    // The object a link was last set to, by its class and key; good while the map of objects by key is as it was
    // (every change of `objects_` counts in `mapChanges_`).
    struct TLastLink {
        const om::ClassInfo* Class = nullptr;
        QString Prefix;
        QByteArray Native;
        om::Object* Target = nullptr;
        quint64 Changes = 0;
    };
    TLastLink lastLink_;
    quint64 mapChanges_ = 0;
    // The classes' names as the library is told them, by kind.
    QByteArray kindNames_[6];
    TClassificationKeyRecord keyRecord_{};
    // Classes and members, found once.
    const om::ClassInfo* nodeClass_;
    const om::ClassInfo* leafClass_;
    const om::ClassInfo* categoryClass_;
    const om::ClassInfo* propDefClass_;
    const om::ClassInfo* propClass_;
    const om::ClassInfo* enumClass_;
    const om::MemberInfo* extKey_;
};

// Installs the engine operations of every dispatcher as the classifier of the services, below whatever a test
// installed over it (every engine made does, once for its system's services).
void InstallClassificationServices(TModelServices& services);

}  // namespace materials
