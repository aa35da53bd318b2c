#pragma once
// The program's localizer, which knows its windows: a window's texts go under "Form captions", a tab's caption is
// translated as its page's, and the parts of combo boxes, spin boxes and action buttons keep their texts.

#include "materials/foundation/Localizer.h"

namespace materials {

// The localizer of the program: only captions and texts are translated; model-bound labels, tool bars,
// combo boxes and status-bar panels keep theirs, and so does a button whose caption comes from its action.
// Making one tells every localizer of the process which objects are windows (InstallLocalizerWindows).
class TDefaultLocalizer : public TCustomLocalizer {
public:
    TDefaultLocalizer();
    bool CanLocalize(const QObject* component) const override;
};

// Tells the localizers of the process which objects are windows and which captions a tab widget keeps.
void InstallLocalizerWindows();
// Installs a TDefaultLocalizer (start-up does this once).
void InstallDefaultLocalizer();

}  // namespace materials
