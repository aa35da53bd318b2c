#pragma once

// What the tests of the spring logic and of both spring plug-ins' logic share: tiny catalogue tables of the
// tests' own, written with the suite's table writer, in a plug-in folder beside a data folder; a prompter
// that records what the user would see; a core and the plug-in-wide values over them for the units every spring
// shares; the result files read back; a plug-in folder as the host finds it; the place of the screenshots. The
// windows' tests add SpringWindowTestSupport.h.

#include "plugins/common/MessageBoxes.h"
#include "plugins/spring/SpringCore.h"
#include "plugins/spring/SpringFormLogic.h"
#include "plugins/spring/SpringPluginState.h"

#include <QStringList>
#include <QTemporaryDir>

namespace plugins::spring::testing {

class RecordingPrompter : public Prompter {
public:
    void ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon icon) override;
    bool AskYesNo(QWidget*, const QString& caption, const QString& text, MessageIcon icon,
                  DefaultAnswer defaultAnswer) override;

    QStringList messages;  // "caption | text"
    QList<MessageIcon> icons;
    QStringList questions;
    QList<DefaultAnswer> defaults;  // the answer Enter would give to each question
    bool answerYes = true;
};

// Wire diameters 0.5 .. 5.0 and strength tables for them in a plug-in folder of the tests' own, a data
// folder for the result files, and the recording prompter installed; an application without widgets unless the
// test program made one with them (the windows' tests). Each spring's fixture adds its
// plug-in and core.
class SpringFixture {
public:
    SpringFixture();
    ~SpringFixture();
    SpringFixture(const SpringFixture&) = delete;
    SpringFixture& operator=(const SpringFixture&) = delete;

    QString TablePath(int n) const;
    QString DataFolder() const { return data.path() + u'/'; }
    // Replaces table 0 by a one-column table of diameters.
    void WriteDiameters(const QStringList& values);
    // Copies the report templates `names` of the source folder `sourceFolder` (from the top of the tree) into
    // the plug-in folder ("Forms/Report/").
    void InstallReportTemplates(const QString& sourceFolder, const QStringList& names);
    // The tables as a core reads them; a table that cannot be opened is recorded as "<caption> | База <name>
    // не доступна".
    SpringTableAccess TableAccess(const QString& caption);
    // Points the plug-in at these folders.
    void UseFolders(SpringPluginState& plugin) const;

    QTemporaryDir tables;
    QTemporaryDir data;
    RecordingPrompter prompter;
};

// A core whose calculation derives nothing: for the lookups, pickers and files every spring shares, which
// call no spring's formulas.
class LookupCore : public SpringCore {
public:
    explicit LookupCore(SpringTableAccess tables, SpringKind kind = SpringKind::Compression)
        : SpringCore(std::move(tables), kind) {}
    void CalcSpring() override {}
};

// The tables with the values of a plug-in "Spring" and a lookup core over them.
class LookupFixture : public SpringFixture {
public:
    LookupFixture();

    SpringPluginState plugin;
    LookupCore core;
};

// The worked example the tests of a spring's calculation start from: D1 20, d 2, n 10, n2 = n3 0.75, F1 0, F2 100,
// F3 100 / 0.9, G 78500, Ro 8000, wire "Проволока Б-2".
void SetWorkedExample(SpringState& s);

// The lines of a result file (Windows-1251, CR LF).
QStringList ResultFileLines(const QString& path);

// A plug-in folder as the host finds it: the library, the presence tables and report templates as
// the build placed them beside it, and small value tables of the tests' own.
void InstallPluginFolder(const QString& folder, const QString& libraryPath, const QStringList& templates);

// Where the tests leave their screenshots: "screenshots" beside the test program.
QString ScreenshotPath(const QString& name);

// The design form's fields shown red, in the order of the fields.
QList<ProjectField> RedFields(const SpringDesignLogic& logic);

}  // namespace plugins::spring::testing
