/*
 * Carries out the plug-ins' side of a call from the host: paths are converted on the way in and
 * out, a widget application is ensured for the length of the call, and a failure ends as a
 * message. An export makes an ApplicationScope first and asks Usable() before it opens a window.
 * Text for the host leaves through the caller's buffer, so no memory changes owner.
 */
#include "plugins/common/widgets/PluginHost.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/common/widgets/PluginWindows.h"

#include "platform/pictures/Pictures.h"
#include "platform/pictures/widgets/TextsAsWritten.h"
#include "platform/qttexts/QtTexts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace plugins {

QString ModuleFolder(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    // absolutePath() drops the file name, and the root folder comes back as "/" already, hence the
    // test before a slash is added.
    QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

QString HostDataFolder(const char* folderUtf8) {
    QString folder = folderUtf8 ? QString::fromUtf8(folderUtf8) : QString();
    if (!folder.isEmpty() && !folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

QString DataFolderProblem(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    // Without the "/" the folder is kept with: a file named so exists, as no folder.
    const QString path = QDir::cleanPath(folder);
    const QFileInfo info(path);
    if (info.isDir()) {
        return {};
    }
    return FormatPercentS(TranslateText(info.exists() ? QStringLiteral("Папка данных %s не доступна: это не папка")
                                                      : QStringLiteral("Папка данных %s не доступна: такой папки нет")),
                          {path})
           + u'\n' + TranslateText(QStringLiteral("Результаты расчета некуда записать."));
}

bool CopyPathToBuffer(const QString& path, char* buffer, std::size_t bufferSize) noexcept {
    if (buffer == nullptr || bufferSize == 0) {
        return false;
    }
    try {
        const QByteArray utf8 = path.toUtf8();
        // The terminating zero needs a byte too: a path of 6 bytes fits a buffer of 7, not one of
        // 6. Bytes are counted, not characters, and a Cyrillic letter takes two in UTF-8.
        if (std::size_t(utf8.size()) >= bufferSize) {
            buffer[0] = '\0';
            return false;
        }
        // QByteArray keeps a zero after its data, so the one byte more copies the terminator.
        std::memcpy(buffer, utf8.constData(), std::size_t(utf8.size()) + 1);
        return true;
    } catch (...) {
        buffer[0] = '\0';
        return false;
    }
}

QWidget* HostParentWidget(void* hostWindow) {
    return static_cast<QWidget*>(hostWindow);
}

namespace {

// QApplication keeps references to argc and argv for its whole life, so they have static storage
// and not the constructor's stack.
int applicationArgc = 1;
char applicationName[] = "plugin";
char* applicationArgv[] = {applicationName, nullptr};

}  // namespace

ApplicationScope::ApplicationScope() {
    if (QCoreApplication::instance() == nullptr) {
        own_ = std::make_unique<QApplication>(applicationArgc, applicationArgv);
    }
    InstallPluginWindows();
    // Qt's own dialogs (print, the message boxes' buttons) speak Russian like the plug-in's forms.
    qttexts::InstallQtRussianTexts();
    // Names of the catalog and of the user's files reach tooltips and labels: shown as written, never as HTML.
    suite::pictures::ShowTextsAsWritten();
    // Checked only now, when an application exists in either case; a host's application without
    // widgets gets no type-ahead.
    if (Usable()) {
        typeAhead_ = std::make_unique<suite::typing::TypeAhead>();
    }
}

ApplicationScope::~ApplicationScope() = default;

bool ApplicationScope::Usable() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString NoWindowsText() {
    return QStringLiteral("Окна модуля показать нельзя: программа, вызвавшая его, работает без окон");
}

void ReportExportException(const QString& caption, const QString& message) noexcept {
    try {
        // The exception may have come before any ApplicationScope was made, so the message boxes
        // are installed here as well.
        InstallPluginWindows();
        CurrentPrompter().ShowMessage(nullptr, caption, message, MessageIcon::Error);
    } catch (...) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace plugins
