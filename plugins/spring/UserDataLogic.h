#pragma once

// The own-variant form's behaviour: a wire diameter and a number of working coils typed or picked into
// the last row of the result table, applied there on "Применить".

#include "plugins/spring/ResultLogic.h"

#include <QString>

namespace plugins::spring {

class UserDataLogic {
public:
    explicit UserDataLogic(ResultLogic& result);

    QString DprText() const { return dprText_; }
    QString NsText() const { return nsText_; }
    // The field's text changed or the field is left; true when the focus is to stay in the field
    // (a diameter off the catalogue, a coil number off the scale).
    bool DprChanged(const QString& text);
    bool NsChanged(const QString& text);
    bool ApplyEnabled() const;
    void Apply();
    // A picker set the row's value: the field shows it.
    void DiameterPicked();
    void CoilsPicked();

    double OwnD() const;
    double OwnN() const;

private:
    double& ownD();
    double& ownN();

    ResultLogic& result_;
    QString dprText_;
    QString nsText_;
    double appliedD_ = 0;
    double appliedN_ = 0;
};

}  // namespace plugins::spring
