#pragma once
// Application libraries' own data inside a document: a manager (one per document) holds lists of
// named storages, a storage holds items, an item one automation value with a comment. Each level is
// a numbered interface; these classes do all but reference counting and making objects, which the
// host's concrete classes add (Counted* below are the host's plain ones). A storage can be edited in
// a temporary buffer and the edit committed or dropped.
#include <cstdint>
#include <vector>

#include "ornil2/base/automation/Variant.h"
#include "ornil2/documents/IfSomething.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class VantrelDocument;
class UserLibDataStorage;
class UserLibDataStorages;
class UserLibDataStoragesMng;

inline constexpr unsigned kIfUserLibDataStorageItem = 11505;
inline constexpr unsigned kIfUserLibDataStorage = 11506;
inline constexpr unsigned kIfUserLibDataStorages = 11507;
inline constexpr unsigned kIfUserLibDataStoragesMng = 11508;
// Streams older than this hold none of the four records.
inline constexpr std::int32_t kUserLibDataVersion = 0x0A000008;
// Streams of this version and older leave out the storages of the additional-property system.
inline constexpr std::int32_t kUserLibSystemStorageUpTo = 0x0D000001;

// The host's cache of additional-property types: told when an item, a storage or a list comes and goes.
class IfAdditionalPropertyTypeCash : public IfSomething {
public:
    virtual void ObjectAttached(IfSomething* object, bool attached) = 0;
};

class UserLibDataStorageItem : public IfSomething {
public:
    IfSomething* QueryInterface(unsigned number) override;
    const Variant& GetValue() const { return value_; }
    void SetValue(const Variant& v) { value_ = v; }
    const outside::ornil1::string& GetComment() const { return comment_; }
    void SetComment(const outside::ornil1::string& c) { comment_ = c; }
    virtual bool Write(outside::ornil1::writer& out) const;
    virtual bool Read(outside::ornil1::reader& in);
    void WritingBeginEnd(VantrelDocument*, bool flag, bool) { SetRegistrableObjects(flag); }
    virtual void SetRegistrableObjects(bool) {}
    int CompareTforComm(const UserLibDataStorageItem* other) const;
    IfAdditionalPropertyTypeCash* GetAdditionalPropertyTypeCash(bool keep) const;
    outside::ornil1::string GetParentName() const;
    void SetParent(UserLibDataStorage* storage);
    UserLibDataStorage* Parent() const { return parent_; }
    virtual UserLibDataStorageItem* Clone(UserLibDataStorage* parent) const = 0;

protected:
    UserLibDataStorageItem() = default;
    UserLibDataStorageItem(const UserLibDataStorageItem& other, UserLibDataStorage* parent)
        : parent_(parent), value_(other.value_), comment_(other.comment_) {}
    ~UserLibDataStorageItem() override;

private:
    UserLibDataStorage* parent_ = nullptr;
    Variant value_;
    outside::ornil1::string comment_;
};

