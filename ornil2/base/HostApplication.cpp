/*
 * Keeps the host's main window and recent-file host in one static record, sends library messages
 * through a widget tree as Qt events, and implements a simple recent-file list. The window is held
 * by a QPointer, so it reads as null once destroyed; the recent-file host is a plain pointer that
 * its installer must clear.
 */
#include "ornil2/base/HostApplication.h"

#include "ornil2/base/HostWindows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace ornil2 {

namespace {

struct Application {
    QPointer<QWidget> mainWindow;
    RecentFilesHost* recentFiles = nullptr;
};

Application& application() {
    static Application a;
    return a;
}

} // namespace

QWidget* GetMainWindow() { return application().mainWindow.data(); }
void SetMainWindow(QWidget* window) {
    application().mainWindow = window;
    // The library's questions about popups and keys are answered from here on.
    if (window) WatchHostWindows();
}

void SendMessageToDescendants(QWidget* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                              bool windowFirst) {
    if (!window) return;
    if (windowFirst) {
        WindowMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(window, &event);
    }
    // Guarded: a window may close others while it handles the message.
    QList<QPointer<QWidget>> descendants;
    // findChildren searches recursively, and the list is complete before the first descendant gets
    // the message, so widgets created by a handler are not sent it.
    for (QWidget* w : window->findChildren<QWidget*>()) descendants.append(w);
    for (const QPointer<QWidget>& w : descendants) {
        if (!w) continue;
        WindowMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(w.data(), &event);
    }
}

RecentFilesHost* GetRecentFilesHost() { return application().recentFiles; }
void SetRecentFilesHost(RecentFilesHost* host) { application().recentFiles = host; }

void ApplicationRecentFiles::LoadStdProfileSettings(int count) {
    // Replaces an existing list, so its entries are dropped.
    list_ = std::make_unique<RecentFileList>();
    size_ = count;
}

void ApplicationRecentFiles::RemoveRecentFile(int index) {
    // A missing list or an index out of range is ignored.
    if (!list_ || index < 0 || index >= int(list_->entries.size())) return;
    list_->entries.erase(list_->entries.begin() + index);
}

} // namespace ornil2
