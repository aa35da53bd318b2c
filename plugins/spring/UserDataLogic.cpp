/*
 * Keeps two typed texts in step with the own-variant row, which sits in the candidate arrays at
 * index `count`, just past the first `count` entries. A readable positive number goes straight
 * into that row, even one off the catalogue or the coil scale. Apply then snaps both numbers,
 * rewrites the row and remembers them, and ApplyEnabled compares the row with what was remembered.
 */
#include "plugins/spring/UserDataLogic.h"

#include "plugins/common/TextRoutines.h"

namespace plugins::spring {

UserDataLogic::UserDataLogic(ResultLogic& result) : result_(result) {
    dprText_ = FieldText(3, OwnD());
    nsText_ = FieldText(1, OwnN());
    DprChanged(dprText_);
    NsChanged(nsText_);
}

double& UserDataLogic::ownD() {
    CandidateLists& c = result_.Core().candidates;
    return c.d[std::size_t(c.count)];
}

double& UserDataLogic::ownN() {
    CandidateLists& c = result_.Core().candidates;
    return c.n[std::size_t(c.count)];
}

double UserDataLogic::OwnD() const {
    return const_cast<UserDataLogic*>(this)->ownD();
}

double UserDataLogic::OwnN() const {
    return const_cast<UserDataLogic*>(this)->ownN();
}

bool UserDataLogic::DprChanged(const QString& text) {
    dprText_ = text;
    bool ok = false;
    const double value = FieldNumberOk(text, ok);
    // Unreadable, zero or negative text stays in the field while the row keeps its last number.
    // The focus may leave here; NsChanged holds it for such text.
    if (!ok || value <= 0) {
        return false;
    }
    ownD() = value;
    return result_.Core().NearestWireDiameter(value) != value;
}

bool UserDataLogic::NsChanged(const QString& text) {
    nsText_ = text;
    bool ok = false;
    const double value = FieldNumberOk(text, ok);
    if (!ok || value <= 0) {
        return true;
    }
    ownN() = value;
    return RoundCoils(value) != value;
}

bool UserDataLogic::ApplyEnabled() const {
    return appliedD_ != OwnD() || appliedN_ != OwnN();
}

void UserDataLogic::Apply() {
    result_.MarkOwnRowFilled();
    ownD() = result_.Core().NearestWireDiameter(ownD());
    dprText_ = FieldText(2, ownD());
    ownN() = RoundCoils(ownN());
    nsText_ = FieldText(1, ownN());
    // A later cancel of the own-variant form keeps what was applied.
    result_.SetSavedOwnRow(ownD(), ownN());
    result_.RewriteOwnRow(3);
    // Taken after the snapping, so the button goes off until the row differs again.
    appliedD_ = ownD();
    appliedN_ = ownN();
}

void UserDataLogic::DiameterPicked() {
    dprText_ = FieldText(2, OwnD());
}

void UserDataLogic::CoilsPicked() {
    nsText_ = FieldText(2, OwnN());
}

}  // namespace plugins::spring
