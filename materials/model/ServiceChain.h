#pragma once
// What the services of one concern installed over others hand on to: the ones below them in their object space's
// services (TModelServices), found when asked, so that installers may go in any order.

namespace materials {

template <class Concern>
class TServiceChain {
public:
    // What serves the concern below `above`: the services installed before it, else the model's own.
    virtual Concern& Below(const Concern& above) const = 0;

protected:
    ~TServiceChain() = default;
};

}  // namespace materials
