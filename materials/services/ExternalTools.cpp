#include "materials/services/ExternalTools.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/UserConfig.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>

namespace materials {

namespace {

QString ToolValue(om::Object* tool, const QString& name) {
    return OpenChildConfigKey(tool, name)->get(u"data").toString();
}

// The file-name part of a path written with either separator.
QString FileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString FolderPart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut);
}

bool DefaultToolStarter(const TToolCommand& command) {
    const QFileInfo file(command.Program);
    if (!file.exists()) return false;
    if (file.isExecutable() && !file.isDir()) return QProcess::startDetached(command.Program, command.Arguments);
    // A document opens with its associated program; it takes no parameters.
    return command.Arguments.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(command.Program));
}

TToolsActionManager::TStarter& ToolStarter() {
    static TToolsActionManager::TStarter starter;
    return starter;
}

}  // namespace

TToolCommand ToolCommand(om::Object* tool) {
    QString workDir = ToolValue(tool, QStringLiteral("workDir"));
    const QString parameters = ToolValue(tool, QStringLiteral("params"));
    const QString program = ToolValue(tool, QStringLiteral("program"));
    // The program is always looked for in the work folder, which defaults to the program's own folder.
    if (workDir.isEmpty()) workDir = FolderPart(program);
    TToolCommand command;
    const QString file = workDir.isEmpty() ? FileNamePart(program) : workDir + u'/' + FileNamePart(program);
    command.Program = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    command.Arguments = QProcess::splitCommand(parameters);
    return command;
}

QString ToolCommandText(const TToolCommand& command) {
    // Each word as it reaches the program: quoted in the command-line form the parameters are read in (double
    // quotes group, a quote inside is written three times) whenever it holds a blank or a quote of either kind,
    // so that single quotes never look as if they grouped. Read back, the text gives the same list.
    const auto word = [](const QString& text) {
        const bool plain = !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
            return c.isSpace() || c == u'"' || c == u'\'';
        });
        if (plain) return text;
        QString quoted = text;
        quoted.replace(u'"', QStringLiteral("\"\"\""));
        return u'"' + quoted + u'"';
    };
    QStringList parts{word(command.Program)};
    for (const QString& argument : command.Arguments) parts << word(argument);
    return parts.join(u' ');
}

void FillToolsSubItem(om::Object* toolsKey, TToolsSubItem& subItem, const std::vector<QAction*>& actions) {
    subItem.Links.clear();
    for (QAction* action : actions) {
        TToolLink link;
        link.Action = action;
        if (action) link.Caption = action->text();
        subItem.Links.push_back(link);
    }
    if (!toolsKey) return;
    std::vector<om::Object*> tools(toolsKey->list(u"parts").begin(), toolsKey->list(u"parts").end());
    std::stable_sort(tools.begin(), tools.end(), [](om::Object* a, om::Object* b) {
        return a->get(u"id").toString() < b->get(u"id").toString();
    });
    bool first = true;
    for (om::Object* tool : tools) {
        TToolLink link;
        link.Tool = tool;
        link.Caption = tool->get(u"id").toString();
        link.Hint = ToolCommandText(ToolCommand(tool));
        link.BeginGroup = first;
        first = false;
        subItem.Links.push_back(link);
    }
}

bool IsUserTool(om::Object* tool, om::Object* userConfig) {
    if (!tool || !userConfig || tool->isDeleted() || !tool->isA(u"ConfigKey")) return false;
    om::Object* toolsKey = tool->get(u"partOf").toObject();
    if (!toolsKey || toolsKey->get(u"id").toString() != u"tools") return false;
    return toolsKey->get(u"userConfig").toObject() == userConfig;
}

void TToolsActionManager::SetStarter(TStarter starter) { ToolStarter() = std::move(starter); }

bool TToolsActionManager::ToolClick(const TToolLink& sender, om::Object* userConfig) {
    if (!IsUserTool(sender.Tool, userConfig)) return false;
    const TToolCommand command = ToolCommand(sender.Tool);
    const TStarter& starter = ToolStarter();
    if (starter ? starter(command) : DefaultToolStarter(command)) return true;
    ShowErrorMessage(Tr(QStringLiteral("Ошибка выполнения/открытия \"%1\""), QStringLiteral("ExternalTools"))
                         .arg(command.Program));
    return false;
}

}  // namespace materials
