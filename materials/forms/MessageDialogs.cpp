#include "materials/forms/MessageDialogs.h"

#include "materials/forms/FormManager.h"
#include "platform/typing/ModalFocus.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <vector>

namespace materials {

namespace {

QMessageBox::Icon IconOf(int flags) {
    switch (flags & mbIconMask) {
    case mbIconError: return QMessageBox::Critical;
    case mbIconQuestion: return QMessageBox::Question;
    case mbIconWarning: return QMessageBox::Warning;
    case mbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void AddButton(QMessageBox& box, QMessageBox::StandardButton button, const QString& text) {
    box.addButton(button)->setText(text);
}

// The answer for a box closed without a button (Escape or the title bar): the cautious one.
int ClosedAnswer(int flags) {
    switch (flags & mbButtonsMask) {
    case mbOKCancel: return idCancel;
    case mbYesNo: return idNo;
    default: return idOK;
    }
}

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, const QString& caption, int flags, QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setIcon(IconOf(flags));
    box->setWindowTitle(caption);
    // The text is the program's and the user's data (names, file contents, errors of the database): never read as
    // markup, whatever its first line looks like.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    switch (flags & mbButtonsMask) {
    case mbOKCancel:
        AddButton(*box, QMessageBox::Ok, QStringLiteral("OK"));
        AddButton(*box, QMessageBox::Cancel, QStringLiteral("Отмена"));
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case mbYesNo:
        AddButton(*box, QMessageBox::Yes, QStringLiteral("Да"));
        AddButton(*box, QMessageBox::No, QStringLiteral("Нет"));
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
        break;
    default:
        AddButton(*box, QMessageBox::Ok, QStringLiteral("OK"));
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        break;
    }
    return box;
}

namespace {

// The top-level widget shown in a platform window; none for another program's window.
QWidget* WidgetOf(const QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

// Whether `window` is `owner` or a window of its own: through the parent widgets and the windows each is transient
// for, at any depth.
bool OwnedBy(const QWidget* window, const QWidget* owner) {
    constexpr int kChainDepth = 32;  // a chain that goes round ends here
    const QWidget* at = window ? window->window() : nullptr;
    for (int depth = 0; at && depth < kChainDepth; ++depth) {
        if (at == owner->window()) return true;
        if (const QWidget* parent = at->parentWidget()) at = parent->window();
        else at = at->windowHandle() ? WidgetOf(at->windowHandle()->transientParent()) : nullptr;
    }
    return false;
}

QPointer<QWidget>& ScopedOwner() {
    static QPointer<QWidget> owner;
    return owner;
}

// The windows the user worked in, the latest last. While a command runs without the event loop (a load after a
// file dialog closed) the system may hold no window active yet; the box then belongs to the window the user left.
std::vector<QPointer<QWidget>>& ActivatedWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void NoteActivatedWindow(QWindow* focus) {
    QWidget* top = WidgetOf(focus);
    if (!top) return;
    auto& windows = ActivatedWindows();
    std::erase_if(windows, [top](const QPointer<QWidget>& w) { return !w || w == top; });
    windows.emplace_back(top);
    constexpr std::size_t kRemembered = 16;
    if (windows.size() > kRemembered) windows.erase(windows.begin());
}

QWidget* LastActivatedVisibleWindow() {
    const auto& windows = ActivatedWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it && (*it)->isVisible() && (*it)->isEnabled()) return *it;
    return nullptr;
}

}  // namespace

void TrackActivatedWindows() {
    static bool connected = false;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (connected || !application) return;
    connected = true;
    QObject::connect(application, &QGuiApplication::focusWindowChanged, application, &NoteActivatedWindow);
    // Once a dialog and the save it runs have closed, the window below takes the keys again (Alt+X included).
    suite::typing::KeepFocusAfterModalWindows();
    NoteActivatedWindow(QGuiApplication::focusWindow());
}

TMessageBoxOwnerScope::TMessageBoxOwnerScope(QWidget* window) : previous_(ScopedOwner()) {
    ScopedOwner() = window ? window->window() : nullptr;
}

TMessageBoxOwnerScope::~TMessageBoxOwnerScope() { ScopedOwner() = previous_; }

QWidget* MessageBoxOwner() {
    // A modal window blocks every window it does not own: a command of a blocked window does not run from the user,
    // and what the modal window opens belongs to it (the system may still hold another window active).
    QWidget* modal = QApplication::activeModalWidget();
    if (QWidget* scoped = ScopedOwner(); scoped && scoped->isVisible() && (!modal || OwnedBy(scoped, modal)))
        return scoped;
    if (modal) return modal;
    // Right after a dialog closed the toolkit may still name it active for a moment: a hidden window owns nothing.
    // Nor does a window another keeps disabled (the main window below a module window), which the window manager
    // may have focused meanwhile: what it owned would stand below the window that disables it.
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible() && active->isEnabled())
        return active;
    TrackActivatedWindows();
    if (QWidget* last = LastActivatedVisibleWindow()) return last;
    QWidget* client = GetFormManager().Client();
    return client && client->isVisible() ? client : nullptr;
}

int TDialogMessageService::ShowMessageBox(const QString& text, const QString& caption, int flags) {
    // Without a window system nobody can answer: the foundation's service writes the text out and answers.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return TQtMessageService::ShowMessageBox(text, caption, flags);
    }
    auto box = CreateMessageBox(text, caption, flags, MessageBoxOwner());
    box->exec();
    switch (box->standardButton(box->clickedButton())) {
    case QMessageBox::Ok: return idOK;
    case QMessageBox::Cancel: return idCancel;
    case QMessageBox::Yes: return idYes;
    case QMessageBox::No: return idNo;
    default: return ClosedAnswer(flags);
    }
}

void InstallMessageDialogs() {
    static TDialogMessageService service;
    SetMessageService(&service);
}

}  // namespace materials
