#pragma once
// The program started on the desktop as start-up starts it, as far as its main window: the tests of the program that
// drive its windows in-process.

#include "materials/app/DesktopStartup.h"
#include "materials/app/Startup.h"
#include "materials/space/CoreObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace materials {

// The data modules made, the catalog the options name connected and the main window made; `show`: with the
// program's titles, shown. None, the failure added, when the catalog could not be connected.
inline std::unique_ptr<TDesktopStartupServices> StartDesktop(const TStartOptions& options, bool show) {
    auto services = std::make_unique<TDesktopStartupServices>(options);
    services->SetAutomation(false);
    services->CreateDataModules();
    if (!services->Connect()) {
        ADD_FAILURE() << GetCoreObject().ErrorText().toStdString();
        return nullptr;
    }
    if (show) services->SetTitles(TranslatedDialogCaption(), TranslatedApplicationTitle());
    services->CreateMainWindow(show);
    return services;
}

}  // namespace materials
