#pragma once
// Reading regimes of large assemblies: fully, simplified, empty, or as overall boxes, for the document
// and, component by component, for what it contains. A ReadingRegime is one named choice, a tree that
// mirrors the components; ReadingRegimes is the list a document keeps with the one that is current.
// The data bank lends scratch memory buffers and keeps the process's current regime.
#include <cstdint>
#include <memory>
#include <vector>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/base/PArray.h"
#include "ornil2/documents/SmartFileName.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"
#include "outside/quetra/Path.h"

namespace ornil2 {

using outside::quetra::QgPath;

// Simplification: kind 0 full, 1 main partly simplified, 2 main empty, 3 main simplified by the user,
// 5 partly simplified, 6 empty, 7 the document's current regime (matching only), 8 main as overall box,
// 9 overall box, -1 none; mode 0-4 (2 and 4 the read-only forms of 1 and 3), -1 none.
struct SAType {
    std::int32_t kind = 0;
    std::int32_t mode = 0;
    friend bool operator==(const SAType&, const SAType&) = default;
};

// The component a regime applies to: its file, the path in a library, the path in the assembly.
class FAL {
public:
    FAL() : file_(u"12", false) {}
    FAL(const char16_t* file, const char16_t* pathInLib, const QgPath& path);
    bool operator==(const FAL& other) const;

    OpSmartFileName& File() { return file_; }
    const OpSmartFileName& File() const { return file_; }
    const outside::ornil1::string& PathInLib() const { return pathInLib_; }
    const QgPath& Path() const { return path_; }
    void Set(const char16_t* file, const char16_t* pathInLib, const QgPath& path);
    // Offers the file to the handler (type 24) and adds it; nothing without a handling parameter.
    void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param);

    bool Read(outside::ornil1::reader& in);
    bool Write(outside::ornil1::writer& out) const;

private:
    OpSmartFileName file_;
    outside::ornil1::string pathInLib_;
    QgPath path_;
};

inline constexpr VanDocExternalFileType kRegimeComponentFile = 24;

class ReadingRegime : public outside::ornil1::SpoolBase {
public:
    // Empty component, named by its kind.
    explicit ReadingRegime(SAType type);
    // Kind 0, mode 0, no name: made to be read.
    explicit ReadingRegime(outside::ornil1::SpoolReading);
    ReadingRegime(SAType type, const char16_t* file, const char16_t* pathInLib, const QgPath& path);
    ReadingRegime(const ReadingRegime& other);
    ReadingRegime& operator=(const ReadingRegime& other);
    ~ReadingRegime() override;

    bool IsNotSimplified() const { return sa_.kind == 0; }
    bool IsMainPartlySimplified() const { return sa_.kind == 1; }
    bool IsMainFullySimplified() const { return sa_.kind == 2; }
    bool IsMainUserSimplified() const { return sa_.kind == 3; }
    bool IsPartlySimplified() const { return sa_.kind == 5; }
    bool IsFullSimplified() const { return sa_.kind == 6; }
    bool IsMainGabSimplified() const { return sa_.kind == 8; }
    bool IsGabSimplified() const { return sa_.kind == 9; }
    bool NeedFullRead() const { return sa_.kind < 5; }

    SAType GetRegime() const { return sa_; }
    void SetRegime(SAType type) { sa_ = type; }
    // What the components are read with: 1, 5 give 5; 2, 6 give 6; 8, 9 give 9; others 0; mode 2 when
    // the sub-components are protected, else the regime's.
    SAType GetChildrenRegime() const;
    // Mode 1 becomes 2 and 3 becomes 4, here and in every sub-component.
    void SetFullReadOnly();

    const outside::ornil1::string& GetReadingRegimeName() const { return name_; }
    void SetReadingRegimeName(const outside::ornil1::string& name) { name_ = name; }
    // "Полный", "Упрощенный", "Пустой" or "Габарит" by kind; other kinds keep the name.
    void SetNameByRegime();
    const outside::ornil1::string& GetComment() const { return comment_; }
    void SetComment(const outside::ornil1::string& comment) { comment_ = comment; }
    double GetIdName() const { return identity_; }
    void ResetIdName() {}

    const FAL& GetId() const { return component_; }
    void SetName(const char16_t* file, const char16_t* pathInLib, const QgPath& path) {
        component_.Set(file, pathInLib, path);
    }
    OpSmartFileName& GetFileName() { return component_.File(); }
    const outside::ornil1::string& GetPathInLib() const { return component_.PathInLib(); }

    void ProtectSubs(bool on) { protectSubs_ = on; }
    bool IsProtectSubs() const { return protectSubs_; }
    unsigned SubComponentsCount() const { return unsigned(subs_.size()); }
    // Null out of range (or for an object of another class a damaged stream held).
    ReadingRegime* GetSubComponent(unsigned index);
    // The sub-component as it is (its protect flag untouched).
    const ReadingRegime* SubComponent(unsigned index) const {
        return index < subs_.size() ? subs_[index].get() : nullptr;
    }
    ReadingRegime* GetSubComponent(const char16_t* file, const char16_t* pathInLib, const QgPath& path);
    // Takes ownership.
    void AddSubComponent(ReadingRegime& sub);
    void RemoveIndSubComponent(unsigned index);
    void SubComponentsFlush();

