/*
 * Wraps an X11 window id in a foreign QWindow and, while a scope object lives, makes that window
 * the transient parent of modal windows. The scope's filter on the application object does this at
 * a widget's Show event; without a foreign window no filter is installed.
 */
#include "materials/forms/ClientWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace materials {

std::unique_ptr<QWindow> ClientWindow(qint64 client) {
    // Elsewhere a window id means nothing to us.
    if (client == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return std::unique_ptr<QWindow>(QWindow::fromWinId(WId(client)));
}

struct TClientWindowScope::Impl : QObject {
    std::unique_ptr<QWindow> caller;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // A window that already has a transient parent, such as a dialog opened over another,
            // keeps it.
            if (widget->isWindow() && widget->isModal() && widget->windowHandle() &&
                !widget->windowHandle()->transientParent())
                widget->windowHandle()->setTransientParent(caller.get());
        }
        // The event is only watched, so it goes on to its receiver.
        return false;
    }
};

TClientWindowScope::TClientWindowScope(qint64 client) {
    std::unique_ptr<QWindow> caller = ClientWindow(client);
    if (!caller) return;
    impl_ = std::make_unique<Impl>();
    impl_->caller = std::move(caller);
    QCoreApplication::instance()->installEventFilter(impl_.get());
}

TClientWindowScope::~TClientWindowScope() {
    if (impl_) QCoreApplication::instance()->removeEventFilter(impl_.get());
}

}  // namespace materials
