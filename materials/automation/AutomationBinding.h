#pragma once
// Plugs the automation server into the model and the object space: the coatings' visibility under the user's
// material filter (the model's coatingFitsFilter), and the servers' rebinding after the object space reloaded.
// It restores what it replaced when it goes.
//
//   TObjectSpace space; TAutomationBinding automation(space);

#include "materials/model/ConfigurationFilterServices.h"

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
    decltype(ConfigurationFilterServices::coatingFitsFilter) previousCoatingFits_;
};

}  // namespace materials