class UserLibDataStorage : public IfSomething {
public:
    IfSomething* QueryInterface(unsigned number) override;
    // On the work object (the temporary buffer while there is one).
    const outside::ornil1::string& GetPass() const { return work().pass_; }
    void SetPass(const outside::ornil1::string& p);
    std::int32_t GetLibVersion() const { return work().libVersion_; }
    void SetLibVersion(std::int32_t v);
    const outside::ornil1::string& GetName() const { return work().name_; }
    void SetName(const outside::ornil1::string& n);
    // A reference added for the caller; null out of range.
    UserLibDataStorageItem* GetItem(unsigned index);
    unsigned Count() const { return unsigned(work().items_.size()); }
    unsigned FindIt(const UserLibDataStorageItem* item) const;
    void Add(UserLibDataStorageItem* item);
    void RemoveAll();
    bool RemoveObj(UserLibDataStorageItem* item) { return RemoveInd(FindIt(item)); }
    bool RemoveInd(unsigned index);
    virtual UserLibDataStorageItem* CreateNewUserLibDataStorageItem() = 0;
    // The storage itself, never its buffer.
    virtual bool Write(outside::ornil1::writer& out) const;
    virtual bool Read(outside::ornil1::reader& in);
    void WritingBeginEnd(VantrelDocument*, bool flag, bool) { SetRegistrableObjects(flag); }
    virtual void SetRegistrableObjects(bool flag);
    int CompareVforName(const outside::ornil1::string& name) const { return GetName().compare(name); }
    int CompareTforName(const UserLibDataStorage* other) const { return other ? CompareVforName(other->GetName()) : 0; }
    IfAdditionalPropertyTypeCash* GetAdditionalPropertyTypeCash(bool keep) const;
    VantrelDocument* GetDocument() const;
    UserLibDataStorages* GetParent();
    // Edits go to a copy until ClearTmpBuffer: committed (name, version and items taken over, not the
    // pass) or dropped. A storage left without items then leaves its list.
    bool CreateTmpBuffer();
    bool ClearTmpBuffer(bool commit);
    bool HasTmpBuffer() const { return buffer_ != nullptr; }
    std::uint32_t GetStampVal() const { return stamp_; }
    UserLibDataStorage* Duplicate() const;
    void SetParent(UserLibDataStorages* list);
    virtual UserLibDataStorage* Clone(UserLibDataStorages* parent) const = 0;

protected:
    explicit UserLibDataStorage(const outside::ornil1::string* name);
    // The other's name, version, stamp and items (clones); not its pass.
    UserLibDataStorage(const UserLibDataStorage& other, UserLibDataStorages* parent);
    ~UserLibDataStorage() override;

private:
    UserLibDataStorage& work() { return buffer_ ? *buffer_ : *this; }
    const UserLibDataStorage& work() const { return buffer_ ? *buffer_ : *this; }

    UserLibDataStorages* parent_ = nullptr;
    std::vector<UserLibDataStorageItem*> items_;
    outside::ornil1::string name_;
    outside::ornil1::string pass_;
    std::int32_t libVersion_ = 0;
    std::uint32_t stamp_ = 0;
    UserLibDataStorage* buffer_ = nullptr;
};

class UserLibDataStorages : public IfSomething {
public:
    IfSomething* QueryInterface(unsigned number) override;
    UserLibDataStorage* GetItem(unsigned index);
    unsigned Count() const { return unsigned(items_.size()); }
    unsigned FindIt(const UserLibDataStorage* s) const;
    void Add(UserLibDataStorage* s);
    void RemoveAll();
    bool RemoveObj(UserLibDataStorage* s) { return RemoveInd(FindIt(s)); }
    bool RemoveInd(unsigned index);
    virtual UserLibDataStorage* CreateNewUserLibDataStorage() { return nullptr; }
    virtual bool Write(outside::ornil1::writer& out) const;
    virtual bool Read(outside::ornil1::reader& in);
    void WritingBeginEnd(VantrelDocument*, bool flag, bool) { SetRegistrableObjects(flag); }
    virtual void SetRegistrableObjects(bool flag);
    IfAdditionalPropertyTypeCash* GetAdditionalPropertyTypeCash(bool keep) const;
    // The storage of that name with a reference added, or null.
    UserLibDataStorage* GetItemByName(const outside::ornil1::string& name);
    VantrelDocument* GetDocument() const;
    UserLibDataStorages* Duplicate() const;
    std::uint32_t GetStampVal() const { return stamp_; }
    void SetParent(UserLibDataStoragesMng* manager);
    virtual UserLibDataStorages* Clone(UserLibDataStoragesMng* parent) const = 0;

protected:
    UserLibDataStorages() = default;
    UserLibDataStorages(const UserLibDataStorages& other, UserLibDataStoragesMng* parent);
    ~UserLibDataStorages() override;

private:
    UserLibDataStoragesMng* parent_ = nullptr;
    std::vector<UserLibDataStorage*> items_;
    std::uint32_t stamp_ = 0;
};

