#pragma once
// Option containers: a named group of items read and written together. A concrete container
// derives from ItOptionContainer, declares its items as members and an end marker as its last
// member; the order in which members are built and destroyed drives registration, loading and
// saving. The options observer knows every live container and reads or writes those of one storage
// at once.
#include <memory>
#include <string>

#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "ornil2/base/options/OptionItem.h"

namespace ornil2 {

class ItOptionContainer {
public:
    enum Flags : unsigned char {
        kLoaded = 0x01,
        kCopied = 0x02,
        kConfig = 0x04,
        kProject = 0x08,
        kLoadAtStart = 0x10,
        kSaveOptions = 0x20,
        kStartTime = 0x40,
    };

    // Closes a container: built as its last member, it loads the items (and puts the previous
    // container back as current); destroyed first, it saves them when the container asks for it.
    class EndContainer {
    public:
        // The container reads its values from its storage.
        explicit EndContainer(ItOptionContainer* container);
        // The container reads from the given catalog (null: the items take their defaults).
        EndContainer(ItOptionContainer* container, outside::ornil1::Catalog* catalog);
        EndContainer(const EndContainer&) = delete;
        EndContainer& operator=(const EndContainer&) { return *this; }
        ~EndContainer();

        static void LoadOptions(ItOptionContainer* container);
        // Saves the container and its children through their items' own storages.
        static void SaveOptions(ItOptionContainer* container);
        // Saves them into the given catalog.
        static void SaveOptions(ItOptionContainer* container, outside::ornil1::Catalog* catalog);
        static void SaveOptionsItems(ItOptionContainer* container);

    private:
        ItOptionContainer* container_;
    };

    ItOptionContainer(const char16_t* name, unsigned capacity);
    // A copy: never registered, read or saved; its items, copied as members, join it.
    ItOptionContainer(const ItOptionContainer& other);
    ItOptionContainer& operator=(const ItOptionContainer&) { return *this; }
    virtual ~ItOptionContainer();

    // Reads the items (strict: only those taking part in direct reads, collecting the change codes
    // of the changed ones). False when the catalog given is not good. A loaded container is not
    // read again by a non-strict read.
    virtual bool ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed);
    virtual void WriteOptions(outside::ornil1::Catalog* catalog, bool strict);
    // Runs before (false) and after (true) strict passes; the base lets every item take part.
    virtual void ReadWriteOptionsTuning(bool after);
    // A container kept inside documents reads and writes its values from and to a stream here.
    virtual void SimpleRead(outside::ornil1::reader& in, bool flag);
    virtual void SimpleWrite(outside::ornil1::writer& out, bool flag);

    void SaveOptions();
    void SaveOptions(outside::ornil1::Catalog* catalog);
    // Sets or clears the modified mark of every item, children's too.
    void SetModified(bool modified);

    bool IsLoaded() const { return flags_ & kLoaded; }
    void SetLoaded(bool on) { setFlag(kLoaded, on); }
    bool IsCopied() const { return flags_ & kCopied; }
    void Copied(bool on) { setFlag(kCopied, on); }
    bool IsConfig() const { return flags_ & kConfig; }
    void SetConfig(bool on) { setFlag(kConfig, on); }
    bool IsProject() const { return flags_ & kProject; }
    // Setting it clears the configuration flag.
    void SetProject(bool on);
    bool IsLoadAtStart() const { return flags_ & kLoadAtStart; }
    void SetLoadAtStart(bool on) { setFlag(kLoadAtStart, on); }
    bool IsSaveOptions() const { return flags_ & kSaveOptions; }
    void SetSaveOptions(bool on) { setFlag(kSaveOptions, on); }
    bool IsStartTime() const { return flags_ & kStartTime; }
    void SetStartTime(bool on) { setFlag(kStartTime, on); }

    const outside::ornil1::string& GetName() const { return name_; }
    PMIArray<ItOptionItem>& OptItemArray() { return items_; }
    const PMIArray<ItOptionItem>& OptItemArray() const { return items_; }
    const PMIArray<ItOptionContainer>& Children() const { return children_; }
    outside::ornil1::Catalog* GetCatalog() const { return catalog_; }
    ItOptionContainer* GetParent() const { return parent_; }

