#pragma once

// Tells a test of every window of its program that is shown while the watch lives: a modal window's run is reached
// from inside it, once it is shown, by a queued call from here. Header only, for the test programs that show
// widgets (they link Qt's Widgets module).

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace suite::testing {

class ShownWindows : public QObject {
public:
    explicit ShownWindows(std::function<void(QWidget&)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown_(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget&)> shown_;
};

}  // namespace suite::testing
