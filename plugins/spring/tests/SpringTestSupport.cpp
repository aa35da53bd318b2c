/*
 * Gives the spring tests a world of their own: a fixture writes small DBF tables into a temporary
 * plug-in folder, points plug-in values and table access at it, and swaps the prompter for one
 * that records. Table 0 lists the wire diameters, and tables 1 to 4 pair a diameter (DPR) with a
 * strength (RM). The prompter set through SetPrompter is shared state, installed when a fixture is
 * built and cleared when it ends, so fixtures must not overlap. Free functions lay out an
 * installed plug-in folder, read result files back, and supply example values and screenshot
 * paths.
 */
#include "plugins/spring/tests/SpringTestSupport.h"

#include "plugins/common/DbfWriter.h"
#include "plugins/common/TextRoutines.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace plugins::spring::testing {

namespace {

// The date handed to the writer is fixed, so the tables do not depend on the day the tests run.
void writeTable(const QString& path, const QList<DbfFieldSpec>& fields, const QList<QStringList>& rows) {
    DbfTableData table;
    table.fields = fields;
    table.rows = rows;
    DbfWriteTable(path, table, DbfCodePage::Windows1251, QDate(2000, 1, 1));
}

const QStringList fixtureDiameters = {
    QStringLiteral("0.500"), QStringLiteral("0.750"), QStringLiteral("1.000"), QStringLiteral("1.200"),
    QStringLiteral("1.400"), QStringLiteral("1.600"), QStringLiteral("1.800"), QStringLiteral("2.000"),
    QStringLiteral("2.500"), QStringLiteral("3.000"), QStringLiteral("3.500"), QStringLiteral("4.000"),
    QStringLiteral("4.500"), QStringLiteral("5.000")};

SpringPluginDefinition lookupDefinition() {
    SpringPluginDefinition d;
    d.productCaption = QStringLiteral("Spring");
    d.projectCaptionTail = QStringLiteral(". Проектный расчет");
    d.verifyCaptionTail = QStringLiteral(". Проверочный расчет");
    return d;
}

}  // namespace

// Both lists grow together, so icons[i] belongs to messages[i].
void RecordingPrompter::ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon icon) {
    messages.push_back(caption + QStringLiteral(" | ") + text);
    icons.push_back(icon);
}

// The reply is answerYes, whatever the default answer is; the default is only recorded, at the
// same index as its question.
bool RecordingPrompter::AskYesNo(QWidget*, const QString&, const QString& text, MessageIcon,
                                 DefaultAnswer defaultAnswer) {
    questions.push_back(text);
    defaults.push_back(defaultAnswer);
    return answerYes;
}

SpringFixture::SpringFixture() {
    // Pictures and their fonts need an application; the logic's needs no widgets.
    if (QCoreApplication::instance() == nullptr) {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must be static. The application is not deleted here: later fixtures find it through
        // instance() and make no second one.
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        new QGuiApplication(argc, argv);
    }
    SetPrompter(&prompter);
    WriteDiameters(fixtureDiameters);
    // Strengths fall with the diameter, as drawn wire's do; each table its own level so a test can
    // tell which one was read.
    const double levels[5] = {0, 2400, 2000, 2100, 1900};
    for (int n = 1; n <= 4; ++n) {
        QList<QStringList> rows;
        for (int i = 0; i < fixtureDiameters.size(); ++i) {
            // Each step along the diameters takes off 50: table 1 runs from 2400 at 0.500 through
            // 2350 at 0.750 to 2400 - 50 * 13 = 1750 at 5.000.
            rows.push_back({fixtureDiameters[i], QString::number(levels[n] - 50 * i)});
        }
        writeTable(TablePath(n), {{QStringLiteral("DPR"), 'N', 8, 3}, {QStringLiteral("RM"), 'N', 8, 1}}, rows);
    }
}

SpringFixture::~SpringFixture() {
    // Members are destroyed after this body, so the pointer to prompter is withdrawn while it is
    // still valid.
    SetPrompter(nullptr);
}

QString SpringFixture::TablePath(int n) const {
    return tables.path() + u'/' + SpringTableName(n);
}

// Only table 0 changes. The strength tables keep the rows written by the constructor, so a
// diameter outside that list has no strength row.
void SpringFixture::WriteDiameters(const QStringList& values) {
    QList<QStringList> rows;
    for (const QString& v : values) {
        rows.push_back({v});
    }
    writeTable(TablePath(0), {{QStringLiteral("DPR"), 'N', 8, 3}}, rows);
}

void SpringFixture::InstallReportTemplates(const QString& sourceFolder, const QStringList& names) {
    // QFile::copy creates no folders, so the target has to be there first. It does not overwrite
    // either: a template already in place stays as it is.
    QDir().mkpath(tables.path() + QStringLiteral("/Forms/Report"));
    for (const QString& name : names) {
        QFile::copy(QStringLiteral(SUITE_SOURCE_DIR "/") + sourceFolder + u'/' + name,
                    tables.path() + QStringLiteral("/Forms/Report/") + name);
    }
}