    static bool IsINIWriteSuccess();
    static void SetINIWriteSuccess(bool ok);
    static bool IsCFGWriteSuccess();
    static void SetCFGWriteSuccess(bool ok);
    static bool IsPRJWriteSuccess();
    static void SetPRJWriteSuccess(bool ok);
    static bool IsCFGCheck();
    static void SetCFGCheck(bool ok);
    static bool IsPRJCheck();
    static void SetPRJCheck(bool ok);
    static ItOptionContainer* GetCurrentContainer();
    static void SetCurrentContainer(ItOptionContainer* container);

    // Every process-wide flag of the framework back at its value at load.
    static void ResetStatics();

private:
    friend class ItOptionItem;
    friend class EndContainer;
    void setFlag(unsigned char bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
    // Makes this container current with the catalog, remembering the one before.
    void enter(outside::ornil1::Catalog* catalog);
    void leave();
    void addItem(ItOptionItem* item);
    void removeItem(ItOptionItem* item);

    ItOptionContainer* parent_ = nullptr;
    outside::ornil1::Catalog* catalog_ = nullptr;
    outside::ornil1::string name_;
    PMIArray<ItOptionItem> items_;
    PMIArray<ItOptionContainer> children_;
    unsigned char flags_ = 0;
    // The container this one was built inside, whose children it joined.
    ItOptionContainer* owner_ = nullptr;
};

using EndContainer = ItOptionContainer::EndContainer;

// One creator of a container singleton; CreateAllContainers calls them in the order they were made.
class ContainerCreater {
public:
    explicit ContainerCreater(void (*create)());
    ~ContainerCreater();
    static SArray<ContainerCreater*>& GetArray();
    static void CreateAllContainers();

private:
    void (*create_)();
};

// Every live container, in registration order (not owned).
class ItOptionsObserver : public PArray<ItOptionContainer> {
public:
    // 0 configuration, 1 project, 2 INI containers; 3 all (SetWillRead only).
    enum ContainerType : int { kConfig = 0, kProject = 1, kIni = 2, kAll = 3 };

    ItOptionsObserver() : PArray<ItOptionContainer>(16, 0, false) {}

    void Register(ItOptionContainer* container);
    // When no container is left the observer deletes itself.
    void Unregister(ItOptionContainer* container);
    void ReadContainer(ItOptionContainer* container);
    void ReadOptions(int type, outside::ornil1::Catalog* catalog, SSArray<int>* changed);
    void WriteOptions(int type, outside::ornil1::Catalog* catalog);
    bool IsWillRead(int type) const;
    void SetWillRead(bool willRead, int type);
    void EnableDCTORSave(bool enable);

    static int TypeOf(const ItOptionContainer& container);
};

ItOptionsObserver& GetItOptionsObserver();
// Whether the observer exists now (it goes with the last container).
bool HasItOptionsObserver();

// Container singletons: built on first use, read through the observer, and destroyed at unload in
// the reverse order of their first use, before the library's strings and resources go.
void AddOptionSingleton(void (*destroy)());
void DestroyOptionSingletons();

template <class C>
class OptionSingleton {
public:
    static C& Get() {
        if (!instance_) {
            instance_ = new C;
            AddOptionSingleton(&Destroy);
            GetItOptionsObserver().ReadContainer(instance_);
        }
        return *instance_;
    }
    static bool Exists() { return instance_ != nullptr; }
    static void Destroy() {
        C* c = instance_;
        instance_ = nullptr;
        delete c;
    }

private:
    static inline C* instance_ = nullptr;
};

// The creator of one container singleton, made at start-up step 2 as a part whose order number
// keeps the library's order of containers (BallonOpt 1 ... FontEscapementOpt 13):
//   const StartupPart kPart(StartupStep::OptionContainers, 11, "IniOpt",
//                           ContainerCreatorPart<&CreateIniOpt>::Make, ContainerCreatorPart<&CreateIniOpt>::Drop);
template <void (*Create)()>
struct ContainerCreatorPart {
    static void Make() { creator = std::make_unique<ContainerCreater>(Create); }
    static void Drop() { creator.reset(); }
    static inline std::unique_ptr<ContainerCreater> creator;
};

} // namespace ornil2
