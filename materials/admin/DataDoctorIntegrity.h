#pragma once
// The data doctor's "Проверка целостности данных": repairs what needs no question (missing indexes, orphan sortament
// instances, broken assemblies, property values of vanished owners), then eleven checks, each an SQL query that
// picks suspect objects, a test per object and a section of the report "DataDoctorInfo". The report goes through
// the XSL template ("Utils/DataDoctortInfo.xsl" beside the program, else the built-in one) into
// "DataDoctortInfo.html" of the private report folder, which the desktop opens after the run.
//
//   auto* integrity = actions.Add<TDataDoctorActionIntegrity>();
//   integrity->Execute();           // false when the user stopped a check
//   integrity->AfterRun();          // opens the report of the last run when it exists

#include "materials/admin/DataDoctor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

namespace materials {

class TCustomProgressIndicator;

// The object identifiers of the gluing and the coating modules' external applications.
inline constexpr const char16_t* kGluingExtAppId = u"V5A96DD455A675B43823237A52DE0EED8";
inline constexpr const char16_t* kCoatingExtAppId = u"V8943CC341FC850DD81E8B47B07BDC637";

// The eleven checks' statements in run order, their names written as the database spells them (what the
// benchmark runs through sqlite3 and psql too).
QStringList IntegrityCheckQueries(const QSqlDatabase& database);
// Runs the eleven checks on the object space, writing their sections under the root; false when one was stopped
// through the indicator (the later ones do not run).
bool RunIntegrityChecks(TObjectSpace& space, pugi::xml_node root, TCustomProgressIndicator* indicator);
// The repairs before the checks: orphan instances, broken assemblies, values of vanished owners. Rows deleted by
// SQL go with their BOLD_OBJECT rows (and a deleted value with its sub-values); objects the object space holds of
// them are deleted in memory first, so nothing stale remains. An object the model refuses to delete keeps its rows;
// the answer has a line for each (the report's section "RepairErrors").
QStringList RunIntegrityRepairs(TObjectSpace& space);

// The report's template (LoadReportXsl): "Utils/DataDoctortInfo.xsl" in the program's folder when it reads as XML,
// else the built-in one.
inline constexpr const char* kDataDoctorXslName = "DataDoctortInfo.xsl";
// The report's file name in the private report folder.
inline constexpr const char* kDataDoctorReportName = "DataDoctortInfo.html";

class TDataDoctorActionIntegrity : public TDataDoctorAction {
public:
    explicit TDataDoctorActionIntegrity(TDataDoctorActions& owner);
    QString GetCaption() const override;
    bool Execute() override;
    // Opens the last report when it still exists.
    void AfterRun() override;

    // The report of the last run (empty when it found nothing), its XML text (the root alone when nothing).
    const QString& ReportPath() const { return reportPath_; }
    const QString& ReportXml() const { return reportXml_; }
    // Where "Utils/DataDoctortInfo.xsl" is looked for; the program's folder by default.
    QString ProgramFolder;

private:
    QString reportPath_;
    QString reportXml_;
};

}  // namespace materials
