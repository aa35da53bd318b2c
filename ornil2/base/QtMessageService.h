#pragma once
// The message boxes shown with Qt: boxes are QMessageBoxes owned by the host's main window, and
// the window messages of the boxes reach that window as events (sent for a box that begins or
// ends, posted for a balloon, which the window then owns).
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ornil2/base/MessageBoxes.h"

namespace ornil2 {

// Sent to the main window before (ended false) and after (ended true) a modal box.
class ModalBoxEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + kModalBoxMessage);
    explicit ModalBoxEvent(bool ended) : QEvent(kType), ended_(ended) {}
    bool Ended() const { return ended_; }
private:
    bool ended_;
};

// Posted to the main window: show the request as a balloon.
class BalloonEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + kBalloonMessage);
    explicit BalloonEvent(std::unique_ptr<BalloonRequest> request) : QEvent(kType), request_(std::move(request)) {}
    const BalloonRequest& Request() const { return *request_; }
    std::unique_ptr<BalloonRequest> TakeRequest() { return std::move(request_); }
private:
    std::unique_ptr<BalloonRequest> request_;
};

class QtMessageService : public MessageService {
public:
    explicit QtMessageService(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    bool HasMainWindow() const override { return !mainWindow_.isNull(); }
    bool IsMainWindowEnabled() const override { return mainWindow_ && mainWindow_->isEnabled(); }
    void ModalBoxState(bool ended) override;
    int ShowBox(const std::u16string& text, const std::u16string& caption, unsigned style, unsigned helpContext) override;
    bool PostBalloon(std::unique_ptr<BalloonRequest> request) override;
    void Beep(unsigned type) override;
    std::u16string ApplicationName() const override;

private:
    QPointer<QWidget> mainWindow_;
};

} // namespace ornil2
