/*
 * Answers questions about the application's windows and keys by combining Qt's current state with
 * a record of past events. An event filter on the application object feeds that record: it notes
 * the last activated owned window and which keys and buttons went down or up. The popup search and
 * the key query read it, and both start the filter if it isn't running yet, so events before that
 * are unknown. The child-window helpers don't use the record; they work on a snapshot of the
 * children taken from the top of the stacking order.
 */
#include "ornil2/base/HostWindows.h"

#include "ornil2/base/HostApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <set>
#include <vector>

namespace ornil2 {

namespace {

// Follows what the library asks about later: the owned window activated last, the keys and buttons down, and
// those pressed since they were last asked about.
class HostWindowWatch : public QObject {
public:
    // Becomes null by itself when the window is destroyed.
    QPointer<QWidget> lastActive;
    std::set<int> down;
    // Entries outlive the key's release and go only when IsPressedKey asks about them.
    std::set<int> pressed;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
            // Only an owned window is anyone's popup.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->parentWidget() && w->isActiveWindow())
                lastActive = w;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Every window on the way sees the event: the first sight counts.
            if (key->isAutoRepeat() && event->type() == QEvent::KeyPress) break;
            Press(VirtualKeyOfQtKey(key->key()), event->type() == QEvent::KeyPress);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            // Other buttons map to 0, which Press ignores.
            const int key = button == Qt::LeftButton ? VK_LBUTTON : button == Qt::RightButton ? VK_RBUTTON
                                                               : button == Qt::MiddleButton ? VK_MBUTTON : 0;
            Press(key, event->type() == QEvent::MouseButtonPress);
            break;
        }
        default: break;
        }
        // The filter only observes; false lets the event travel on to its receiver.
        return false;
    }

private:
    void Press(int key, bool isDown) {
        if (key == 0) return;
        if (isDown) {
            down.insert(key);
            pressed.insert(key);
        } else {
            // Only the down state ends here. The pressed entry stays, so a short tap between two
            // questions is still reported.
            down.erase(key);
        }
    }
};

// Null until an application object exists. The watch is that object's child and is deleted with
// it; the QPointer then clears, so a later application gets a new watch.
HostWindowWatch* watch() {
    static QPointer<HostWindowWatch> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new HostWindowWatch;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

bool ownedBy(const QWidget* window, const QWidget* owner) {
    // Starts at the parent, so a window does not count as owned by itself.
    for (const QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w == owner) return true;
    return false;
}

// The direct child windows of a window, from the top of the stacking order down.
std::vector<QPointer<QWidget>> childrenFromTop(QWidget* parent) {
    // Weak pointers, because the callers run callbacks that may delete children.
    std::vector<QPointer<QWidget>> children;
    const QObjectList& objects = parent->children();
    // Qt keeps child widgets in stacking order with the topmost last, hence the reverse walk.
    // Children that are windows themselves, such as dialogs, are left out.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isWindow()) children.emplace_back(w);
    return children;
}

} // namespace

void WatchHostWindows() { watch(); }

QWidget* LastPopupWindowOf(QWidget* main) {
    HostWindowWatch* w = watch();
    if (!main) {
        if (QWidget* active = QApplication::activeWindow()) return active;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) return top;
        return nullptr;
    }
    // The active window is the last active one when it is the main window's.
    if (QWidget* active = QApplication::activeWindow(); w && active && ownedBy(active, main)) w->lastActive = active;
    // A recorded window that has been hidden, or belongs to another main window, is passed over;
    // an owned modal window is tried next.
    if (w && w->lastActive && w->lastActive->isVisible() && ownedBy(w->lastActive, main)) return w->lastActive;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && ownedBy(modal, main))
        return modal;
    return main;
}

QWidget* GetLastPopupWindow() { return LastPopupWindowOf(GetMainWindow()); }

QWidget* FirstThatWnd(QWidget* parent, const std::function<bool(QWidget*, void*)>& test, void* data) {
    if (!parent || !test) return nullptr;
    const std::vector<QPointer<QWidget>> children = childrenFromTop(parent);
    for (const QPointer<QWidget>& child : children)
        if (child && test(child.data(), data)) return child.data();
    return nullptr;
}

// Searches depth first, using FirstThatWnd for each level. Since that skips children that are
// windows, a dialog owned by wnd does not count as lying within it.
bool IsChildOrDescendant(QWidget* wnd, const QWidget* window) {
    if (!wnd || !window) return false;
    if (wnd == window) return true;
    return FirstThatWnd(wnd, [window](QWidget* child, void*) { return IsChildOrDescendant(child, window); }, nullptr) !=
           nullptr;
}

void SetWindowsZOrder(QWidget* parent, const std::function<bool(QWidget*, int)>& rank) {
    if (!parent || !rank) return;
    // The snapshot keeps its original order while widgets are moved, so each rank searches the
    // same sequence. With A, B, C from the top, C ranked 1 and A ranked 2, C is raised and A put
    // under it, giving C, A, B.
    const std::vector<QPointer<QWidget>> children = childrenFromTop(parent);
    QWidget* previous = nullptr;
    for (int n = 1; n <= int(children.size()); ++n) {
        QWidget* placed = nullptr;
        for (const QPointer<QWidget>& child : children)
            if (child && rank(child.data(), n)) {
                placed = child.data();
                break;
            }
        // previous stays as it was, so a gap in the ranks does not break the chain.
        if (!placed) continue;
        if (previous) {
            placed->stackUnder(previous);
        } else {
            placed->raise();
            placed->show();
        }
        previous = placed;
    }
}

int VirtualKeyOfQtKey(int qtKey) {
    // Qt numbers these keys by their ASCII codes, which are also the virtual-key numbers, so they
    // pass through unchanged.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
    // Both ranges are consecutive: F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

bool IsPressedKey(int virtualKey) {
    HostWindowWatch* w = watch();
    if (virtualKey == -1 || !w) return false;
    const bool down = w->down.count(virtualKey) != 0;
    // Erased before the return expression, so the entry is used up even while the key is down.
    // After a tap the first question gives true and the second false.
    const bool pressed = w->pressed.erase(virtualKey) != 0;
    return down || pressed;
}

} // namespace ornil2
