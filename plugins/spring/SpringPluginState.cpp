/*
 * Holds what a spring plug-in knows between calls and answers for its tables, captions, help and
 * error boxes. StartUp comes first: it sets pluginFolder, from which the dictionary and the
 * installed tables are found, and loads the translations the captions and messages use. Tables
 * live in two places, and a copy in the per-user folder wins over the installed one;
 * CheckSpringTables fills that folder and then opens each table through SpringTablePath, the same
 * lookup that decides the winner. Failures are told to the user through the current prompter.
 */
#include "plugins/spring/SpringPluginState.h"

#include "platform/files/ReplacingFile.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/common/TrioDbf.h"
#include "plugins/common/UserProfileDir.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace plugins::spring {

QString SpringTableName(int n) {
    // The number is padded with zeros to three digits: 7 gives "spces007.DBF".
    return QStringLiteral("spces%1.DBF").arg(n, 3, 10, QChar(u'0'));
}

// Returned by value and untranslated; StartUp translates the object's own copy. Each list closes
// with the "Другой материал" entry, so a new material goes before it.
std::array<QStringList, 7> DefaultSpringMaterialLists() {
    // The second letter of "60C2ХА" and "60C2ХФА" is a Latin C, as the catalogue has always had it;
    // some lists end with a blank after "Другой материал". Both are dictionary keys: keep them.
    return {{
        {QStringLiteral("Проволока Б-1"), QStringLiteral("Другой материал")},
        {QStringLiteral("Проволока Б-2"), QStringLiteral("Проволока Б-2А-П"), QStringLiteral("51ХФА-Ш"),
         QStringLiteral("Другой материал")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("60C2ХА"), QStringLiteral("60C2ХФА"), QStringLiteral("60С2"), QStringLiteral("Другой материал")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("65Г"), QStringLiteral("51ХФА"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("51ХФА"),
         QStringLiteral("60C2ХА"), QStringLiteral("60C2ХФА"), QStringLiteral("60С2"), QStringLiteral("65Г"),
         QStringLiteral("Другой материал ")},
        {QStringLiteral("60С2А"), QStringLiteral("65С2ВА"), QStringLiteral("70С3А"), QStringLiteral("Другой материал")},
    }};
}

SpringPluginState::SpringPluginState(SpringPluginDefinition definition)
    : materialLists(DefaultSpringMaterialLists()), definition_(std::move(definition)) {}

SpringPluginState::~SpringPluginState() = default;

// Meant to run once per object: the material lists are translated in place, so a second run would
// look up the translated names instead of the dictionary's keys.
void SpringPluginState::StartUp(const QString& folder) {
    pluginFolder = folder;
    // The translator first looks for the host program's own dictionary; the plug-in's replaces it.
    const QString hostProgram = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!hostProgram.isEmpty()) {
        const QFileInfo program(hostProgram);
        // The dictionary is sought beside the running program under its name without the last
        // suffix: /opt/host/cad.bin leads to /opt/host/cad.dic.
        LoadDictionary(program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".dic"));
    }
    LoadDictionary(pluginFolder + definition_.dictionaryName);
    for (QStringList& list : materialLists) {
        for (QString& name : list) {
            name = TranslateText(name);
        }
    }
}

void SpringPluginState::ShutDown() {
    ClearDictionary();
}

// The help file is opened as a whole; the topic is only kept in lastHelpTopic and named in the
// message when the file is absent. helpFile is filled by SpringPlugin's runForm, so a call must
// have got that far.
void SpringPluginState::ShowHelp(int topic) {
    lastHelpTopic = topic;
    if (QFileInfo::exists(helpFile)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
        return;
    }
    CurrentPrompter().ShowMessage(nullptr, ProductCaption(),
                                  FormatPercentS(TranslateText(QStringLiteral("Файл справки %s не найден (раздел %s)")),
                                                 {helpFile, QString::number(topic)}),
                                  MessageIcon::Information);
}

QString SpringPluginState::ProductCaption() const {
    return TranslateText(definition_.productCaption);
}

