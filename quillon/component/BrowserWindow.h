#pragma once
// The browser window as the component's select road drives it, which the user interface implements.

#include "outside/bosimple/RequestResponse.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon {

class SISystemState;
class AbstractPartNode;

// The browser window as the select road sees it. The user interface implements it; the component creates it
// through the session's form factory on the first select call and reuses it for later ones.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;

    // Once, right after creation: the window takes the session state.
    virtual void initForm(SISystemState& state) = 0;
    // Before each call: prepares the window for Location, Command and Parametr. False (or an exception) when
    // it can't (the server can't be asked); the call then ends without showing the window.
    virtual bool initEx() = 0;
    // Shows the window modally; the modal result (1 = OK).
    virtual int ShowModal() = 0;
    // After the modal loop: the fastener-set tab tells its configurator that the main window closed.
    virtual void AfterModal() {}
    // The re-entry after a measurement is recovered by a timer of the window.
    virtual void SetAfterMeasureTimerEnabled(bool enabled) { (void)enabled; }
    virtual void SetOnPaintShouldWork(bool value) { (void)value; }

    // In: the host's location, command and parameter text; out: the chosen location and command, the
    // parameter text ("NoInstances" when the class has no typo-size), the server's method answer and the
    // part node the answer is for.
    QString Location;
    int Command = 0;
    QString Parametr;
    outside::bosimple::ResponsePtr FResponse;
    AbstractPartNode* InstantizedPartNode = nullptr;
};

// Modal result of an accepted window.
inline constexpr int kModalOk = 1;

// The session's form factory. The user interface derives from it to make its windows; the base makes none.
class GUIForms {
public:
    virtual ~GUIForms() = default;

    // Makes the browser window: as the application's main window with a task-bar button of its own, or as
    // an ordinary window owned by the host's window OwnerHandle (0 when none).
    virtual std::unique_ptr<BrowserWindow> CreateMainWindow(SISystemState& state, bool asMainWindow,
                                                            quintptr ownerHandle);
    // Checked once the session is connected: the extra-properties file.
    virtual void CheckExtraPropFile() {}
    // Tells the user, in a window, that the standard-parts server cannot be reached (the base tells nobody).
    virtual void ShowServerUnavailable(const QString& text) { (void)text; }
    // Export attributes as display name and attribute name pairs flattened into one list.
    virtual QStringList GetExportAttrs() { return {}; }
    // The derived attributes (internal name, value) of a part node's instance holder, in order (fetched again
    // when they were for another typo-size); none without a holder.
    virtual std::vector<std::pair<QString, QString>> DerivedAttributesOf(AbstractPartNode* node);

    // The browser window once made.
    std::unique_ptr<BrowserWindow> frmMain;
};

// How sessions make their form factory; the user interface installs its own. The default is the base above.
using GUIFormsFactory = std::function<std::unique_ptr<GUIForms>()>;
void SetGUIFormsFactory(GUIFormsFactory factory);
std::unique_ptr<GUIForms> MakeGUIForms();

}  // namespace quillon
