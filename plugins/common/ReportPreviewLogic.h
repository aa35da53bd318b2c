#pragma once

// The behaviour of the report preview window of the three plug-ins: the scale items and the scale
// list, the table number of the drive report and the help topic of the spring reports.

#include <QChar>
#include <QString>
#include <QStringList>

namespace plugins {

// `Drive`: the V-belt report window with its table number; `Spring`: the spring report window with the
// input-data save and F1 help.
enum class ReportPreviewKind { Drive, Spring };

enum class PreviewZoom { Factor, WholePage, PageWidth, TwoPages };

class ReportPreviewLogic {
public:
    static constexpr int Zoom100Index = 2;
    static constexpr int WholePageIndex = 7;
    static constexpr int PageWidthIndex = 8;
    static constexpr int TwoPagesIndex = 9;
    static constexpr int TableNumLimit = 100000;

    // "200%" .. "10%", "Страница целиком", "По ширине страницы", "Две страницы".
    static const QStringList& ScaleItems();

    int ScaleIndex() const { return scaleIndex_; }
    bool Scale100Checked() const { return wholePage_; }       // "Страница целиком"
    bool ScaleWidthPageChecked() const { return pageWidth_; }  // "По ширине страницы"
    bool ScaleAllPageChecked() const { return zoom100_; }      // "100%"
    PreviewZoom Zoom() const { return zoom_; }
    double ZoomFactor() const { return factor_; }

    void Scale100Click();
    void ScaleWidthPageClick();
    void ScaleAllPageClick();
    // A choice in the scale list: the three items are unchecked first, then the choice may check one.
    void ScaleChanged(int index);
    // The window shown: the list shows the page width, which the preview shows from the start.
    void Activated();

    // Drive report: the table number typed below the preview.
    QString TableNum() const { return tableNum_; }
    void SetTableNum(const QString& text) { tableNum_ = text; }
    // Digits, backspace and Enter pass; a point, a comma and every other character are swallowed.
    static bool TableNumKeyPasses(QChar key);
    struct TableNumEntry {
        QString text;     // what the edit and the table number hold afterwards
        bool warning;     // "Значение выходит за границы диапазона [1..100000]"
        bool rebuild;     // the report is prepared again with the new number
    };
    // Enter in the table-number edit.
    TableNumEntry TableNumEntered(const QString& text);
    static QString TableNumRangeText();

    // Spring reports: F1's help topic by the road ("proj", "prov") and whether a calculation has run.
    static int HelpTopic(const QString& modeText, bool calculationRun);

private:
    void setChecks(bool wholePage, bool pageWidth, bool zoom100);

    int scaleIndex_ = PageWidthIndex;
    bool wholePage_ = false;
    bool pageWidth_ = true;
    bool zoom100_ = false;
    PreviewZoom zoom_ = PreviewZoom::PageWidth;
    double factor_ = 1;
    bool activated_ = false;
    QString tableNum_ = QStringLiteral("1");
};

}  // namespace plugins
