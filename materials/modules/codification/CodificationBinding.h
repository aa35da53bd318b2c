#pragma once
// Plugs the codifier into the model and the object space: the model's code and completeness members
// (composeCodificationCode, hasNilMandatoryCode) and the three codification topics made sure of at every
// activation of the object space. It restores what it replaced when it goes. The codification windows are
// installed into the catalog's commands apart (InstallCodificationWindows).
//
//   TObjectSpace space; TModelServicesBinding model(space); TCodificationBinding codification(space);

#include "materials/model/ModelServices.h"

#include <functional>

namespace materials {

class TObjectSpace;

// The model's code and completeness hooks (process-wide, idempotent).
void InstallCodificationServices();
// The codification windows behind the catalog's commands: the classifier by code and the codifier of the main
// window, the codifier and the code information of the object wizards, the windows of codification objects and
// groups by class, and the windows the codifier opens. Idempotent; UninstallCodificationWindows takes them away.
void InstallCodificationWindows();
void UninstallCodificationWindows();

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