// Both lambdas hold this fixture's address, so the returned access must not be used after the
// fixture is gone.
SpringTableAccess SpringFixture::TableAccess(const QString& caption) {
    return SpringTableAccess{[this](int n) { return TablePath(n); },
                             [this, caption](const QString& name) {
                                 prompter.ShowMessage(nullptr, caption, QStringLiteral("База %1 не доступна").arg(name),
                                                      MessageIcon::Exclamation);
                             }};
}

void SpringFixture::UseFolders(SpringPluginState& plugin) const {
    plugin.pluginFolder = tables.path() + u'/';
    plugin.dataFolder = DataFolder();
}

// The base fixture is built before the members, so the tables are already on disk when the core
// receives its access to them.
LookupFixture::LookupFixture() : plugin(lookupDefinition()), core(TableAccess(QStringLiteral("Spring"))) {
    UseFolders(plugin);
}

// A file that cannot be opened gives an empty list, just as an empty file does.
QStringList ResultFileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringDecoder decoder("windows-1251");
    QStringList lines = QString(decoder.decode(file.readAll())).split(QStringLiteral("\r\n"));
    // The closing CR LF leaves an empty piece after the split: "a\r\nb\r\n" gives a, b and "", and
    // the last is dropped. Only one is removed, so a real blank line at the end survives.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The folder must exist on entry, since the first copies run before mkpath. Tables 5 to 8 and the
// templates come from beside the library; tables 0 to 4 are written here.
void InstallPluginFolder(const QString& folder, const QString& libraryPath, const QStringList& templates) {
    const QDir install(folder);
    const QFileInfo library(libraryPath);
    QFile::copy(libraryPath, install.filePath(library.fileName()));
    const QString built = library.absolutePath() + u'/';
    for (int n : {5, 6, 7, 8}) {
        QFile::copy(built + SpringTableName(n), install.filePath(SpringTableName(n)));
    }
    QDir().mkpath(install.filePath(QStringLiteral("Forms/Report")));
    for (const QString& name : templates) {
        QFile::copy(built + QStringLiteral("Forms/Report/") + name, install.filePath(QStringLiteral("Forms/Report/") + name));
    }
    DbfTableData diameters;
    diameters.fields = {{QStringLiteral("DPR"), 'N', 8, 3}};
    for (const char* d : {"1.000", "1.600", "2.000", "2.500", "3.000", "4.000", "5.000"}) {
        diameters.rows.push_back({QString::fromLatin1(d)});
    }
    DbfWriteTable(install.filePath(SpringTableName(0)), diameters, DbfCodePage::Windows1251, QDate(2000, 1, 1));
    for (int n = 1; n <= 4; ++n) {
        DbfTableData table;
        table.fields = {{QStringLiteral("DPR"), 'N', 8, 3}, {QStringLiteral("RM"), 'N', 8, 1}};
        // The same two rows go into all four tables. They enclose the diameters written above,
        // 1.000 to 5.000, none of which has a row of its own.
        table.rows = {{QStringLiteral("0.500"), QStringLiteral("2200")}, {QStringLiteral("8.000"), QStringLiteral("1600")}};
        DbfWriteTable(install.filePath(SpringTableName(n)), table, DbfCodePage::Windows1251, QDate(2000, 1, 1));
    }
}

// With SUITE_TEST_COPY set to "ru" the picture goes to screenshots/ru/, and with it unset or empty
// straight to screenshots/. An application object must exist, because the path starts from its
// folder.
QString ScreenshotPath(const QString& name) {
    // The Russian-locale copy of a test runs beside the original: its pictures go to a folder of their own.
    const QString copy = qEnvironmentVariable("SUITE_TEST_COPY");
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots") + (copy.isEmpty() ? QString() : u'/' + copy);
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// Sets these fields only; whatever else the state holds is left alone.
void SetWorkedExample(SpringState& s) {
    s.D1 = 20;
    s.d = 2;
    s.n = 10;
    s.n2 = s.n3 = 0.75;
    s.F1 = 0;
    s.F2 = 100;
    s.F3 = 100 / 0.9;
    s.G = 78500;
    s.Ro = 8000;
    s.materialName = QStringLiteral("Проволока Б-2");
}

QList<ProjectField> RedFields(const SpringDesignLogic& logic) {
    QList<ProjectField> red;
    for (int i = 0; i < ProjectFieldCount; ++i) {
        // The cast relies on the fields being numbered from 0 without gaps. The result follows
        // that numbering, not the order in which fields turned red.
        if (logic.IsRed(ProjectField(i))) {
            red.push_back(ProjectField(i));
        }
    }
    return red;
}

}  // namespace plugins::spring::testing
