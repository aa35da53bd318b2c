#pragma once
// Style banks: what answers a style for an identifier. A bank puts together its own system styles
// (its options styles), the local definitions of the document being worked on, a fragment container
// the host keeps, and the style collections the user keeps in the configuration; it keeps the
// current style in step with the current style of the current collection.
#include "ornil2/base/AbstractContainers.h"
#include "ornil2/base/PArray.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/drawing/styles/StyleContainer.h"

namespace ornil2 {

// The style collections: named sets of definitions kept in the configuration catalog, two of them
// shown side by side (left and right) and one current.
class WsStyleCollections : public ItConfigItem {
public:
    WsStyleCollections(const char16_t* name, unsigned group, unsigned item, unsigned def, bool loadAtStart,
                       ModuleHandle module, int value);
    WsStyleCollections(const WsStyleCollections& other);
    WsStyleCollections& operator=(const WsStyleCollections&) = delete;
    ~WsStyleCollections() override;

    // The item has no text form.
    void Parse() override {}
    void Pack() override {}
    // The collections, left, right and current as 16-bit numbers, the flag and the two file names.
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;
    // Marks the item modified and takes the other's indices, file names, flag and duplicates of its
    // collections.
    virtual void Assign(const WsStyleCollections& other);

    int GetLeft() const { return left_; }
    int GetRight() const { return right_; }
    int GetCurrent() const { return current_; }
    // -1 for a negative index, one past the collections, or (left and right) the other side's index.
    void SetLeft(int i);
    void SetRight(int i);
    void SetCurrent(int i);
    // The index of that very collection, -1 when it is not held.
    void SetLeft(WsStyleDefinitionContainer* c) { left_ = indexOf(c); }
    void SetRight(WsStyleDefinitionContainer* c) { right_ = indexOf(c); }
    void SetCurrent(WsStyleDefinitionContainer* c) { current_ = indexOf(c); }
    // Collection i, null out of range.
    WsStyleDefinitionContainer* operator[](int i) const;
    int Count() const { return int(collections_.Count()); }
    // Takes ownership.
    void AddCollection(WsStyleDefinitionContainer* c) { collections_.Add(c); }
    // Removes and deletes collection i; the indices follow.
    void Remove(int i);
    // Brings the library definitions of every collection up to date.
    void Shake();
    bool operator!=(WsStyleCollections& other);

    const outside::ornil1::string& GetFirstFileName() const { return firstFile_; }
    const outside::ornil1::string& GetSecondFileName() const { return secondFile_; }
    void SetFirstFileName(const outside::ornil1::string& name) { firstFile_ = name; }
    void SetSecondFileName(const outside::ornil1::string& name) { secondFile_ = name; }
    bool GetFlag() const { return flag_; }
    void SetFlag(bool on) { flag_ = on; }

private:
    int indexOf(const WsStyleDefinitionContainer* c) const;
    int left_ = -1;
    int right_ = -1;
    int current_ = -1;
    PArray<WsStyleDefinitionContainer> collections_{0, 1, true};
    outside::ornil1::string firstFile_;
    outside::ornil1::string secondFile_;
    bool flag_ = false;
};

// The option container of a bank kind's collections.
class IniStyle : public ItOptionContainer {
public:
    IniStyle(unsigned group, unsigned item, ModuleHandle module);
    IniStyle(const IniStyle& other);
    ~IniStyle() override = default;
    // After a pass outside strict rereads the container does not count as changed.
    void ReadWriteOptionsTuning(bool after) override;

    WsStyleCollections iniCollStyles;
    EndContainer end{this};
};

class WsStylesBank {
public:
    WsStylesBank() = default;
    // The pointers are shared, not duplicated.
    WsStylesBank(const WsStylesBank&) = default;
    WsStylesBank& operator=(const WsStylesBank&) = default;
    virtual ~WsStylesBank() = default;

    PArray<WsStyle>* GetOptionsStyles() const { return options_; }
    virtual PArray<WsStyle>* GetOptionsStylesEx() { return options_; }
    // The previous list.
    PArray<WsStyle>* SetOptionsStyles(PArray<WsStyle>* styles);
    AbstractDefContainer* GetFrgContainer() const { return fragments_; }
    AbstractDefContainer* SetFrgContainer(AbstractDefContainer* container);

    virtual WsStyleDefinitionContainer* GetLocalStyles() { return local_; }
    bool IsLocalStyles() { return GetLocalStyles() && GetLocalStyles()->Count() > 0; }
    // Installs the document's local definitions (the previous container is returned) and brings the
    // current style in step with the current collection.
    virtual WsStyleDefinitionContainer* SetLocalStyles(WsStyleDefinitionContainer* container);
    // What stands in for a deleted local definition: undefined here (the definition is marked
    // substituted).
    virtual WsStyleId SubstStyle(WsStyleDefinition* def);
    // The style of an identifier; never null.
    virtual WsStyle* GetStyle(const WsStyleId& id);
    virtual WsStyle* GetDefStyle() = 0;
    virtual WsStyle* GetEmptyStyle() { return GetDefStyle(); }
    // The option-change code of the bank's kind.
    virtual int GetOptionsChange(bool full) = 0;

    // System and hidden identifiers as they are; others resolved to what is drawn.
    WsStyleId GetTrueId(const WsStyleId& id);
    void SetCurrentIdIn(const WsStyleId& id);
    WsStyleId GetCurrentId();
    WsStyle* GetCurrent() { return GetStyle(GetCurrentId()); }
    void SetCurrentIdColl(const WsStyleId& id);
    WsStyleId GetCurrentIdColl();
    // Makes a style current and the current collection follow (or none be current).
    void SetCurrentId(const WsStyleId& id);

    IniStyle* GetCollectionsOpt() const { return collections_; }
    WsStyleCollections* GetCollections() const { return collections_ ? &collections_->iniCollStyles : nullptr; }

protected:
    // Resolves a local identifier; with fallback an unknown one gives system style 0 (when there are
    // options styles), else undefined.
    WsStyleId GetUserId(const WsStyleId& id, bool fallback);
    virtual WsStyleId GetUserId(const WsStyleId& id);
    WsStyle* GetUserStyle(const WsStyleId& id);
    // The options style of a system number, or the default style.
    WsStyle* optionsStyle(unsigned short number);

    PArray<WsStyle>* options_ = nullptr;
    WsStyleDefinitionContainer* local_ = nullptr;
    AbstractDefContainer* fragments_ = nullptr;
    WsStyleId currentId_;
    IniStyle* collections_ = nullptr;

private:
    // Substitutes that lead to one another end here.
    int resolving_ = 0;
};

} // namespace ornil2
