#include "quillon/ui/HelpViewer.h"

#include "platform/pictures/Pictures.h"

#include "quillon/ui/UiCommon.h"

#include "quillon/core/ClientFunctions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QTextStream>
#include <QUrl>

namespace quillon {

namespace {

struct HelpState {
    QString folder;
    QString lastShown;
    QPointer<QTextBrowser> window;
};

HelpState& help() {
    static HelpState state;
    return state;
}

// "key=page" lines of a map file of the help folder; the page for the key, empty when none.
QString lookUp(const QString& mapFile, const QString& key, Qt::CaseSensitivity cs) {
    QFile file(QDir(HelpFolder()).filePath(mapFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.left(equals).trimmed().compare(key, cs) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The page's path when it lies in the help folder and exists.
QString pageFile(const QString& page) {
    if (page.isEmpty() || HelpFolder().isEmpty())
        return {};
    const QDir folder(HelpFolder());
    const QString path = QFileInfo(folder.filePath(page)).canonicalFilePath();
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

bool show(const QString& path) {
    if (path.isEmpty())
        return false;
    help().lastShown = path;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    if (!help().window) {
        auto* browser = new QTextBrowser();
        // The help's pictures (and backgrounds, style sheets) are read through the suite's picture guard like
        // every other picture: the page's names are resolved against it and read by the guard alone.
        browser->setDocument(new suite::pictures::GuardedDocument(browser));
        browser->setObjectName(QStringLiteral("HelpWindow"));
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setOpenExternalLinks(false);
        browser->resize(720, 560);
        help().window = browser;
    }
    QTextBrowser* browser = help().window;
    // A window of the modal window on top takes input while that window runs its loop.
    QWidget* owner = QApplication::activeModalWidget();
    if (browser->parentWidget() != owner)
        browser->setParent(owner, Qt::Window);
    browser->setWindowTitle(Tr(QStringLiteral("Справка")) + QStringLiteral(" - ") + ProductTitle());
    browser->setSearchPaths({HelpFolder()});
    browser->setSource(QUrl::fromLocalFile(path));
    browser->show();
    browser->raise();
    browser->activateWindow();
    return true;
}

}  // namespace

QString HelpFolder() {
    QString folder = help().folder;
    if (folder.isEmpty())
        folder = QFileInfo(GetOwnModuleFileName()).absolutePath() + QStringLiteral("/Clients/Quillon");
    return QFileInfo(folder).isDir() ? folder : QString();
}

void SetHelpFolder(const QString& folder) {
    help().folder = folder;
}

QString HelpPageOfContext(int context) {
    return pageFile(lookUp(QStringLiteral("contexts.txt"), QString::number(context), Qt::CaseSensitive));
}

QString HelpPageOfTopic(const QString& topic) {
    if (topic.contains(QLatin1Char('/')) || topic.contains(QLatin1Char('\\')))
        return {};
    return pageFile(topic + QStringLiteral(".htm"));
}

QString HelpPageOfKeyword(const QString& keyword) {
    return pageFile(lookUp(QStringLiteral("keywords.txt"), keyword, Qt::CaseInsensitive));
}

QString HelpContentsPage() {
    return pageFile(QStringLiteral("index.htm"));
}

bool ShowHelpContext(int context) {
    return show(HelpPageOfContext(context));
}

bool ShowHelpTopic(const QString& topic) {
    return show(HelpPageOfTopic(topic));
}

bool ShowHelpKeyword(const QString& keyword) {
    return show(HelpPageOfKeyword(keyword));
}

bool ShowHelpContents() {
    return show(HelpContentsPage());
}

QString LastShownHelpPage() {
    return help().lastShown;
}

void CloseHelp() {
    if (help().window)
        delete help().window.data();
}

}  // namespace quillon
