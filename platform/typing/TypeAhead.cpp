#include "platform/typing/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

namespace suite::typing {

namespace {

std::function<void(QWidget&)>& DeliveredHook() {
    static std::function<void(QWidget&)> hook;
    return hook;
}

// The property a modal window whose typing is watched carries.
constexpr const char* kTyped = "suiteTypeAhead";

// No window chain of a program is this deep; a walk stops here whatever the chain.
constexpr int kChainDepth = 64;

class ModalTyping;

// The typings whose window typed in takes input now, in the order they let it: each changed the chain of windows
// that the ones before it had left, so they give their windows back in the reverse order.
std::vector<ModalTyping*>& Unblocked() {
    static std::vector<ModalTyping*> typings;
    return typings;
}

// The keys typed while one modal window opens, and those that reach a window it blocks while it is up.
class ModalTyping : public QObject {
public:
    explicit ModalTyping(QWidget& window) : window_(&window), typedIn_(QGuiApplication::focusWindow()) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) { FocusChanged(focus); });
    }
    ~ModalTyping() override { Stop(); }
    ModalTyping(const ModalTyping&) = delete;
    ModalTyping& operator=(const ModalTyping&) = delete;

    // After the window was shown: the window typed in takes input again until the modal window has the focus.
    void Shown();
    // The window was hidden: what is still held goes nowhere and the window typed in is blocked again.
    void Stop();
    QWidget* Window() const { return window_; }
    // Giving the window its held keys: a key may have closed it, and the giving is still under way.
    bool Delivering() const { return delivering_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TState { sOpening, sDelivering, sDelivered };
    // A receiver inside the modal window: its window, or a window (a drop-down list) that belongs to it.
    bool Inside(QObject* object) const;
    // A receiver in a window the modal window keeps from input, as Qt's modality has it.
    bool Blocked(QObject* object) const;
    void FocusChanged(QWindow* focus);
    void Block();
    void Deliver();
    void Redirect(const QKeyEvent& key);

    QPointer<QWidget> window_;
    QPointer<QWindow> typedIn_;      // the window that had the focus when the modal window opened
    QPointer<QWindow> typedInOwner_; // its own transient parent, given back when it is blocked again
    QPointer<QWindow> link_;         // the window of the modal window's chain that was transient for typedIn_
    bool unblocked_ = false;
    bool delivering_ = false;
    TState state_ = sOpening;
    std::vector<std::unique_ptr<QKeyEvent>> held_;
};

void ModalTyping::Stop() {
    if (qApp) {
        qApp->removeEventFilter(this);
        disconnect(qApp, nullptr, this, nullptr);
    }
    held_.clear();
    state_ = sDelivered;
    Block();
}

void ModalTyping::Shown() {
    if (!window_) return;
    QWindow* modal = window_->windowHandle();
    if (!modal) return;
    if (Inside(QGuiApplication::focusWindow())) {
        FocusChanged(QGuiApplication::focusWindow());
        return;
    }
    // Only a shown top-level window the modal window blocks: a drop-down list or a window of the modal window's own
    // takes no typing meant for it.
    if (!typedIn_ || typedIn_ == modal || !typedIn_->isVisible() || !typedIn_->isTopLevel() ||
        typedIn_->type() == Qt::Popup || Inside(typedIn_))
        return;
    // Qt lets a window that a modal window owns (is transient for) take input. The window typed in is made the modal
    // window's own for the opening; the modal window's chain, which usually leads to that window, is cut there
    // meanwhile so that no chain goes round.
    QWindow* at = modal;
    for (int depth = 0; at && depth < kChainDepth && at->transientParent() != typedIn_; ++depth) at = at->transientParent();
    link_ = at && at->transientParent() == typedIn_ ? at : nullptr;
    typedInOwner_ = typedIn_->transientParent();
    if (link_) link_->setTransientParent(typedInOwner_);
    typedIn_->setTransientParent(modal);
    unblocked_ = true;
    Unblocked().push_back(this);
}

bool ModalTyping::Inside(QObject* object) const {
    QWindow* window = qobject_cast<QWindow*>(object);
    if (!window_) return false;
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (widget->window() == window_) return true;
        window = widget->window()->windowHandle();
    }
    const QWindow* modal = window_->windowHandle();
    // The window typed in is the modal window's own only for the opening: it is not inside.
    QWindow* at = window;
    for (int depth = 0; at && at != typedIn_ && depth < kChainDepth; ++depth, at = at->parent(QWindow::IncludeTransients))
        if (at == modal) return true;
    return false;
}

bool ModalTyping::Blocked(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    // An open pop-up takes the keys whatever is modal.
    if (!widget || !window_ || Inside(widget) || QApplication::activeModalWidget() != window_ ||
        QApplication::activePopupWidget())
        return false;
    if (window_->windowModality() != Qt::WindowModal) return true;
    // A window-modal window blocks only the windows it belongs to.
    for (const QWidget* owner = window_->parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window() == widget->window()) return true;
    return false;
}

