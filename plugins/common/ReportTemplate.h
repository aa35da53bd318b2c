#pragma once

// The plug-ins' report templates and prepared reports: one small text format (plugins/README.md) for
// both. A template names report variables as "[Name]"; preparing it puts each variable's value in its
// place. A prepared report saved to a file is such a file without variables, so it opens again as is.

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;

namespace plugins {

enum class ReportItemKind {
    Title,    // centred, bold, large
    Heading,  // bold, with space above
    Text,     // a wrapped paragraph
    Field,    // label | value | unit
    Rule,     // a horizontal line
    Space,    // vertical gap of `millimetres`
    Page,     // page break
};

struct ReportItem {
    ReportItemKind kind = ReportItemKind::Text;
    QStringList texts;  // one text; three for a field
    double millimetres = 0;
    bool operator==(const ReportItem&) const = default;
};

struct ReportDocument {
    QMarginsF margins{20, 15, 15, 15};  // millimetres: left, top, right, bottom
    QList<ReportItem> items;
    bool operator==(const ReportDocument&) const = default;
};

// Largest template or saved report the plug-ins read.
constexpr qsizetype ReportFileLimit = 1 << 20;

// Parses a template or a saved report (UTF-8). PluginError naming the line when the text is not one.
ReportDocument ParseReport(const QByteArray& bytes);
// Reads a file. A missing file is an empty report (the report is then prepared from nothing); a file
// that cannot be read or parsed raises PluginError naming it.
ReportDocument ReadReportFile(const QString& path);

// The value of a report variable; nothing for a name the report does not know (shown empty).
using ReportValues = std::function<std::optional<QString>(const QString& name)>;
// Puts the variables' values into the texts; "[[" stands for "[".
ReportDocument PrepareReport(const ReportDocument& report, const ReportValues& values);
// The text of a prepared report, which `ParseReport` reads back as the same report.
QByteArray SerializePreparedReport(const ReportDocument& prepared);
// Writes a prepared report through a temporary file renamed into place. PluginError on failure.
void SavePreparedReport(const ReportDocument& prepared, const QString& path);

// Number of pages the prepared report takes on the device.
int ReportPageCount(const ReportDocument& prepared, QPagedPaintDevice& device);
// Paints the prepared report on a printer (or the preview's printer, or a PDF writer), page after page.
void PaintReport(const ReportDocument& prepared, QPagedPaintDevice& device);

}  // namespace plugins
