#pragma once
// The bases through which the host attaches attributes to the objects of a document, and the flags of
// document objects (selected, visible, phantom, undefined, deleted). The host derives the concrete
// groups, attributes and containers; the library gives the operations that work on any container.
#include <memory>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/base/ItFlags.h"
#include "ornil2/base/PArray.h"
#include "ornil2/documents/IfSomething.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class OpSmartFileName;

// The key of the set of objects an attribute is attached to.
class AbstractGroup {
public:
    virtual ~AbstractGroup() = default;
    // True when nothing can be attached to the group.
    virtual bool IsEmpty() const = 0;
    // A copy the caller owns (a link keeps its own copy of the group).
    virtual AbstractGroup* Clone() const = 0;

protected:
    AbstractGroup() = default;
    AbstractGroup(const AbstractGroup&) = default;
    AbstractGroup& operator=(const AbstractGroup&) { return *this; }
};

// A persistent attribute (registered by the host's classes, read and written as object pointers).
class AbstractAttribute : public virtual outside::ornil1::SpoolBase {
public:
    ~AbstractAttribute() override = default;
    // A new copy the caller owns.
    virtual AbstractAttribute& Duplicate() const = 0;
    // The library file that defines the attribute's type; null when it needs none.
    virtual OpSmartFileName* GetSmartLibName() = 0;
    virtual const outside::ornil1::string& GetName() const = 0;

protected:
    AbstractAttribute() = default;
    AbstractAttribute(const AbstractAttribute& other) : outside::ornil1::SpoolBase(other) {}
    AbstractAttribute& operator=(const AbstractAttribute& other) {
        outside::ornil1::SpoolBase::operator=(other);
        return *this;
    }
};

// One attachment of an attribute to a group. Copies share the attribute and the group; the last
// holder frees the group, and the attribute when the link owns it.
class AbstractAttrLink {
public:
    virtual ~AbstractAttrLink() = default;
    AbstractAttrLink(const AbstractAttrLink&) = default;
    AbstractAttrLink& operator=(const AbstractAttrLink&) = default;

    AbstractAttribute& GetAttribute() const { return *shared_->attribute; }
    AbstractGroup& GetGroup() const { return *shared_->group; }
    bool OwnsAttribute() const { return shared_->owns; }
    // Destroys the link (nothing for null).
    static void Release(AbstractAttrLink* link) { delete link; }

protected:
    // Takes the group and, owning it, the attribute.
    AbstractAttrLink(AbstractAttribute* attribute, AbstractGroup* group);
    // Whether the last holder frees the attribute (for every copy: they share it).
    void SetOwnsAttribute(bool owns) { shared_->owns = owns; }

private:
    struct Shared {
        AbstractAttribute* attribute = nullptr;
        AbstractGroup* group = nullptr;
        bool owns = true;
        ~Shared();
    };
    std::shared_ptr<Shared> shared_;
};

class AbstractAttrContainer;

// Walks the attributes of a container.
class IfAttrContainerIterator : public IfSomething {
public:
    virtual AbstractAttribute* GetFirstAttribute() = 0;
    virtual AbstractAttribute* GetNextAttribute() = 0;
};

// The attribute links of one document.
class AbstractAttrContainer {
public:
    virtual ~AbstractAttrContainer() = default;
    // The number of attributes held (a size hint).
    virtual int GetAttrCount() const = 0;
    // Takes over a newly made link.
    virtual void AddLink(AbstractAttrLink& link) = 0;
    // Attaches a copy of the link's attribute to another group (nothing for an empty group).
    virtual void DuplicateAttributeToGroup(const AbstractGroup& group, const AbstractAttrLink& link);
    // Adds the attributes' library files to a document's external files (type 4).
    virtual void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, ExternalFilesHandlingParam* param);
    // The link attaching the attribute to (a copy of) the group.
    virtual AbstractAttrLink& CreateLink(const AbstractGroup& group, AbstractAttribute* attribute) = 0;

    // With a group that takes attributes the link now holds the attribute (the caller's pointer stays
    // and must not be freed by the caller); otherwise the attribute is freed and the pointer nulled.
    void AddAttribute(const AbstractGroup& group, AbstractAttribute*& attribute);

protected:
    AbstractAttrContainer() = default;
    AbstractAttrContainer(const AbstractAttrContainer&) = default;
    AbstractAttrContainer& operator=(const AbstractAttrContainer&) { return *this; }
};

// The external-file type of attribute libraries.
inline constexpr VanDocExternalFileType kAttributeLibraryFile = 4;

// The state flags of a document object: bit 0 selected, 1 visible, 2 phantom, 3 NOT defined, 4
// deleted; bits 5-7 are kept as they are.
class PrObjectFlags : public ItFlags {
public:
    explicit PrObjectFlags(unsigned short flags = 0) : ItFlags(static_cast<unsigned char>(flags)) {}
    PrObjectFlags(const PrObjectFlags&) = default;
    PrObjectFlags& operator=(const PrObjectFlags&) = default;

    bool IsSelected() const { return bit(0x01); }
    virtual void SetSelected(bool on) { setBit(0x01, on); }
    bool IsVisible() const { return bit(0x02); }
    void SetVisible(bool on) { setBit(0x02, on); }
    bool IsPhantom() const { return bit(0x04); }
    void SetPhantom(bool on) { setBit(0x04, on); }
    bool IsDefined() const { return !bit(0x08); }
    void SetDefined(bool on) { setBit(0x08, !on); }
    bool IsDeleted() const { return bit(0x10); }
    void SetDeleted(bool on) { setBit(0x10, on); }
};

// The base of document objects that carry these flags.
class PrObject : public PrObjectFlags {
public:
    PrObject() = default;
    explicit PrObject(const PrObject* other) : PrObjectFlags(other ? other->GetFlags() : 0) {}
    PrObject(const PrObject& other) : PrObjectFlags(other.GetFlags()) {}
    PrObject& operator=(const PrObject& other) {
        Assign(other);
        return *this;
    }
    ~PrObject() override = default;
    // A new object made from this one; the caller owns it.
    virtual PrObject* Duplicate() const { return new PrObject(this); }
    virtual void Assign(const PrObject& other) { InitFlags(other.GetFlags()); }
    virtual void CopyProperties(const PrObject*) {}
};

} // namespace ornil2
