#pragma once
// External tools: programs the user registers in the key "tools" of the configuration in the database. Each tool
// is a child key whose id is the button's caption and whose children "program", "workDir" and "params" hold the
// program file, the working folder and the parameters. The tools menu shows the given actions, then (after a
// separator) one button per tool in the order of the tools' titles.

#include "platform/objectmodel/System.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;

namespace materials {

// One link of the tools sub-item: an action, or a tool (its ConfigKey) with its caption and hint.
struct TToolLink {
    QAction* Action = nullptr;
    om::Object* Tool = nullptr;
    QString Caption;
    QString Hint;  // a tool's full command: the program file and its parameters
    bool BeginGroup = false;
};

struct TToolsSubItem {
    QString Caption = QStringLiteral("&Инструменты");
    std::vector<TToolLink> Links;
};

// Rebuilds the sub-item: the actions in order, then the tools of `toolsKey` (none: no tools).
void FillToolsSubItem(om::Object* toolsKey, TToolsSubItem& subItem, const std::vector<QAction*>& actions);

// How a tool is started: the program file itself with an argument list, never through a shell.
struct TToolCommand {
    QString Program;  // the full path of the program file
    QStringList Arguments;
};

// The tool's command: the file name of "program" looked for in "workDir" (the program's own folder when empty),
// the parameters split as a command line splits them. Missing children are created and read as empty.
TToolCommand ToolCommand(om::Object* tool);
// The command as the button's hint shows it: the program and the exact list of arguments that will run, each
// word quoted when it holds a blank or a quote (QProcess::splitCommand of the text gives the list back).
QString ToolCommandText(const TToolCommand& command);

class TToolsActionManager {
public:
    // Starts a command; false when it cannot be started. The default starts an executable file detached, and
    // opens any other file with its associated program.
    using TStarter = std::function<bool(const TToolCommand&)>;
    static void SetStarter(TStarter starter);  // empty restores the default

    // Runs a tool of the button. Only a tool of `userConfig`'s key "tools" runs; a tool that cannot be started
    // shows "Ошибка выполнения/открытия \"%s\"" with the program file. Answers whether it was started.
    static bool ToolClick(const TToolLink& sender, om::Object* userConfig);
};

// Whether `tool` is a tool of the key "tools" of `userConfig`.
bool IsUserTool(om::Object* tool, om::Object* userConfig);

}  // namespace materials
