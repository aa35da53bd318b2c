#pragma once
// Style definition containers: the definitions one document (or one collection of styles) holds
// for one kind of style. A container hands out identifiers to new definitions, finds an equal
// definition instead of adding a second one, keeps temporary definitions apart so that an editing
// action can be kept or thrown away, folds in another container read from a stream, and reports and
// absorbs the library files its library definitions refer to. WsMultiDefContainer is a container
// of library definitions shared by several users, with a use count per definition and a cache.
#include "ornil2/base/ExternalFiles.h"
#include "ornil2/base/PArray.h"
#include "ornil2/drawing/styles/StyleDefinition.h"

class QObject;

namespace ornil2 {

class WsStyleDefinitionContainer : public PArray<WsStyleDefinition>, public virtual outside::ornil1::SpoolBase {
public:
    WsStyleDefinitionContainer(const char16_t* libType, const char16_t* name, unsigned char owns);
    explicit WsStyleDefinitionContainer(outside::ornil1::SpoolReading);
    // The other's owning flag, then Assign.
    WsStyleDefinitionContainer(const WsStyleDefinitionContainer& other);
    WsStyleDefinitionContainer& operator=(const WsStyleDefinitionContainer&) = delete;
    ~WsStyleDefinitionContainer() override;

    // The identifier of `def` in this container. The container always takes `def`: among the
    // definitions, among the absorbed duplicates (an equal style was held), or it was held already.
    virtual WsStyleId Add(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type);
    // The same, asking the definitions for equivalence; with `take` clear the caller keeps `def` and a
    // new definition is added as its duplicate.
    virtual WsStyleId AddWithCompareDate(bool take, WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type);
    virtual WsStyleDefinitionContainer* Duplicate() const;
    // Name, duplicates of the definitions, current identifier and library type.
    virtual void Assign(const WsStyleDefinitionContainer& other);
    // Removes the definitions marked substituted or deleted.
    virtual void ClearBadDefinition();
    virtual void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& list, VanDocExternalFileType type,
                                       ExternalFilesHandlingParam* param);
    // Makes the container independent of its library files.
    virtual void AbsorbExternalFiles(unsigned unused);
    virtual void RegisterObservedFiles(QObject* window, unsigned char mode, int access);

    const outside::ornil1::string& GetName() const { return name_; }
    void SetName(const outside::ornil1::string& name) { name_ = name; }
    bool IsNewLib() const { return flags_ & 1; }
    void SetNewLib(bool on) { flags_ = on ? flags_ | 1 : flags_ & 0xFE; }
    const char16_t* GetLibType() const { return libType_.c_str(); }
    const WsStyleId& GetCurrentId() const { return current_; }
    void SetCurrentId(const WsStyleId& id) { current_ = id; }
    const PArray<WsStyleDefinition>& AbsorbedDuplicates() const { return absorbed_; }
    const WsStyleDefinitionContainer* AddedContainer() const { return added_; }

    // Index of the first definition with that identifier; -1 when none.
    int GetNumb(const WsStyleId& id) const;
    // A local identifier held by a library definition.
    bool IsLibraryStyle(const WsStyleId& id) const;
    // The smallest whole number from 100 up that no style held is numbered by.
    double GetFreeFirstNumberInContainer();

    // Reads another container (a fragment's) and adds duplicates of its definitions as temporary ones;
    // the added container's definitions learn their identifiers here as substitutes.
    void AddContainer(outside::ornil1::reader& in);
    WsStyleId GetTrueIdAddedContainer(const WsStyleId& id) const;
    // Drops the temporary definitions and the absorbed duplicates.
    void RemoveTmpStyles();
    void DeleteAddedContainer();
    // Keeps the temporary definitions; true when there were some.
    bool StoreTmpStyles();
    void ClearRefresh();
    // Brings library definitions up to date with their files (only those of `path` when given); true
    // when a body changed.
    bool Shake(const char16_t* path);
    // For one shared definition: 1 once for each user after its file changed, 0 otherwise, -1 when the
    // definition is not held or its body cannot be had.
    int Shake(WsStyleLibDefinition* def);

    // The definitions, then the name. Writing at the current version first removes substituted and
    // deleted definitions; older versions get a list in reverse order without them and without
    // library definitions whose style is not in its library.
    static void Read(outside::ornil1::reader& in, WsStyleDefinitionContainer* c);
    static void Write(outside::ornil1::writer& out, const WsStyleDefinitionContainer* c);

protected:
    WsStyleDefinitionContainer();
    void SetLibType(const char16_t* libType) { libType_ = outside::ornil1::string(libType ? libType : u""); }
    // The smallest number from 0 up that no definition held uses, whatever its type.
    unsigned short FreeNumber() const;
    // Takes `def` in as a new definition with a new number.
    WsStyleId AppendNew(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type);
    // Removes and deletes, last to first, the definitions the test picks (whether or not the
    // container owns them).
    template <class Pick>
    void DeleteWhere(Pick pick) {
        for (unsigned i = Count(); i-- > 0;)
            if (pick(*(*this)[i])) RemoveInd(i, doDelete);
    }
    // Appends to the definitions (the container's own Add decides about equality first).
    bool append(WsStyleDefinition* def) { return PArray<WsStyleDefinition>::Add(def); }

    PArray<WsStyleDefinition> absorbed_{0, 1, true};
    outside::ornil1::string name_;
    WsStyleDefinitionContainer* added_ = nullptr;
    unsigned char flags_ = 0;
    outside::ornil1::string libType_;
    WsStyleId current_;
};

// The errors of WsMultiDefContainer::GetDefinition.
enum WsError : int { wsNoError = 0, wsLibraryNotOpened = 1, wsStyleNotFound = 2 };

class WsMultiDefContainer : public WsStyleDefinitionContainer {
public:
    WsMultiDefContainer(const char16_t* libType, const char16_t* name);
    WsMultiDefContainer(const WsMultiDefContainer& other) = default;
    WsStyleDefinitionContainer* Duplicate() const override;

    virtual WsStyleLibDefinition* FindDefinition(WsStyle* style);
    virtual WsStyleLibDefinition* FindDefinition(double number, const outside::ornil1::string& path, unsigned dir);
    // The shared definition of a library style: a held one gains a user; else one from the cache, or
    // loaded from the library (error 1 the library cannot be opened, 2 it holds no such style).
    virtual WsStyleLibDefinition* GetDefinition(double number, outside::ornil1::string& path, const char16_t* libType,
                                                WsError& error, unsigned dir);
    // One user fewer; the definition goes with its last user. False when it is not held.
    virtual bool FreeDefinition(WsStyleLibDefinition* def);
    virtual bool FreeDefinition(double number, outside::ornil1::string& path, unsigned dir);

    // The process-wide cache of loaded definitions: on while some user keeps it on.
    static void SetCache(bool on);
    static bool IsCacheSet();
    static WsMultiDefContainer& Cache();
    // Made and destroyed with the library's persistent classes.
    static void MakeCache();
    static void DropCache();

private:
    void GetExternalFilesNames(SPArray<VanDocExternalFileUse>&, VanDocExternalFileType, ExternalFilesHandlingParam*) override {}
    void AbsorbExternalFiles(unsigned) override {}
    WsStyleLibDefinition* at(unsigned i) const { return static_cast<WsStyleLibDefinition*>((*this)[i]); }
};

} // namespace ornil2
