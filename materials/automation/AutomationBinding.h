#pragma once
// Plugs the automation server into the model and the object space: the coatings' visibility under the user's
// material filter (CoatingFitsFilter of the space's model services), and the servers' rebinding after the object
// space reloaded. It restores what it replaced when it goes.
//
//   TObjectSpace space; TAutomationBinding automation(space);

#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

class TAutomationBinding {
public:
    explicit TAutomationBinding(TObjectSpace& space);
    ~TAutomationBinding();
    TAutomationBinding(const TAutomationBinding&) = delete;
    TAutomationBinding& operator=(const TAutomationBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousRebind_;
    TServiceInstalls installs_;
};

}  // namespace materials