    // Identities; deep: also the counts, names, comments and the sub-components' identities.
    bool IsEqual(const ReadingRegime& other, bool deep) const;
    bool operator==(const ReadingRegime& other) const { return IsEqual(other, false); }
    void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param);

    static void Read(outside::ornil1::reader& in, ReadingRegime* regime);
    static void Write(outside::ornil1::writer& out, const ReadingRegime* regime);

    // The components whose reading is prohibited (process-wide).
    static std::vector<std::unique_ptr<FAL>>& ProhibitionComponents();

private:
    ReadingRegime* handOut(ReadingRegime* sub) const;

    outside::ornil1::string name_;
    outside::ornil1::string comment_;
    double identity_ = 0;
    SAType sa_;
    FAL component_;
    std::vector<std::unique_ptr<ReadingRegime>> subs_;
    std::vector<std::unique_ptr<outside::ornil1::SpoolBase>> foreign_;
    bool protectSubs_ = false;
};

// Reads or writes a list of regimes: an owning flag, the count, each regime as an object pointer.
// Objects of another class are kept as null entries (and freed with the list).
struct RegimeListIo {
    static bool Write(outside::ornil1::writer& out, const std::vector<std::unique_ptr<ReadingRegime>>& list);
    static bool Read(outside::ornil1::reader& in, std::vector<std::unique_ptr<ReadingRegime>>& list,
                     std::vector<std::unique_ptr<outside::ornil1::SpoolBase>>& foreign);
};

class ReadingRegimes {
public:
    // The four predefined regimes, "Полный" current.
    ReadingRegimes();
    ReadingRegimes(const ReadingRegimes& other) { Assign(other); }
    ReadingRegimes& operator=(const ReadingRegimes& other) {
        Assign(other);
        return *this;
    }
    void Assign(const ReadingRegimes& other);

    int Count() const { return int(list_.size()); }
    ReadingRegime* Get(int index) const { return IsSuitableInd(index) ? list_[std::size_t(index)].get() : nullptr; }
    int Current() const { return IsSuitableInd(current_) ? current_ : 0; }
    ReadingRegime* CurrentRegime() const { return Get(Current()); }
    bool IsSuitableInd(int index) const { return index >= 0 && index < Count(); }
    bool IsEditable(int index) const { return index > 3; }
    bool IsUniqueName(const outside::ornil1::string& name) const;
    bool Find(const ReadingRegime& regime, int* index) const;
    bool Find(const outside::ornil1::string& name, int* index) const;
    bool SetCurrent(int index);
    bool SetCurrent(const ReadingRegime& regime);
    bool SetCurrent(const outside::ornil1::string& name);
    // False, taking nothing, when the name is used; else appended (owned) and made current when asked.
    bool Add(ReadingRegime& regime, bool makeCurrent);
    bool Del(int index);
    // what 0: the name (false for an empty one), 1: the comment, 2: deep copies of the sub-components.
    bool Set(int index, const ReadingRegime& source, unsigned what);
    bool operator==(const ReadingRegimes& other) const;
    void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param);

    bool Read(outside::ornil1::reader& in);
    bool Write(outside::ornil1::writer& out) const;

private:
    int current_ = 0;
    std::vector<std::unique_ptr<ReadingRegime>> list_;
    std::vector<std::unique_ptr<outside::ornil1::SpoolBase>> foreign_;
};

// ---- data buffers and the data bank ----

class _Buffer {
public:
    virtual ~_Buffer() = default;
    virtual outside::ornil1::membuf& Buffer() = 0;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual void* GetSource() const = 0;
    virtual void SetSource(void* source) = 0;
};

class DataBankSys {
public:
    // The first free buffer from the last, else a new one; its index is its position.
    _Buffer& GetBuffer();
    // Buffers are never cached by source here: the source is not recorded.
    _Buffer& GetBufferWithSource(void*) { return GetBuffer(); }
    // Back to the bank: emptied, source null, index -1.
    void BufferDetach(_Buffer& buffer);
    void SetCacheForBuffer(int) {}
    bool IsCacheForBufferSet(int) const { return false; }
    void SetWorkUnderATS(bool on) { flags_ = on ? flags_ | 1u : flags_ & ~1u; }
    bool IsWorkUnderATS() const { return (flags_ & 1u) != 0; }
    ReadingRegime& GetCurrentReadinRegime() { return regime_; }
    void SetCurrentReadinRegime(const ReadingRegime& regime) { regime_ = regime; }
    std::size_t BufferCount() const { return buffers_.size(); }

private:
    friend DataBankSys& GetDataBank();
    DataBankSys();
    std::uint32_t flags_ = 0;
    ReadingRegime regime_;
    std::vector<std::unique_ptr<_Buffer>> buffers_;
};

// The process's bank (made at start-up, destroyed at unload).
DataBankSys& GetDataBank();

} // namespace ornil2
