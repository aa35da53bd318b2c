#pragma once
// Hyperlinks of a document's objects: a title, a link type and an opaque target that the host's
// hypertext machinery fills and follows. Copies share the target; the last holder frees it (as an
// array of bytes, or through the free function the host installs). The host's hypertext connector is
// one process-wide pointer.
#include <memory>

#include <QCursor>

#include "ornil2/documents/Attributes.h"

namespace ornil2 {

class HyperLink : public AbstractAttribute {
public:
    using LinkType = std::int32_t;
    using TargetFree = void (*)(void* target);

    HyperLink(LinkType type, const char16_t* title);
    explicit HyperLink(outside::ornil1::SpoolReading);
    HyperLink(const HyperLink& other);
    ~HyperLink() override;
    HyperLink& operator=(const HyperLink& other) {
        Assign(other);
        return *this;
    }

    // A new link of the same type and title, without target.
    AbstractAttribute& Duplicate() const override;
    OpSmartFileName* GetSmartLibName() override { return nullptr; }
    const outside::ornil1::string& GetName() const override { return title_; }
    // Copies the title only.
    virtual void Assign(const HyperLink& other);
    virtual void GetLinkTitle(outside::ornil1::string& title) const { title = title_; }
    // True when there is a target (following it is the host's).
    virtual bool GoURL(long how);
    virtual bool EqualURL(const void* target) const { return GetURL() == target; }
    virtual bool ExistURL() const { return true; }

    const outside::ornil1::string& GetLinkText() const { return title_; }
    LinkType GetLinkType() const { return type_; }
    void* GetURL() const { return target_.get(); }
    void ClearURL() { target_.reset(); }
    void Clear();
    bool IsEqual(const HyperLink& other) const { return EqualURL(other.GetURL()); }
    bool operator==(const HyperLink& other) const { return IsEqual(other); }
    bool operator!=(const HyperLink& other) const { return !IsEqual(other); }

    // The title only: type and target are not stored.
    static void Read(outside::ornil1::reader& in, HyperLink* link);
    static void Write(outside::ornil1::writer& out, const HyperLink* link);

    // How targets are freed (null: as byte arrays).
    static void SetTargetFree(TargetFree free);
    // The hand cursor shown over a link.
    static QCursor Cursor() { return QCursor(Qt::PointingHandCursor); }

protected:
    virtual bool ValidURL(const void* target) const { return target != nullptr; }
    // Takes the target when ValidURL accepts it (freeing the old one); that answer.
    bool SetURL(void* target);

private:
    outside::ornil1::string title_;
    LinkType type_ = 0;
    std::shared_ptr<void> target_;
};

// The host's hypertext connector: the host implements it.
class VdHyperTextConnector {
public:
    virtual ~VdHyperTextConnector() = default;
};

VdHyperTextConnector* GetHtConnector();
// The previous connector.
VdHyperTextConnector* SetHtConnector(VdHyperTextConnector* connector);

} // namespace ornil2
