#pragma once

// The report variables of a spring, as the report templates name them, and the input data the report
// preview saves for the design form to load again.

#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/ReportTemplate.h"
#include "plugins/spring/SpringCore.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace plugins::spring {

class SpringPlugin;

// `Computed`: the result form's report of a variant, with the stroke and the length the calculation
// gave; `Given`: the check form's own report, with the stroke and the length stored as given.
enum class SpringReportData { Computed, Given };

// The text of report variable `name`; nothing for a name the reports do not know.
std::optional<QString> SpringReportValue(const SpringState& s, const QString& name, SpringReportData data);
// The variables over the state (read when the report is prepared).
ReportValues SpringReportValues(const SpringState& s, SpringReportData data);

// The lines of the kind's input-data file. The 18 lines of a compression spring's "*.ccs" file: material, class,
// category, clearance, D1, n2, n3, F1, F2, H and L2 as given, G, Ro, the other material's stress, ΔN, n, d, L0. The
// 19 lines of an extension spring's "*.ces" file: material, class, category, clearance, D1, the right and the left
// hook, F0, F1, F2, H and L2 (computed for `Computed`, as given for `Given`), G, Ro, the other material's stress, ΔN,
// n, d, L0.
QStringList SavedInputDataLines(SpringKind kind, const SpringState& s, SpringReportData data);

// The file-dialog filter of "*.ccs" files, from the translated "Файлы с расширение *.сcs|*.ccs", or of
// "*.ces" files ("Файлы с расширение *.сes|*.ces").
QString InputDataFilter(SpringKind kind);
QString InputDataSuffix(SpringKind kind);

// The report templates of the plug-in, in its folder.
inline const QString CompressionDesignReportTemplate = QStringLiteral("Forms/Report/Pressel_pr.frf");
inline const QString CompressionCheckReportTemplate = QStringLiteral("Forms/Report/Pressel_ts.frf");
inline const QString ExtensionDesignReportTemplate = QStringLiteral("Forms/Report/Tensel_pr.frf");
inline const QString ExtensionCheckReportTemplate = QStringLiteral("Forms/Report/Tensel_ts.frf");
QString DesignReportTemplateOf(SpringKind kind);
QString CheckReportTemplateOf(SpringKind kind);

// The spring report preview over the template `templateName` of the plug-in's folder, with the state's
// variables, the "*.ccs" save, F1 help by the road and the plug-in's printer layer.
ReportPreviewOptions SpringPreviewOptions(SpringPlugin& plugin, SpringCore& core, const QString& templateName,
                                          SpringReportData data, QWidget* owner);

}  // namespace plugins::spring
