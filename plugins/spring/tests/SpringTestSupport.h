#pragma once

// Tiny catalogue tables of the tests' own, written with the suite's table writer, and a spring core
// and plug-in over them.

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/spring/SpringCalc.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

namespace plugins::pressel::testing {

QApplication& PresselTestApplication();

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

// Wire diameters 0.5 .. 5.0 and strength tables for them.
class PresselFixture {
public:
    PresselFixture();
    ~PresselFixture();

    QString TablePath(int n) const;
    QString DataFolder() const { return data.path() + u'/'; }
    // Replaces table n by a one-column table of diameters.
    void WriteDiameters(const QStringList& values);
    // Copies the plug-in's report templates into its folder ("Forms/Report/").
    void InstallReportTemplates();

    QTemporaryDir tables;
    QTemporaryDir data;
    RecordingPrompter prompter;
    SpringPlugin plugin;
    SpringCore core;
};

// The lines of a result file (Windows-1251, CR LF).
QStringList ResultFileLines(const QString& path);

// A plug-in folder as the host finds it: the library, the presence tables and report templates as
// the build placed them beside it, and small value tables of the tests' own.
void InstallPluginFolder(const QString& folder, const QString& libraryPath, const QStringList& templates);

// Where the tests leave their screenshots.
QString ScreenshotPath(const QString& name);

}  // namespace plugins::pressel::testing
