#pragma once
// Keys typed behind the one that opens a modal window reach that window.
//
// A user who presses F2 and types the new name at once, or Enter and the arrows, types faster than the window opens:
// the keys after the first are queued for the window that had the focus when they were typed. A modal window blocks
// that window, and Qt drops a key meant for a blocked window (or, a key posted to one of its widgets, lets it act
// there behind the user's back). While a modal window runs with its TypeAhead, such keys go to it in the order
// they were typed: those the X server addressed to another window before it gave the modal window the focus are
// held and sent again to the modal window once it has the focus (with the keys typed meanwhile behind them), and a
// key delivered to a widget of another window goes to the modal window's focused field.
//
//   const TypeAhead typeAhead(dialog);
//   dialog->exec();

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace quillon {

class TypeAhead : public QObject, public QAbstractNativeEventFilter {
public:
    // For the modal window about to run; nothing without a widget application.
    explicit TypeAhead(QWidget* window);
    ~TypeAhead() override;
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool runs() const;
    bool inside(const QWidget* widget) const;
    void sendHeld();

    QPointer<QWidget> window_;
    bool installed_ = false;
    void* connection_ = nullptr;  // the X connection (xcb_connection_t), null on other platforms
    bool windowFocused_ = false;  // the X server gives the modal window the keys
    int sentBack_ = 0;            // held keys sent again that have not come back yet
    std::vector<std::vector<char>> held_;
};

}  // namespace quillon
