#pragma once

// Start-up, entry points and plug-in-wide values of the two spring plug-ins (Pressel, Tensel). Each
// plug-in library holds one `SpringPlugin`, made from its definition and a factory of its input forms.

#include "plugins/spring/PrinterCapabilities.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>

namespace plugins::spring {

enum class SpringRoad { Project, Verify };

constexpr int SpringTableCount = 9;
// "spces000.DBF" .. "spces008.DBF": one spelling for the check and every lookup, since Linux file
// names are case-sensitive.
QString SpringTableName(int n);

// The material names offered per spring class and category (lists A..G), as written.
std::array<QStringList, 7> DefaultSpringMaterialLists();

// Makes the input form of a road. The form is a QDialog (Esc rejects it); the owner is the host's
// window or null. Every further window of the plug-in must have the input form among its parents.
using SpringFormFactory = std::function<std::unique_ptr<QDialog>(SpringRoad road, QWidget* owner)>;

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

class SpringPlugin {
public:
    SpringPlugin(SpringPluginDefinition definition, SpringFormFactory factory);
    ~SpringPlugin();
    SpringPlugin(const SpringPlugin&) = delete;
    SpringPlugin& operator=(const SpringPlugin&) = delete;

    // Library load: plug-in folder, dictionary (the host program's own ".dic", then the plug-in's),
    // translated material lists.
    void StartUp(const QString& pluginFolder);
    // Library unload.
    void ShutDown();

    // One export call: table check, host values, the input form shown modally. 1 = confirmed,
    // 0 = cancelled or the tables cannot be opened, -1 = the user aborted the program. Never throws.
    int Run(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) noexcept;

    // Copies missing tables from the plug-in folder to the per-user folder and opens all nine; the first
    // one that cannot be opened is named in a message and the check fails.
    bool CheckSpringTables();
    // Where a table is read: the per-user folder when it has the table, else the plug-in folder.
    QString SpringTablePath(int n) const;
    // "База %s не доступна" with the file that failed, the reason, and either the intact installed copy
    // a damaged per-user copy hides or the folder where a user puts the table.
    QString TableProblemText(int n, const QString& path, const QString& reason) const;
    // The user's confirmation to abort: sets the abort flag and closes every form of the plug-in.
    void AskAbortProgram();
    // The application-wide handler of exceptions raised by the forms' actions.
    void ShowCaughtException(const std::exception& e);
    // Runs a form action; an exception it raises is shown and the dialogue goes on.
    void Guard(const std::function<void()>& action);

    // The help file's topic; without the help file the user is told where it is looked for.
    void ShowHelp(int topic);

    QString ProductCaption() const;
    // The input form's title: the product caption and the road's tail, without blanks at its end.
    QString FormCaption(SpringRoad road) const;
    // True for the input form of the running call and any window that has it among its parents.
    bool IsPluginWindow(const QWidget* widget) const;
    void SetFormFactory(SpringFormFactory factory) { factory_ = std::move(factory); }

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
    // The report printer layer, one per library: reads the printer's capabilities (print utility).
    PrinterCapabilityLayer printerLayer;

private:
    class KeyFilter;
    friend class KeyFilter;

    int runForm(SpringRoad road, void* hostWindow, const char* dataFolderUtf8);
    QString userFolder() const;

    SpringPluginDefinition definition_;
    SpringFormFactory factory_;
    QPointer<QDialog> inputForm_;
    bool asking_ = false;
};

// Stands for an input form until the road's own form is built: the caption and a Cancel button.
std::unique_ptr<QDialog> MakeSpringPlaceholderForm(QWidget* owner);

}  // namespace plugins::spring
