#pragma once
// The keys a user types while a modal dialog opens. The key (or the click) that opens an editor is followed, at a
// normal typing speed, by more keys before the window system has given the new dialog the focus: they still go to
// the window the user typed in, which the dialog blocks from the moment it is shown, and Qt drops the key events of
// a blocked window. TModalTyping keeps that window taking input until the dialog has the focus, holds every key
// meant for anything but the dialog (mouse input outside the dialog is dropped, as the dialog's blocking would) and
// then gives the held keys, in their order, to the dialog's focused control. ExecModal runs every dialog with it.
//
//   TModalTyping typing(dialog);
//   dialog.setAttribute(Qt::WA_ShowModal, true);
//   dialog.show();
//   typing.Shown();
//   dialog.exec();

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWindow;

namespace materials {

class TModalTyping : public QObject {
public:
    explicit TModalTyping(QDialog& dialog);
    ~TModalTyping() override;
    TModalTyping(const TModalTyping&) = delete;
    TModalTyping& operator=(const TModalTyping&) = delete;

    // After the dialog was shown: the window typed in takes input again until the dialog has the focus.
    void Shown();
    // Whether the dialog has the focus and every held key has reached it.
    bool Delivered() const { return state_ == sDelivered; }

    // Tests: what runs once a dialog has the focus and the keys typed while it opened have reached it.
    static void SetDeliveredHook(std::function<void(QDialog&)> hook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TState { sOpening, sDelivering, sDelivered };
    // A receiver inside the dialog: its window, or a window (a drop-down list) that belongs to it.
    bool Inside(QObject* object) const;
    void FocusChanged(QWindow* window);
    void Block();
    void Deliver();

    QDialog& dialog_;
    QPointer<QWindow> typedIn_;      // the window that had the focus when the dialog opened
    QPointer<QWindow> typedInOwner_; // its own transient parent, given back when it is blocked again
    QPointer<QWindow> link_;         // the window of the dialog's chain that was transient for typedIn_
    bool unblocked_ = false;
    bool delivering_ = false;
    TState state_ = sOpening;
    std::vector<std::unique_ptr<QKeyEvent>> held_;
};

}  // namespace materials
