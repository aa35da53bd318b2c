/*
 * Supplies the name and number shared by styles, with their copying, comparison and streaming; the
 * catalog and pen hooks do nothing until a kind overrides them. Derived Read and Write call these
 * first, so name and number lead the stream.
 */
#include "ornil2/drawing/styles/WsStyle.h"

#include <cmath>

namespace ornil2 {

namespace o1 = outside::ornil1;

WsStyle* WsStyle::Duplicate() const { return new WsStyle(*this); }

void WsStyle::Assign(const WsStyle& other) {
    name_ = other.name_;
    number_ = other.number_;
}

bool WsStyle::operator!=(const WsStyle& other) const {
    return !(name_ == other.name_) || std::fabs(number_ - other.number_) > kStyleNumberEps;
}

// The qualified call avoids virtual dispatch: a derived != defined through == would otherwise
// recurse without end.
bool WsStyle::operator==(const WsStyle& other) const { return !WsStyle::operator!=(other); }

bool WsStyle::IsEquivalentData(const WsStyle& other) const { return name_ == other.name_; }

void WsStyle::ReadFromCatalog(o1::Catalog&) {}
void WsStyle::WriteToCatalog(o1::Catalog&) {}
bool WsStyle::IsStoreInCatalog() const { return false; }
void WsStyle::SetWriteOwnData(bool) {}
void WsStyle::SetPaperPenMode(float, bool, bool) {}
void WsStyle::SetScreenMode() {}

void WsStyle::Read(o1::reader& in, WsStyle* style) {
    // Refusal leaves the style unchanged, and derived readers must test the stream before going
    // on.
    if (in.version() > kStyleStreamVersion) {
        in.setstate(o1::kStateFailed);
        return;
    }
    in >> style->name_ >> style->number_;
}

void WsStyle::Write(o1::writer& out, const WsStyle* style) { out << style->name_ << style->number_; }

} // namespace ornil2
