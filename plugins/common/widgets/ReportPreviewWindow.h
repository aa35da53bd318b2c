#pragma once

// "Результаты расчета": the report preview window of the three plug-ins over `ReportPreviewLogic`. It
// shows a prepared report page by page at the chosen scale, saves it and opens a saved one, and prints
// it (a PDF file is one of the printers). The V-belt window adds the table number; the spring windows
// add the input-data save and F1 help.

#include "plugins/common/ReportPreviewLogic.h"
#include "plugins/common/ReportTemplate.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPrintPreviewWidget;
class QPushButton;
class QToolBar;

namespace plugins {

struct ReportPreviewOptions {
    ReportPreviewKind kind = ReportPreviewKind::Spring;
    // Loads the template and fills its variables; run when the window opens and for each rebuild.
    std::function<ReportDocument()> prepare;
    // Caption of the message boxes.
    QString messageCaption;

    // Drive: the table number the report shows, and where a changed one goes before the rebuild.
    QString tableNum = QStringLiteral("1");
    std::function<void(const QString&)> tableNumChanged;

    // Spring: "Сохранить исходные данные" writes the input data into the chosen file.
    std::function<void(const QString& fileName)> saveInputData;
    QString inputDataFilter;  // "Файлы ... (*.ccs)"
    QString inputDataSuffix;  // "ccs"
    QString startFolder;
    // Spring: F1 shows this topic.
    std::function<int()> helpTopic;
    std::function<void(int topic)> showHelp;
    // Spring: puts the printer's capabilities, as the plug-in's printer layer reads them, on the report's
    // printer when the window opens.
    std::function<void(QPrinter& printer)> preparePrinter;
};

class ReportPreviewWindow : public QDialog {
public:
    explicit ReportPreviewWindow(ReportPreviewOptions options, QWidget* parent = nullptr);
    ~ReportPreviewWindow() override;

    ReportPreviewLogic& Logic() { return logic_; }
    const ReportDocument& Report() const { return report_; }
    QPrintPreviewWidget* Preview() const { return preview_; }
    QPrinter& Printer() { return printer_; }
    QComboBox* ScaleList() const { return scaleList_; }
    QLineEdit* TableNumEdit() const { return tableNumEdit_; }
    QPushButton* CloseButton() const { return close_; }
    QAction* Item(const QString& objectName) const;

    // Prepares the report again (a new table number) and shows it.
    void Rebuild();
    void ShowReport(ReportDocument prepared);
    int PageCount() const;
    int CurrentPage() const;

    // The commands; an empty name asks for one in a file dialog.
    void SaveReport(const QString& fileName = {});
    void OpenReport(const QString& fileName = {});
    void SaveInputData(const QString& fileName = {});
    void Print();
    void PrintToPdf(const QString& fileName);
    void TableNumEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(const char* name, const QString& text, const QKeySequence& key, void (ReportPreviewWindow::*slot)());
    void applyScale();
    void showMessage(const QString& text);

    ReportPreviewOptions options_;
    ReportPreviewLogic logic_;
    ReportDocument report_;
    QPrinter printer_;
    QToolBar* bar_ = nullptr;
    QPrintPreviewWidget* preview_ = nullptr;
    QComboBox* scaleList_ = nullptr;
    QLineEdit* tableNumEdit_ = nullptr;
    QPushButton* close_ = nullptr;
    bool shown_ = false;
};

// The report preview of a spring plug-in, shown modally: `values` fill the template `templatePath`
// (a missing template leaves the report empty; a damaged one is reported and left empty too).
ReportDocument PrepareReportFile(const QString& templatePath, const ReportValues& values, const QString& messageCaption,
                                 QWidget* owner);

// Prints to a PDF file on the printer's page size and margins.
void PrintReportToPdf(const ReportDocument& prepared, QPrinter& printer, const QString& path);

}  // namespace plugins
