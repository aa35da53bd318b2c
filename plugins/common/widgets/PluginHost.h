#pragma once

// The plug-ins' side of the host calling convention on Linux (see plugins/README.md): C exports that
// take an opaque parent window (a QWidget* of an in-process Qt host, or null) and a UTF-8 folder path,
// and never let an exception reach the host.

#include "plugins/common/PluginError.h"
#include "platform/typing/TypeAhead.h"

#include <QString>

#include <cstddef>
#include <exception>
#include <memory>

class QApplication;
class QWidget;

// Marks a C entry point of a plug-in library; everything else in the library stays hidden.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace plugins {

// Folder of the shared library (or program) that holds `address`, ending with "/"; empty when unknown.
QString ModuleFolder(const void* address);

// The host's data folder as the plug-ins keep it: UTF-8 decoded, with "/" appended unless the text is
// empty or ends with one already, so that the folder and a file name join by concatenation.
QString HostDataFolder(const char* folderUtf8);
// Why the results cannot go into the data folder `folder` (as `HostDataFolder` keeps it), in the user's words:
// a folder that does not exist, or a path that is no folder. Empty when it can take them; an empty text (the
// current folder) always can. Asked before a dialogue starts, so that the user does not work for nothing.
QString DataFolderProblem(const QString& folder);

// Hands a path back to the host: UTF-8, zero-terminated, into the caller's buffer of `bufferSize`
// bytes. A path that does not fit is never cut: the buffer gets the empty text and the result is false.
bool CopyPathToBuffer(const QString& path, char* buffer, std::size_t bufferSize) noexcept;

// The host's parent window, or null. The pointer is a QWidget* of the host's own Qt in this process.
QWidget* HostParentWidget(void* hostWindow);

// A widget application for the length of one export call: the host's when it has one, else one made
// here and removed at the end of the call. A plug-in never assumes it owns the application. Meanwhile the
// keys typed while a modal window opens reach it (`suite::typing::TypeAhead`); the message boxes and the translation
// of widgets' item texts are installed for the units below the windows (InstallPluginWindows).
class ApplicationScope {
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;
    // False when the host runs a Qt application without widgets: no window can be shown.
    bool Usable() const;

private:
    std::unique_ptr<QApplication> own_;
    std::unique_ptr<suite::typing::TypeAhead> typeAhead_;  // after `own_`: removed before an application made here
};

// Why an export shows no window: the host runs a Qt application without widgets.
QString NoWindowsText();

// Shows an exception that reached an export (a message box when widgets can be shown, else the error
// output).
void ReportExportException(const QString& caption, const QString& message) noexcept;

// Runs an export's body; any exception is reported and the export returns 0.
template <class Body>
int GuardedExport(const QString& caption, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        try {
            ReportExportException(caption, ExceptionText(e));
        } catch (...) {
        }
    } catch (...) {
        ReportExportException(caption, QStringLiteral("Непредвиденная ошибка"));
    }
    return 0;
}

}  // namespace plugins
