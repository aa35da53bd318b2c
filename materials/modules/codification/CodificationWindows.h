#pragma once
// The windows the codification's own windows open (the codifier's, the setup's, the code assignment's), as one
// extension of the catalog space's registry: InstallCodificationWindows registers them with the module's other
// windows, and they leave with its set. The logic classes ask their space for them at every use and run a copy, so
// that a window taking the windows away while it runs does not take itself away under its own feet. Tests register
// their own or change the registered ones.
//
//   if (const TCodifierWindows windows = CodifierWindows(space); windows.Setup) windows.Setup(space);
//   space.Extensions().First<TCodificationWindows>()->Codifier.Warn = [&](const QString& text) { ... };  // a test

#include "materials/modules/codification/CodeAssignmentLogic.h"
#include "materials/modules/codification/CodificationSetupLogic.h"
#include "materials/modules/codification/CodifierLogic.h"
#include "materials/space/ExtensionRegistry.h"

#include <QStringView>

namespace materials {

namespace extid {
// The codification's windows of the program.
inline constexpr QStringView CodificationWindows = u"codification.windows";
}  // namespace extid

class TCodificationWindows final : public IExtension {
public:
    QString Id() const override { return extid::CodificationWindows.toString(); }

    TCodifierWindows Codifier;
    TSetupWindows Setup;
    TCodeChoiceWindows CodeChoice;
};

// The windows registered in the space's registry; none registered: every window absent (its command hidden or
// disabled, as the logic says).
TCodifierWindows CodifierWindows(const TCatalogSpace& space);
TSetupWindows SetupWindows(const TCatalogSpace& space);
TCodeChoiceWindows CodeChoiceWindows(const TCatalogSpace& space);

}  // namespace materials
