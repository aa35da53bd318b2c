#pragma once
// The HTML object report ("Информация, включаемая в отчет"): the user edits the header and ticks the sections of the
// object's page; the object-information XML goes through the XSL template ("Utils/ObjectInfo.xsl" beside the
// program, else the built-in one) into an HTML file in the user's private report folder, which the desktop opens.
// A sortament instance's designation is drawn into a picture beside it in the template's "Cell" style.
//
//   ShowObjectHtmlReport(material);          // the dialog for objects with a page, else the whole report at once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace om {
class Object;
}

namespace materials {

// ---- the template ----
// A report's built-in template: the resource ":/materials/reports/<fileName>".
QString BuiltInReportXsl(const QString& fileName);
// A report's template of the program: the folder's "Utils/<fileName>" when it parses as XML, else the built-in one.
QString LoadReportXsl(const QString& programFolder, const QString& fileName);
// The object report's templates ("ObjectInfo.xsl").
QString BuiltInObjectInfoXsl();
QString LoadObjectInfoXsl(const QString& programFolder);
// The folder of the program's report templates ("Utils" in the program's folder).
QString ReportTemplateFolder(const QString& programFolder);
// Applies the template to the data with file writes, folder creation and network access forbidden; the result
// text (HTML). The template reads other files (xsl:import, xsl:include, document()) only from inside
// `templateFolder`, relative names starting there; without a folder it reads none. An error raises
// EMaterialsError with libxslt's message.
QString TransformXml(const QString& xml, const QString& xsl, const QString& templateFolder = QString());

// The "Cell" style of the template's style sheet: font size (8 when the declaration is absent, 0 when it does not
// read as a number of points), colour (black), bold or italic, background (white).
struct TCellStyle {
    int FontSize = 8;
    QColor Color = Qt::black;
    bool Bold = false;
    bool Italic = false;
    QColor Background = Qt::white;
};
TCellStyle ReadCellStyle(const QString& xsl);
// A CSS colour: "#RRGGBB" read as red, green, blue; a decimal number as the program's colour value (blue in the high
// byte); anything else gives the fallback.
QColor ParseCssColor(const QString& text, const QColor& fallback);

// ---- the folder ----
// The user's private report folder: "MaterialsReports" in $XDG_RUNTIME_DIR when it is the user's own and closed to
// others, else a folder made once per process with mkdtemp; created 0700, never through a link. Empty when none can
// be had.
QString ObjectReportFolder();
// Removes the report files this process wrote (only those).
void RemoveObjectReportFiles();
// Writes a report of a fixed name into the private folder, replacing an older one (a new file of ours renamed over
// it); answers the path. EMaterialsError when no folder can be had or the file cannot be written.
QString WriteNamedReportFile(const QString& fileName, const QByteArray& data);

// ---- the dialog ----
struct TReportItem {
    QString Caption;
    int Tag = 0;
    int Bit = 0;
    bool Checked = true;
    bool Enabled = true;
};

class TObjectHtmlReportLogic {
public:
    explicit TObjectHtmlReportLogic(om::Object* object);

    om::Object* Object() const { return object_; }
    // The page of the object's class ("Материал", ..., "Простая", "Свойства"); empty: no dialog.
    QString Page() const { return page_; }
    bool HasDialog() const { return !page_.isEmpty(); }
    std::vector<TReportItem>& Items() { return items_; }
    QString Header;
    // The section flags of the ticked, enabled items (all 32 low bits without a dialog).
    quint64 Flags() const;
    // Writes the report (and the designation picture of an instance) and answers the HTML file's path.
    QString Make(const QString& programFolder);

private:
    void Prepare();

    om::Object* object_;
    QString page_;
    std::vector<TReportItem> items_;
};

class TfrmHtmlReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHtmlReport(TObjectHtmlReportLogic& logic, QWidget* parent = nullptr);
    QLineEdit* HeaderEdit() const { return edHeader_; }
    QListWidget* Sections() const { return sections_; }
    void accept() override;

private:
    TObjectHtmlReportLogic& logic_;
    QLineEdit* edHeader_ = nullptr;
    QListWidget* sections_ = nullptr;
};

// How a written report is shown: the desktop's opener by default; tests record the path instead.
void SetReportOpener(std::function<void(const QString& path)> opener);
// Shows a written report through the opener in force.
void OpenReportFile(const QString& path);

void ShowObjectHtmlReport(om::Object* object);

}  // namespace materials
