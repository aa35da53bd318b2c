#pragma once
// Plugs the codifier into the model and the object space: the model's code and completeness members
// (composeCodificationCode, hasNilMandatoryCode) and the three codification topics made sure of at every
// activation of the object space. It restores what it replaced when it goes.
//
//   TObjectSpace space; TModelServicesBinding model(space); TCodificationBinding codification(space);

#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

// The model's code and completeness hooks (process-wide, idempotent).
void InstallCodificationServices();

class TCodificationBinding {
public:
    explicit TCodificationBinding(TObjectSpace& space);
    ~TCodificationBinding();
    TCodificationBinding(const TCodificationBinding&) = delete;
    TCodificationBinding& operator=(const TCodificationBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousActivate_;
    ModelServices previousServices_;
};

}  // namespace materials
