#pragma once
// What the library knows of the host application: its main window, to which window messages of the
// library go as events, and its list of recent files. The host installs both.
#include <QEvent>
#include <cstdint>
#include <memory>

#include "ornil2/base/SysUtils.h"

class QWidget;

namespace ornil2 {

// The host's main window; null when it has none (or it has gone).
QWidget* GetMainWindow();
void SetMainWindow(QWidget* window);

// A window message of the library, delivered as the event QEvent::User + message.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(TypeOf(message)), message_(message), wParam_(wParam), lParam_(lParam) {}
    static QEvent::Type TypeOf(unsigned message) { return QEvent::Type(QEvent::User + int(message)); }
    unsigned Message() const { return message_; }
    std::uintptr_t WParam() const { return wParam_; }
    std::intptr_t LParam() const { return lParam_; }

private:
    unsigned message_;
    std::uintptr_t wParam_;
    std::intptr_t lParam_;
};

// Sends the message to every descendant of the window, children of children included (with
// windowFirst, to the window itself before them). Nothing without a window.
void SendMessageToDescendants(QWidget* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                              bool windowFirst);

// The application's recent-file list, as the file options size it.
class RecentFilesHost {
public:
    virtual ~RecentFilesHost() = default;
    // Null while the application has no list.
    virtual RecentFileList* GetRecentFileList() = 0;
    // Makes the list with room for `count` names.
    virtual void LoadStdProfileSettings(int count) = 0;
    virtual void DeleteRecentFileList() = 0;
    // The list's Remove: takes the name at `index` out.
    virtual void RemoveRecentFile(int index) = 0;
    // The number of names the list has room for; growing keeps the names at the front.
    virtual int ListSize() const = 0;
    virtual void SetListSize(int size) = 0;
};
// Null: there is no application object.
RecentFilesHost* GetRecentFilesHost();
void SetRecentFilesHost(RecentFilesHost* host);

// The recent files of an application that keeps them itself.
class ApplicationRecentFiles : public RecentFilesHost {
public:
    RecentFileList* GetRecentFileList() override { return list_.get(); }
    void LoadStdProfileSettings(int count) override;
    void DeleteRecentFileList() override { list_.reset(); }
    void RemoveRecentFile(int index) override;
    int ListSize() const override { return list_ ? size_ : 0; }
    void SetListSize(int size) override { size_ = size; }

private:
    std::unique_ptr<RecentFileList> list_;
    int size_ = 0;
};

} // namespace ornil2
