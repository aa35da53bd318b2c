#pragma once
// The contract between a tree store and the source it reads and changes its tree through, the empty
// source, the description of a source, and the bases of what a node may hold (its object, such as a
// document, and its additional data).
//
// Every reading or writing operation is bracketed: AccessPrepareToData(mode, opened) with `opened`
// false on entry (0 means ready, and `opened` tells whether this call opened the source), then
// AccessEndToData(opened) whatever happened, which closes only when `opened` is set. A bracket
// inside an open one leaves `opened` false, so its end leaves the source open.
#include <cstdint>

#include "ornil2/documents/IfSomething.h"
#include "ornil2/trees/TreeData.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

using outside::ornil1::IOS_ERROR_CODE;

inline constexpr unsigned kTreeStoreInterface = 11501;
inline constexpr unsigned kDataSourceInterface = 11502;

// Describes a source; sources take or fill only their own derived description.
class DataSourceInfo {
public:
    DataSourceInfo() = default;
    DataSourceInfo(const DataSourceInfo&) = default;
    DataSourceInfo& operator=(const DataSourceInfo&) = default;
    virtual ~DataSourceInfo() = default;
    // For container sources: the root name that tells the kind of container.
    virtual const outside::ornil1::string& GetControlName() const { return controlName_; }
    void SetControlName(const outside::ornil1::string& name) { controlName_ = name; }

private:
    outside::ornil1::string controlName_;
};

// The object a node holds (a document, for instance); owned by the node's data.
class ObjectStore {
public:
    ObjectStore() = default;
    ObjectStore(const ObjectStore&) {}
    ObjectStore& operator=(const ObjectStore&) { return *this; }
    virtual ~ObjectStore() = default;
    // A new copy of the object.
    virtual ObjectStore* Clone() const = 0;
    // Drops what the object holds; `free` tells whether to delete it.
    virtual void ClearObjectStore(bool) {}
};

// Additional data of a node; owned by the node's data.
class NodeAddData {
public:
    NodeAddData() = default;
    NodeAddData(const NodeAddData&) {}
    NodeAddData& operator=(const NodeAddData&) { return *this; }
    virtual ~NodeAddData() = default;
    virtual NodeAddData* Clone() const = 0;
};

class IfDataSource : public IfSomething {
public:
    virtual IOS_ERROR_CODE AccessPrepareToData(ThreeStates mode, bool& opened) = 0;
    virtual bool AccessEndToData(bool& opened) = 0;
    // Walking: the root; the first node of the level below the last node given; the next node of
    // the current level; leaving the level. A node by path, so that the next GetNextChild reads below it.
    virtual bool GetRoot(FieldNodeInit& data) = 0;
    virtual bool GetNextSibling(FieldNodeInit& data) = 0;
    virtual bool GetNextChild(FieldNodeInit& data) = 0;
    virtual bool GetParentOfLevel() = 0;
    virtual bool GetNodeByPath(TreePath& path, FieldNodeInit& data) = 0;
    virtual bool CommentSaveByPath(TreePath& path, FieldNodeInit& data) = 0;
    virtual bool ObjectSaveByPath(TreePath& path, FieldNodeInit& data, bool flag) = 0;
    virtual bool ObjectReadingByPath(TreePath& path, FieldNodeInit& data) = 0;
    // Makes the node of `data` below the directory of `path` (replacing one of that name with
    // `replace`; `flag` goes to the object's ClearObjectStore).
    virtual IOS_ERROR_CODE CreateChildNodeByPath(TreePath& path, FieldNodeInit& data, bool replace, bool flag) = 0;
    virtual bool DeleteNodeByPath(TreePath& path, FieldNodeInit& data) = 0;
    // An empty path renames the root.
    virtual IOS_ERROR_CODE RenameNodeByPath(TreePath& path, FieldNodeInit& data,
                                            const outside::ornil1::string& name) = 0;
    virtual bool SetInfo(DataSourceInfo& info) = 0;
    virtual bool SaveInfo() = 0;
    virtual bool GetInfo(DataSourceInfo& info) = 0;
    // True: node objects are read from the source each time they are needed and freed after use.
    virtual bool GetReadLevelFormNode() = 0;
    // The previous value.
    virtual bool SetReadLevelFormNode(bool on) = 0;
};

// A source with nothing in it: a root that GetRoot leaves as it is, and every change refused.
class EmptyDataSource : public IfDataSource {
public:
    IfSomething* QueryInterface(unsigned number) override;
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;
    IOS_ERROR_CODE AccessPrepareToData(ThreeStates, bool& opened) override {
        opened = true;
        return outside::ornil1::IOS_OK;
    }
    bool AccessEndToData(bool& opened) override {
        opened = false;
        return true;
    }
    bool GetRoot(FieldNodeInit&) override { return true; }
    bool GetNextSibling(FieldNodeInit&) override { return false; }
    bool GetNextChild(FieldNodeInit&) override { return false; }
    bool GetParentOfLevel() override { return true; }
    bool GetNodeByPath(TreePath&, FieldNodeInit&) override { return false; }
    bool CommentSaveByPath(TreePath&, FieldNodeInit&) override { return false; }
    bool ObjectSaveByPath(TreePath&, FieldNodeInit&, bool) override { return false; }
    bool ObjectReadingByPath(TreePath&, FieldNodeInit&) override { return false; }
    IOS_ERROR_CODE CreateChildNodeByPath(TreePath&, FieldNodeInit&, bool, bool) override {
        return outside::ornil1::IOS_FAILURE;
    }
    bool DeleteNodeByPath(TreePath&, FieldNodeInit&) override { return false; }
    IOS_ERROR_CODE RenameNodeByPath(TreePath&, FieldNodeInit&, const outside::ornil1::string&) override {
        return outside::ornil1::IOS_OK;
    }
    bool SetInfo(DataSourceInfo&) override { return false; }
    bool SaveInfo() override { return false; }
    bool GetInfo(DataSourceInfo&) override { return false; }
    bool GetReadLevelFormNode() override { return false; }
    bool SetReadLevelFormNode(bool) override { return GetReadLevelFormNode(); }

protected:
    ~EmptyDataSource() override = default;

private:
    unsigned refs_ = 0;
};

// Holds one reference of a counted object and drops it when it goes.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { reset(); }
    void reset(T* p = nullptr) {
        if (p) p->AddRef();
        if (p_) p_->Release();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A bracket of a source that ends itself: opened with the mode, ended (with the same flag) when it goes.
class AccessBracket {
public:
    AccessBracket(IfDataSource& source, ThreeStates mode) : source_(source) {
        code_ = source.AccessPrepareToData(mode, opened_);
    }
    ~AccessBracket() { end(); }
    // Ends the bracket once; false when this bracket opened the source and closing it failed.
    bool end() {
        if (ended_) return endOk_;
        ended_ = true;
        const bool opened = opened_;
        const bool closed = source_.AccessEndToData(opened_);
        endOk_ = !opened || closed;
        return endOk_;
    }
    AccessBracket(const AccessBracket&) = delete;
    AccessBracket& operator=(const AccessBracket&) = delete;
    IOS_ERROR_CODE code() const { return code_; }
    bool ok() const { return code_ == outside::ornil1::IOS_OK; }

private:
    IfDataSource& source_;
    bool opened_ = false;
    bool ended_ = false;
    bool endOk_ = true;
    IOS_ERROR_CODE code_;
};

} // namespace ornil2
