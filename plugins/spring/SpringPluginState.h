#pragma once

// The plug-in-wide values of a spring plug-in (Pressel, Tensel), alive from load to unload, and what the
// calculations and the forms' logic ask of them: the catalogue tables, the captions, help, the handling of an
// action's exception. The calls, the forms and the report printer are the windows' side, SpringPlugin
// (SpringPlugin.h), built on it.

#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>

class QWidget;

namespace plugins::spring {

enum class SpringRoad { Project, Verify };

constexpr int SpringTableCount = 9;
// "spces000.DBF" .. "spces008.DBF": one spelling for the check and every lookup, since Linux file
// names are case-sensitive.
QString SpringTableName(int n);

// The material names offered per spring class and category (lists A..G), as written.
std::array<QStringList, 7> DefaultSpringMaterialLists();

struct SpringPluginDefinition {
    QString productCaption;     // message-box caption and first part of the form captions
    QString projectCaptionTail; // e.g. ". Проектный расчет пружины сжатия"
    QString verifyCaptionTail;
    // Pressel's own exception handler prefixes its messages with "My Handler caught: ".
    bool ownExceptionHandler = false;
    QString dictionaryName = QStringLiteral("Helvo.Dic");
    QString helpName = QStringLiteral("Helvo.hlp");
    QString userFolderFamily = QStringLiteral("HELVO");
};

class SpringPluginState {
public:
    explicit SpringPluginState(SpringPluginDefinition definition);
    virtual ~SpringPluginState();
    SpringPluginState(const SpringPluginState&) = delete;
    SpringPluginState& operator=(const SpringPluginState&) = delete;

    // Library load: plug-in folder, dictionary (the host program's own ".dic", then the plug-in's),
    // translated material lists.
    void StartUp(const QString& pluginFolder);
    // Library unload.
    void ShutDown();

    // Copies missing tables from the plug-in folder to the per-user folder and opens all nine; the first
    // one that cannot be opened is named in a message and the check fails.
    bool CheckSpringTables();
    // Where a table is read: the per-user folder when it has the table, else the plug-in folder.
    QString SpringTablePath(int n) const;
    // "База %s не доступна" with the file that failed, the reason, and either the intact installed copy
    // a damaged per-user copy hides or the folder where a user puts the table.
    QString TableProblemText(int n, const QString& path, const QString& reason) const;
    // The application-wide handler of exceptions raised by the forms' actions.
    void ShowCaughtException(const std::exception& e);
    // Runs a form action; an exception it raises is shown and the dialogue goes on.
    void Guard(const std::function<void()>& action);

    // The help file's topic; without the help file the user is told where it is looked for.
    void ShowHelp(int topic);

    QString ProductCaption() const;
    // The input form's title: the product caption and the road's tail, without blanks at its end.
    QString FormCaption(SpringRoad road) const;

    // Plug-in-wide values, alive from load to unload.
    QString dataFolder;      // the host's folder for the result files, ending with "/"
    QString pluginFolder;    // folder of the library file, ending with "/"
    QString helpFile;
    QString modeText;        // "proj" while the design form runs, "prov" while the check form runs
    bool abortFlag = false;
    bool resultCancelFlag = false;
    bool calculationRunFlag = false;
    std::array<QStringList, 7> materialLists;
    int lastHelpTopic = 0;

protected:
    // The window the boxes of the table check belong to: the input form of the running call, if any.
    virtual QWidget* CheckOwner() const { return nullptr; }
    QString userFolder() const;

    SpringPluginDefinition definition_;
};

}  // namespace plugins::spring
