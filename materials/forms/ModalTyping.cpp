#include "materials/forms/ModalTyping.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

namespace materials {

namespace {

std::function<void(QDialog&)>& DeliveredHook() {
    static std::function<void(QDialog&)> hook;
    return hook;
}

// No window chain of the program is this deep; a walk stops here whatever the chain.
constexpr int kChainDepth = 64;

}  // namespace

void TModalTyping::SetDeliveredHook(std::function<void(QDialog&)> hook) { DeliveredHook() = std::move(hook); }

TModalTyping::TModalTyping(QDialog& dialog) : dialog_(dialog), typedIn_(QGuiApplication::focusWindow()) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) { FocusChanged(window); });
}

TModalTyping::~TModalTyping() {
    qApp->removeEventFilter(this);
    Block();
}

void TModalTyping::Shown() {
    QWindow* dialog = dialog_.windowHandle();
    if (!dialog) return;
    if (Inside(QGuiApplication::focusWindow())) {
        FocusChanged(QGuiApplication::focusWindow());
        return;
    }
    // Only a shown top-level window the dialog blocks: a drop-down list or a window of the dialog's own takes no
    // typing meant for the dialog.
    if (!typedIn_ || typedIn_ == dialog || !typedIn_->isVisible() || !typedIn_->isTopLevel() ||
        typedIn_->type() == Qt::Popup || Inside(typedIn_))
        return;
    // Qt lets a window that a modal window owns (is transient for) take input. The window typed in is made the
    // dialog's own for the opening; the dialog's chain, which usually leads to that window, is cut there meanwhile
    // so that no chain goes round.
    QWindow* at = dialog;
    for (int depth = 0; at && depth < kChainDepth && at->transientParent() != typedIn_; ++depth) at = at->transientParent();
    link_ = at && at->transientParent() == typedIn_ ? at : nullptr;
    typedInOwner_ = typedIn_->transientParent();
    if (link_) link_->setTransientParent(typedInOwner_);
    typedIn_->setTransientParent(dialog);
    unblocked_ = true;
}

bool TModalTyping::Inside(QObject* object) const {
    QWindow* window = qobject_cast<QWindow*>(object);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (widget->window() == &dialog_) return true;
        window = widget->window()->windowHandle();
    }
    const QWindow* dialog = dialog_.windowHandle();
    // The window typed in is the dialog's own only for the opening: it is not inside.
    QWindow* at = window;
    for (int depth = 0; at && at != typedIn_ && depth < kChainDepth; ++depth, at = at->parent(QWindow::IncludeTransients))
        if (at == dialog) return true;
    return false;
}

void TModalTyping::FocusChanged(QWindow* window) {
    if (state_ != sOpening || !window || !Inside(window)) return;
    state_ = sDelivering;
    Block();
    // Later: what the dialog does when it starts (a text typed on the row that opened it put into its field) comes
    // first, and so do keys already on their way to the window typed in, which are held too.
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TModalTyping::Block() {
    if (!unblocked_) return;
    unblocked_ = false;
    // The window typed in first, so that no chain goes round while the dialog's is joined again.
    if (typedIn_) typedIn_->setTransientParent(typedInOwner_);
    if (link_) link_->setTransientParent(typedIn_);
}

void TModalTyping::Deliver() {
    delivering_ = true;
    for (const std::unique_ptr<QKeyEvent>& key : held_) {
        // A key that closed the dialog (Enter, Escape) ends the typing into it.
        if (!dialog_.isVisible()) break;
        QWindow* target = QGuiApplication::focusWindow();
        if (!Inside(target)) target = dialog_.windowHandle();
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(target, &copy);
    }
    held_.clear();
    delivering_ = false;
    state_ = sDelivered;
    qApp->removeEventFilter(this);
    if (DeliveredHook() && dialog_.isVisible()) DeliveredHook()(dialog_);
}

bool TModalTyping::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_ || state_ == sDelivered) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key for the dialog after held ones waits behind them.
        if (Inside(watched) && held_.empty()) return false;
        held_.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event)->clone()));
        return true;
    case QEvent::ShortcutOverride:
        // Taken as a key, so that no shortcut of the window typed in runs: the key itself follows and is held.
        if (Inside(watched) && held_.empty()) return false;
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // The window typed in takes keys only: a click there is as blocked as the dialog makes it.
        return (watched->isWidgetType() || watched->isWindowType()) && !Inside(watched);
    default: return false;
    }
}

}  // namespace materials