class UserLibDataStoragesMng : public IfSomething {
public:
    IfSomething* QueryInterface(unsigned number) override;
    UserLibDataStorages* GetItem(unsigned index);
    unsigned Count() const { return unsigned(items_.size()); }
    unsigned FindIt(const UserLibDataStorages* s) const;
    void Add(UserLibDataStorages* s);
    void RemoveAll();
    bool RemoveObj(UserLibDataStorages* s) { return RemoveInd(FindIt(s)); }
    bool RemoveInd(unsigned index);
    virtual UserLibDataStorages* CreateNewUserLibDataStorages() { return nullptr; }
    virtual bool Write(outside::ornil1::writer& out) const;
    virtual bool Read(outside::ornil1::reader& in);
    void WritingBeginEnd(VantrelDocument*, bool flag, bool) { SetRegistrableObjects(flag); }
    virtual void SetRegistrableObjects(bool flag);
    // Borrowed unless `keep`.
    IfAdditionalPropertyTypeCash* GetAdditionalPropertyTypeCash(bool keep) const;
    void SetDocument(VantrelDocument* doc) { doc_ = doc; }
    VantrelDocument* GetDocument() const { return doc_; }
    // Taken out without release: the caller gets the manager's reference.
    UserLibDataStorages* DetatchInd(unsigned index);
    std::uint32_t GetStampVal() const { return stamp_; }

protected:
    explicit UserLibDataStoragesMng(VantrelDocument* doc) : doc_(doc) {}
    UserLibDataStoragesMng(const UserLibDataStoragesMng& other, VantrelDocument* doc);
    ~UserLibDataStoragesMng() override;

private:
    VantrelDocument* doc_ = nullptr;
    std::vector<UserLibDataStorages*> items_;
    std::uint32_t stamp_ = 0;
};

// The host's plain concrete classes: reference counted, made by their factories.
class CountedStorageItem final : public UserLibDataStorageItem {
public:
    static CountedStorageItem* Create() { return new CountedStorageItem(); }
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;
    UserLibDataStorageItem* Clone(UserLibDataStorage* parent) const override {
        return new CountedStorageItem(*this, parent);
    }

private:
    CountedStorageItem() = default;
    CountedStorageItem(const CountedStorageItem& other, UserLibDataStorage* parent)
        : UserLibDataStorageItem(other, parent) {}
    unsigned refs_ = 1;
};

class CountedStorage final : public UserLibDataStorage {
public:
    static CountedStorage* Create(const outside::ornil1::string* name) { return new CountedStorage(name); }
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;
    UserLibDataStorageItem* CreateNewUserLibDataStorageItem() override { return CountedStorageItem::Create(); }
    UserLibDataStorage* Clone(UserLibDataStorages* parent) const override { return new CountedStorage(*this, parent); }

private:
    explicit CountedStorage(const outside::ornil1::string* name) : UserLibDataStorage(name) {}
    CountedStorage(const CountedStorage& other, UserLibDataStorages* parent) : UserLibDataStorage(other, parent) {}
    unsigned refs_ = 1;
};

class CountedStorages final : public UserLibDataStorages {
public:
    static CountedStorages* Create() { return new CountedStorages(); }
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;
    UserLibDataStorage* CreateNewUserLibDataStorage() override { return CountedStorage::Create(nullptr); }
    UserLibDataStorages* Clone(UserLibDataStoragesMng* parent) const override {
        return new CountedStorages(*this, parent);
    }

private:
    CountedStorages() = default;
    CountedStorages(const CountedStorages& other, UserLibDataStoragesMng* parent) : UserLibDataStorages(other, parent) {}
    unsigned refs_ = 1;
};

class CountedStoragesMng final : public UserLibDataStoragesMng {
public:
    static CountedStoragesMng* Create(VantrelDocument* doc) { return new CountedStoragesMng(doc); }
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;
    UserLibDataStorages* CreateNewUserLibDataStorages() override { return CountedStorages::Create(); }

private:
    explicit CountedStoragesMng(VantrelDocument* doc) : UserLibDataStoragesMng(doc) {}
    unsigned refs_ = 1;
};

} // namespace ornil2