void ModalTyping::FocusChanged(QWindow* focus) {
    if (state_ != sOpening || !focus || !Inside(focus)) return;
    state_ = sDelivering;
    Block();
    // Later: what the window does when it starts (a text typed on the row that opened it put into its field) comes
    // first, and so do keys already on their way to the window typed in, which are held too.
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void ModalTyping::Block() {
    if (!unblocked_) return;
    // A modal window opened from this one before this one had the focus (a save's progress run by its first
    // command) has changed the chain since: it gives its window back first, else the owners restored here would be
    // stale and a chain could go round (Qt then walks it for ever).
    std::vector<ModalTyping*>& unblocked = Unblocked();
    while (!unblocked.empty() && unblocked.back() != this) unblocked.back()->Block();
    if (!unblocked.empty()) unblocked.pop_back();
    unblocked_ = false;
    // The window typed in first, so that no chain goes round while the modal window's is joined again.
    if (typedIn_) typedIn_->setTransientParent(typedInOwner_);
    if (link_) link_->setTransientParent(typedIn_);
}

void ModalTyping::Deliver() {
    delivering_ = true;
    // Taken out first: a key that closes the window stops its typing, which lets go of what is held.
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(held_);
    held_.clear();
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        // A key that closed the window (Enter, Escape) ends the typing into it.
        if (!window_ || !window_->isVisible()) break;
        QWindow* target = QGuiApplication::focusWindow();
        if (!Inside(target)) target = window_->windowHandle();
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(target, &copy);
    }
    delivering_ = false;
    state_ = sDelivered;
    if (DeliveredHook() && window_ && window_->isVisible()) DeliveredHook()(*window_);
}

void ModalTyping::Redirect(const QKeyEvent& key) {
    QWidget* field = window_->focusWidget() ? window_->focusWidget() : window_.data();
    const std::unique_ptr<QEvent> copy(key.clone());
    QCoreApplication::sendEvent(field, copy.get());
}

bool ModalTyping::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_) return false;
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (state_ == sDelivered) {
        // A key that reaches a blocked window's widget (one posted to it) is the user's typing into this window.
        if (!key || !Blocked(watched)) return false;
        Redirect(*static_cast<QKeyEvent*>(event));
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key for the modal window after held ones waits behind them.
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
        // The window typed in takes keys only: a click there is as blocked as the modal window makes it.
        return (watched->isWidgetType() || watched->isWindowType()) && !Inside(watched);
    default: return false;
    }
}

// Sees every modal window shown: its typing starts as it is shown (the window that has the focus then is the one
// typed in), the window typed in is let take input once the modal window blocks it (at the end of its show, before
// any event of the window system is handled again) and the typing ends as the modal window is hidden.
class Watch : public QObject {
public:
    Watch() { qApp->installEventFilter(this); }
    ~Watch() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Hide) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || event->spontaneous()) return false;
        const auto opening = openings_.find(window);
        if (type == QEvent::Show && opening == openings_.end() && !window->property(kTyped).toBool() &&
            (window->testAttribute(Qt::WA_ShowModal) || window->windowModality() != Qt::NonModal)) {
            // Marked on the window: a library that carries a copy of this code of its own (a plug-in, the parts
            // client), loaded into the same program, leaves the window to the copy that took it first.
            window->setProperty(kTyped, true);
            openings_.emplace(window, std::make_unique<ModalTyping>(*window));
            connect(window, &QObject::destroyed, this, [this, window] { End(openings_.find(window)); });
        } else if (type == QEvent::ShowToParent && opening != openings_.end()) {
            opening->second->Shown();
        } else if (type == QEvent::Hide && opening != openings_.end()) {
            disconnect(window, &QObject::destroyed, this, nullptr);
            End(opening);
        }
        return false;
    }

private:
    using Openings = std::map<QWidget*, std::unique_ptr<ModalTyping>>;
    // A key it is giving to the window may have closed it: an ended typing goes once it gives no more keys. Never
    // later than the watch, whose code (a plug-in's copy) may be unloaded once the last scope has ended.
    void End(Openings::iterator opening) {
        if (opening == openings_.end()) return;
        if (QWidget* window = opening->second->Window()) window->setProperty(kTyped, QVariant());
        opening->second->Stop();
        ended_.push_back(std::move(opening->second));
        openings_.erase(opening);
        QMetaObject::invokeMethod(this, [this] { Forget(); }, Qt::QueuedConnection);
    }
    // One still giving keys (one of them ran a window of its own) goes at the next end, or with the watch.
    void Forget() {
        std::erase_if(ended_, [](const std::unique_ptr<ModalTyping>& typing) { return !typing->Delivering(); });
    }

    Openings openings_;
    std::vector<std::unique_ptr<ModalTyping>> ended_;
};

struct WatchState {
    int scopes = 0;
    std::unique_ptr<Watch> watch;
};

WatchState& Watching() {
    static WatchState state;
    return state;
}

}  // namespace

void TypeAhead::SetDeliveredHook(std::function<void(QWidget&)> hook) { DeliveredHook() = std::move(hook); }

TypeAhead::TypeAhead() {
    WatchState& state = Watching();
    ++state.scopes;
    if (!state.watch && qobject_cast<QApplication*>(QCoreApplication::instance())) state.watch = std::make_unique<Watch>();
}

TypeAhead::~TypeAhead() {
    WatchState& state = Watching();
    if (--state.scopes == 0) state.watch.reset();
}

}  // namespace suite::typing