QString SpringPluginState::FormCaption(SpringRoad road) const {
    // A tail is looked up as written, a blank at its end included (the dictionary's key); the title shows no blank
    // after its last word.
    return TrimRightPrintable(ProductCaption() + TranslateText(road == SpringRoad::Project ? definition_.projectCaptionTail
                                                                                           : definition_.verifyCaptionTail));
}

// May be empty, which callers take as "no per-user folder". They append table names directly, so a
// folder given here has to end with a slash.
QString SpringPluginState::userFolder() const {
    return GetUserProfileDir(QString(), definition_.userFolderFamily);
}

// The installed path is returned without a look at the disk; a table absent from both folders
// shows up only when it is opened.
QString SpringPluginState::SpringTablePath(int n) const {
    const QString name = SpringTableName(n);
    const QString folder = userFolder();
    if (!folder.isEmpty() && QFileInfo::exists(folder + name)) {
        return folder + name;
    }
    return pluginFolder + name;
}

bool SpringPluginState::CheckSpringTables() {
    const QString folder = userFolder();
    // Without a per-user folder nothing is copied: the tables are read where they were installed.
    if (!folder.isEmpty()) {
        for (int n = 0; n < SpringTableCount; ++n) {
            const QString target = folder + SpringTableName(n);
            // A copy already there is not overwritten, so the user's changes survive a new
            // installation. If no copy comes about, SpringTablePath falls back to the installed
            // table.
            if (!QFileInfo::exists(target)) {
                suite::files::CopyFileWhole(pluginFolder + SpringTableName(n), target);
            }
            if (QFileInfo::exists(target)) {
                // A table copied from a read-only install keeps its marks; the user's copy is the user's.
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        }
    }
    // Each table is opened only to prove that it can be, and closed at once. The first failure
    // ends the check, so the user sees one box and not nine.
    for (int n = 0; n < SpringTableCount; ++n) {
        dbffile table;
        const QString path = SpringTablePath(n);
        if (!DbfOpen(table, path)) {
            CurrentPrompter().ShowMessage(CheckOwner(), ProductCaption(),
                                          TableProblemText(n, path, table.error), MessageIcon::Exclamation);
            return false;
        }
        DbfClose(table);
    }
    return true;
}

// Builds three lines: the table's name, the path with the reason, and what the user can do about
// it.
QString SpringPluginState::TableProblemText(int n, const QString& path, const QString& reason) const {
    const QString name = SpringTableName(n);
    QStringList lines{TranslateText(QStringLiteral("База %s не доступна")).replace(QStringLiteral("%s"), name),
                      path + QStringLiteral(": ") + reason};
    // A damaged per-user copy hides the installed table: say which one would open.
    const QString installed = pluginFolder + name;
    dbffile other;
    // If the installed table is itself the one that failed, opening it again would tell nothing
    // new. Deleting the damaged copy helps because the next CheckSpringTables copies a missing
    // table again.
    if (path != installed && DbfOpen(other, installed)) {
        lines << FormatPercentS(
            TranslateText(QStringLiteral("Исправная таблица установлена в %s; удалите поврежденную копию, и она будет скопирована заново.")),
            {installed});
    } else {
        // The per-user folder is named when there is one, since a table put there is the one
        // SpringTablePath picks.
        const QString folder = userFolder().isEmpty() ? pluginFolder : userFolder();
        lines << FormatPercentS(TranslateText(QStringLiteral("Таблицу %s помещают в папку %s")), {name, folder});
    }
    return lines.join(u'\n');
}

void SpringPluginState::ShowCaughtException(const std::exception& e) {
    const QString text = (definition_.ownExceptionHandler ? QStringLiteral("My Handler caught: ") : QString())
                         + ExceptionText(e);
    CurrentPrompter().ShowMessage(nullptr, ProductCaption(), text,
                                  definition_.ownExceptionHandler ? MessageIcon::Information : MessageIcon::Error);
}

// Only exceptions derived from std::exception are caught here; others go on to the caller.
void SpringPluginState::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        ShowCaughtException(e);
    }
}

}  // namespace plugins::spring
