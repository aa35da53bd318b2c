/*
 * Implements links that carry a title, a type and a shared opaque target. SetURL takes a target
 * over, copy construction shares it, and freeTarget releases it with its last holder. Assignment,
 * duplication and storage pass on no target.
 */
#include "ornil2/documents/HyperLink.h"

#include "ornil2/base/Runtime.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

HyperLink::TargetFree& targetFree() {
    static HyperLink::TargetFree free = nullptr;
    return free;
}

void freeTarget(void* target) {
    // Looked up at release time, so a function installed later also frees targets taken before.
    if (HyperLink::TargetFree f = targetFree())
        f(target);
    else
        delete[] static_cast<unsigned char*>(target);
}

VdHyperTextConnector*& connector() {
    static VdHyperTextConnector* c = nullptr;
    return c;
}

std::unique_ptr<o1::SpoolClass>& hyperLinkClass() {
    static std::unique_ptr<o1::SpoolClass> c;
    return c;
}

// The class is registered at its start-up step and goes at shut-down.
const StartupPart hyperLinkPart(
    StartupStep::HyperLinks, 1, "hyperlink class",
    [] { hyperLinkClass() = o1::MakeSpoolClass<HyperLink>("class HyperLink"); }, [] { hyperLinkClass().reset(); });

} // namespace

HyperLink::HyperLink(LinkType type, const char16_t* title) : title_(title ? title : u""), type_(type) {}
HyperLink::HyperLink(o1::SpoolReading) {}
HyperLink::HyperLink(const HyperLink& other)
    : o1::SpoolBase(other), AbstractAttribute(other), title_(other.title_), type_(other.type_), target_(other.target_) {}
HyperLink::~HyperLink() { Clear(); }

// The caller gets a heap object by reference and has to see to its deletion.
AbstractAttribute& HyperLink::Duplicate() const { return *new HyperLink(type_, title_.c_str()); }

// Type and target stay as they were, unlike in the copy constructor.
void HyperLink::Assign(const HyperLink& other) { title_ = other.title_; }

bool HyperLink::GoURL(long) { return GetURL() != nullptr; }

void HyperLink::Clear() {
    title_ = o1::string();
    target_.reset();
}

// On false the old target stays and the caller keeps the new one. A pointer some link already
// holds must not be passed again, as each call starts a separate share count.
bool HyperLink::SetURL(void* target) {
    if (!ValidURL(target)) return false;
    target_ = std::shared_ptr<void>(target, freeTarget);
    return true;
}

void HyperLink::SetTargetFree(TargetFree free) { targetFree() = free; }

void HyperLink::Read(o1::reader& in, HyperLink* link) { in >> link->title_; }
void HyperLink::Write(o1::writer& out, const HyperLink* link) { out << link->title_; }

VdHyperTextConnector* GetHtConnector() { return connector(); }
// The pointer is not owned; the result lets a caller reinstate the former connector.
VdHyperTextConnector* SetHtConnector(VdHyperTextConnector* c) {
    VdHyperTextConnector* previous = connector();
    connector() = c;
    return previous;
}

} // namespace ornil2
