#pragma once
// Plugs the codifier into the model and the object space: the model's code and completeness members
// (CodificationServices of the space's model services) and the three codification topics made sure of at every
// activation of the object space. It restores what it replaced when it goes. The codification windows are
// installed into the catalog's commands apart (InstallCodificationWindows).
//
//   TObjectSpace space; TModelServicesBinding model(space); TCodificationBinding codification(space);

#include "materials/model/ModelServices.h"

#include <QStringView>

#include <functional>

namespace materials {

namespace extid {
// The opener of the classifier by code and the codification's text input (the codifier and the code's information:
// Extensions.h).
inline constexpr QStringView CodeClassifier = u"codeclassifier";
inline constexpr QStringView CodificationValueInput = u"codification.valueinput";
}  // namespace extid

class TExtensionSet;
class TObjectSpace;

// The model's code and completeness services, installed on the services of a system for as long as they live.
void InstallCodificationServices(TModelServices& services);
void InstallCodificationServices(om::System& system);
// The codification windows behind the catalog's commands, as extensions of the catalog's windows: the classifier
// by code ("codeclassifier") and the codifier ("codifier") of the main window, also the codifier and the code
// information ("codification.info") of the object wizards, the windows of codification objects and groups by
// class, the value input of the settings window's mask commands, and the windows the codifier, its setup and the
// code assignment open (TCodificationWindows); all of these go with the set.
void InstallCodificationWindows(TExtensionSet& into);

class TCodificationBinding {
public:
    explicit TCodificationBinding(TObjectSpace& space);
    ~TCodificationBinding();
    TCodificationBinding(const TCodificationBinding&) = delete;
    TCodificationBinding& operator=(const TCodificationBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void(TObjectSpace&)> previousActivate_;
    TInstalledService<CodificationServices> codes_;
};

}  // namespace materials
