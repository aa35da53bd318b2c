#include "materials/forms/FormManager.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ScreenCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWindow>

#include <algorithm>

namespace materials {

namespace {

// The window a control sits on: the first window among its parents, the control itself not counted.
QWidget* OwningWindow(QWidget* control) {
    QWidget* widget = control ? control->parentWidget() : nullptr;
    while (widget && !widget->isWindow()) widget = widget->parentWidget();
    return widget;
}

}  // namespace

// Hears the main window's activation for the form manager; a child of the main window, it goes with it.
class TClientActivationWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched == GetFormManager().Client())
            GetFormManager().HandOffActivation();
        return false;
    }
};

namespace {

const TResourceString rsTextLengthRange{"Количество символов должно лежать в диапазоне %1 - %2"};
const TResourceStringRegistration formManagerTexts{"FormManagerImpl", {&rsTextLengthRange}};

}  // namespace

TFormManager::TFormManager() { cursors_.push_back(Qt::ArrowCursor); }

void TFormManager::SetClient(QWidget* client) {
    client_ = client;
    if (!client) return;
    for (QObject* child : client->children())
        if (dynamic_cast<TClientActivationWatch*>(child)) return;
    client->installEventFilter(new TClientActivationWatch(client));
}

void TFormManager::AddForm(QWidget* form) { forms_.insert(forms_.begin(), form); }

void TFormManager::RemoveForm(QWidget* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    // A blocking window destroyed while open must not leave the main window disabled for good.
    if (blocking_.count(form)) BlockingFormClosed(form);
}

template <typename I>
I* TFormManager::FirstImplementing() const {
    for (QWidget* form : forms_) {
        if (auto* found = dynamic_cast<I*>(form)) return found;
    }
    return nullptr;
}

void TFormManager::PushCursor(Qt::CursorShape cursor) {
    cursors_.push_back(cursor);
    SetScreenCursor(cursor);
}

void TFormManager::PopCursor() {
    if (!cursors_.empty()) cursors_.pop_back();
    ApplyCursor();
}

void TFormManager::ApplyCursor() { SetScreenCursor(cursors_.empty() ? Qt::ArrowCursor : cursors_.back()); }

void TFormManager::SetFavoritesShown(bool value) {
    favoritesShown_ = value;
    for (QWidget* form : forms_) {
        auto* owner = dynamic_cast<IFavoritesActionOwner*>(form);
        QAction* action = owner ? owner->GetFavoritesAction() : nullptr;
        if (action) action->setChecked(value);
    }
}

void TFormManager::BlockingFormShown(QWidget* form) {
    blocking_.insert(form);
    if (client_) {
        KeepAboveTheClient(form);
        client_->setEnabled(false);
    }
    SetFavoritesShown(false);
    HideFavoritesWindow();
}

// A window that disables the main window belongs to it: the window manager keeps it above the main window and raises
// it with it, so that a click on the disabled main window never hides the window that holds it (the program would
// seem to hang), whatever takes the focus after a wizard or a dialog. Without this link the system makes the window
// the transient of the toolkit's hidden leader window, which the manager stacks by no rule of ours. A window that an
// outside program's window holds (a bus client's) keeps it; a hidden main window (automation) owns nothing.
void TFormManager::KeepAboveTheClient(QWidget* form) {
    QWidget* client = client_ ? client_->window() : nullptr;
    if (!client || !form || form == client || !client->isVisible()) return;
    form->winId();
    QWindow* window = form->windowHandle();
    QWindow* owner = client->windowHandle();
    if (!window || !owner) return;
    if (QWindow* held = window->transientParent(); held && held->type() == Qt::ForeignWindow) return;
    window->setTransientParent(owner);
}

// A click on the main window while a window holds it disabled (a blocking window, or a modal window it runs) gives the
// activation to that window, the innermost modal one first, else the newest blocking one: the window the user must
// answer comes up with the keys, as on the desktop the program came from, instead of a main window that ignores him.
// Queued: the window system is still handing the activation to the main window.
void TFormManager::HandOffActivation() {
    QWidget* holder = QApplication::activeModalWidget();
    if (!holder) {
        for (QWidget* form : forms_)
            if (blocking_.count(form) && form->isVisible()) {
                holder = form;
                break;
            }
    }
    if (!holder || !client_ || holder == client_->window()) return;
    const QPointer<QWidget> target(holder);
    QMetaObject::invokeMethod(client_, [target] {
        if (!target || !target->isVisible()) return;
        target->raise();
        target->activateWindow();
    }, Qt::QueuedConnection);
}

