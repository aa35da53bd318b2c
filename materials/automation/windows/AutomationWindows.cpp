/*
 * Connects automation requests to the program's windows for as long as a TAutomationWindows object
 * lives. Its constructor puts in the window services, the selection hook, the request handlers and
 * a coating filter, and keeps what was there before; its destructor puts the old ones back. In
 * between, a request finds its handler by name, and a selection goes through the main window,
 * placed above the calling program. The hook and the handlers are shared by the whole process, so
 * nested objects have to be destroyed in reverse order.
 */
#include "materials/automation/windows/AutomationWindows.h"

#include "materials/automation/ClientWindows.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/windows/ComRequestCoatings.h"
#include "materials/automation/windows/ComRequestCodification.h"
#include "materials/automation/windows/ComRequestDeleteObject.h"
#include "materials/automation/windows/WindowRequests.h"
#include "materials/forms/ClientWindow.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/material/CoatingLogic.h"
#include "materials/space/ObjectSpace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace materials {

namespace {

// The constructor goes through this table both to save the old handlers and to install these. A
// new row needs no other code, but its name must be one that RegisterRequestHandler accepts.
const std::pair<const char*, TComRequestHandler> kHandlers[] = {
    {"selectgroup", RequestSelectGroup},
    {"selectproperty", RequestSelectProperty},
    {"selected", RequestSelected},
    {"addtoselected", RequestAddToSelected},
    {"setpropertydialog", RequestSetPropertyDialog},
    {"selectcontext", RequestSelectContext},
    {"measurementunitselect", RequestMeasurementUnitSelect},
    {"selectadmcategory", RequestSelectAdmCategory},
    {"selectcoating", RequestSelectCoating},
    {"codificationtree", RequestCodificationTree},
    {"codificationobjects", RequestCodificationObjects},
    {"codificationdialog", RequestCodificationDialog},
    {"objectdelete", RequestObjectDelete},
};

// The main window's selection for a client: the window the user chooses in stays above the program that asked.
bool selectInMainWindow(bool show, QString& location, qint64 owner) {
    // Stands for the caller's window and has to live until the selection ends, since the main
    // window refers to it as its parent.
    const std::unique_ptr<QWindow> caller = ClientWindow(owner);
    QWidget* main = GetFormManager().Client();
    // windowHandle() is null until the widget has a native window, and then there is nothing to
    // attach.
    if (caller && main && main->windowHandle()) main->windowHandle()->setTransientParent(caller.get());
    const bool result = GetFormManager().Select(show, location, nullptr);
    // Detaches before `caller` is destroyed at the end of the function. A parent that was changed
    // during the selection is left alone.
    if (caller && main && main->windowHandle() && main->windowHandle()->transientParent() == caller.get())
        main->windowHandle()->setTransientParent(nullptr);
    return result;
}

// Tells of every top-level window the program shows while it lives.
class TWindowWatch : public QObject {
public:
    // A filter on the application sees the events of all its widgets, so windows need not be known
    // beforehand.
    explicit TWindowWatch(std::function<void(QObject*)> shown) : shown_(std::move(shown)) {
        if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    }
    // Asks for the application again, because it may be gone before this object.
    ~TWindowWatch() override {
        if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Child widgets get Show events too; isWindow() lets just the top-level ones through.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) shown_(widget);
        }
        // The event is only watched and goes on to its receiver.
        return false;
    }

private:
    std::function<void(QObject*)> shown_;
};

class TProgramWindows : public IClientWindows {
public:
    // The caller holds the scope without knowing its type; releasing the last pointer ends it.
    std::shared_ptr<void> KeepAboveCaller(qint64 client) override {
        return std::make_shared<TClientWindowScope>(client);
    }
    std::shared_ptr<void> WatchShownWindows(std::function<void(QObject*)> shown) override {
        return std::make_shared<TWindowWatch>(std::move(shown));
    }
    bool IsVisible(const QObject* window) const override {
        const auto* widget = qobject_cast<const QWidget*>(window);
        return widget && widget->isVisible();
    }
    // A dialog is rejected (a question box answers with its escape button), any other window is closed.
    void Cancel(QObject* window) override {
        auto* widget = qobject_cast<QWidget*>(window);
        if (!widget) return;
        // Queued, so the window closes from the event loop and not inside the caller's code.
        // QPointer covers a window destroyed in the meantime.
        QMetaObject::invokeMethod(widget, [shown = QPointer<QWidget>(widget)] {
            // The user may have closed the window before the queued call runs.
            if (!shown || !shown->isVisible()) return;
            if (auto* dialog = qobject_cast<QDialog*>(shown.data())) {
                dialog->reject();
            } else {
                shown->close();
            }
        }, Qt::QueuedConnection);
    }
};

// The coatings' visibility under the user's material filter; the rest of the filters as they were.
class TCoatingFilter : public ConfigurationFilterServices::Forward {
public:
    using Forward::Forward;
    bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId) override {
        return IsCoatingVisibleForMaterial(ModelCast<TCoating>(&coating), objectId, propDefId);
    }
};

}  // namespace

// `windows_` has to be declared before `previousWindows_` in the class, as members are set up in
// that order and its pointer is handed on here.
TAutomationWindows::TAutomationWindows(TObjectSpace& space)
    : windows_(std::make_unique<TProgramWindows>()),
      previousWindows_(InstallClientWindows(windows_.get())),
      previousSelect_(std::exchange(TComRequestEvaluator::SelectRunner(), selectInMainWindow)) {
    RegisterCodificationTopics();
    for (const auto& [name, handler] : kHandlers) {
        const QString request = QString::fromLatin1(name);
        // Read before the next line overwrites it. A name without a handler is saved as empty, and
        // registering that later removes ours.
        previousHandlers_.emplace_back(request, RequestHandler(request));
        RegisterRequestHandler(request, handler);
    }
    installs_.Add<ConfigurationFilterServices, TCoatingFilter>(space.Services(), space.Services());
}

// Runs while `windows_` still exists, so the shared pointer is switched back before the object
// behind it is destroyed. The coating filter has no line here; it is left to `installs_`.
TAutomationWindows::~TAutomationWindows() {
    for (auto& [name, handler] : previousHandlers_) RegisterRequestHandler(name, std::move(handler));
    TComRequestEvaluator::SelectRunner() = std::move(previousSelect_);
    InstallClientWindows(previousWindows_);
}

// Visible means the same as assigned here: the answer comes unchanged from
// IsCoatingAssignedForMaterial.
bool IsCoatingVisibleForMaterial(TCoating* coating, const QString& materialKey, const QString& propDefKey) {
    return IsCoatingAssignedForMaterial(coating, materialKey, propDefKey);
}

}  // namespace materials