// The main window comes back only when the last blocking window has closed: enabling it at the first close would
// let the user work in the catalog under a module window that is still open.
void TFormManager::BlockingFormClosed(QWidget* form) {
    blocking_.erase(form);
    if (client_ && blocking_.empty()) client_->setEnabled(true);
}

void TFormManager::HideFavoritesWindow() {
    if (hideFavorites_) hideFavorites_();
}

bool TFormManager::ChooseLocation(const QString& reference) {
    auto* chooser = FirstImplementing<IObjectChooser>();
    return chooser ? chooser->ChooseLocation(reference) : true;
}

bool TFormManager::ChooseObject(om::Object* object) {
    auto* chooser = FirstImplementing<IObjectChooser>();
    return chooser ? chooser->ChooseObject(object) : true;
}

int TFormManager::GetTreeKind(QWidget* control) {
    auto* source = dynamic_cast<ITreeKindSource*>(OwningWindow(control));
    return source ? source->GetTreeKind() : 0;
}

bool TFormManager::Navigate(QWidget* control, const QString& reference) {
    auto* navigator = dynamic_cast<INavigator*>(OwningWindow(control));
    return navigator ? navigator->Navigate(nullptr, reference) : false;
}

bool TFormManager::Select(bool show, QString& location, QWidget* callerWindow) {
    IObjectSelect* selector = nullptr;
    if (automation_) {
        if (selectWindowFactory_) selector = selectWindowFactory_();
    } else {
        selector = FirstImplementing<IObjectSelect>();
    }
    return selector ? selector->Select(show, location, callerWindow) : false;
}

void TFormManager::NotifyReload(bool attached) {
    // A window may close while it is told; the copy keeps the walk valid.
    const std::vector<QWidget*> forms = forms_;
    for (QWidget* form : forms) {
        if (auto* reloadable = dynamic_cast<IReloadable*>(form)) reloadable->SetAttached(attached);
    }
}

void TFormManager::RefreshClient(bool quick) {
    if (auto* refreshable = FirstImplementing<IRefreshable>()) refreshable->Refresh(quick);
}

void TFormManager::Reset() {
    client_ = nullptr;
    forms_.clear();
    blocking_.clear();
    cursors_.assign(1, Qt::ArrowCursor);
    favoritesShown_ = false;
    automation_ = false;
    selectWindowFactory_ = nullptr;
    hideFavorites_ = nullptr;
}

TFormManager& GetFormManager() {
    static TFormManager manager;
    return manager;
}

void SetEditEditable(QLineEdit* edit, bool editable) {
    edit->setReadOnly(!editable);
    // A read-only edit is painted with its parent's background, as a label would be.
    edit->setAutoFillBackground(false);
    QPalette palette = edit->palette();
    const QPalette parentPalette = edit->parentWidget() ? edit->parentWidget()->palette() : QPalette();
    palette.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : parentPalette.color(QPalette::Window));
    edit->setPalette(palette);
    edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void SetEditsEditable(std::initializer_list<QLineEdit*> edits, bool editable) {
    for (QLineEdit* edit : edits) SetEditEditable(edit, editable);
}

void UpdateOkCancelButtons(bool ok, QAbstractButton* okButton, QAbstractButton* cancelButton,
                           const QString& cancelCaption) {
    if (okButton) okButton->setEnabled(ok);
    if (!cancelButton) return;
    GetLocalizer()->TranslateProperty(cancelButton, "text", ok ? QStringLiteral("О&тмена") : cancelCaption);
    if (!ok && cancelButton->isVisible()) cancelButton->setFocus();
}

bool CheckTextLength(const QString& text, int min, int max, bool showError) {
    const int length = static_cast<int>(text.trimmed().size());
    const bool result = min <= length && length <= max;
    if (!result && showError) ShowErrorMessage(rsTextLengthRange.Loaded().arg(min).arg(max));
    return result;
}

}  // namespace materials
