/*
 * Keeps the state of the report preview without touching a window: the zoom, the three check
 * marks, the list index and the table number. Clicks and list choices both end in the same fields,
 * so each handler has to update the zoom, the index and the marks together. At most one mark is
 * set at a time.
 */
#include "plugins/common/ReportPreviewLogic.h"

#include "plugins/common/Translator.h"

namespace plugins {

const QStringList& ReportPreviewLogic::ScaleItems() {
    // The order is tied to the index constants in the header and to the factors in ScaleChanged; a
    // new item means changing all three.
    static const QStringList items = {
        QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
        QStringLiteral("50%"),  QStringLiteral("25%"),  QStringLiteral("10%"),  QStringLiteral("Страница целиком"),
        QStringLiteral("По ширине страницы"), QStringLiteral("Две страницы")};
    return items;
}

void ReportPreviewLogic::setChecks(bool wholePage, bool pageWidth, bool zoom100) {
    wholePage_ = wholePage;
    pageWidth_ = pageWidth;
    zoom100_ = zoom100;
}

void ReportPreviewLogic::Scale100Click() {
    // Despite its name this handler selects the whole page; the 100% scale belongs to
    // ScaleAllPageClick.
    zoom_ = PreviewZoom::WholePage;
    scaleIndex_ = WholePageIndex;
    setChecks(true, false, false);
}

void ReportPreviewLogic::ScaleWidthPageClick() {
    zoom_ = PreviewZoom::PageWidth;
    scaleIndex_ = PageWidthIndex;
    setChecks(false, true, false);
}

void ReportPreviewLogic::ScaleAllPageClick() {
    zoom_ = PreviewZoom::Factor;
    factor_ = 1;
    scaleIndex_ = Zoom100Index;
    setChecks(false, false, true);
}

void ReportPreviewLogic::ScaleChanged(int index) {
    static constexpr double factors[] = {2.0, 1.5, 1.0, 0.75, 0.5, 0.25, 0.1};
    // An index outside the list, such as -1 for no selection, leaves the state untouched.
    if (index < 0 || index >= ScaleItems().size()) {
        return;
    }
    setChecks(false, false, false);
    scaleIndex_ = index;
    if (index < WholePageIndex) {
        zoom_ = PreviewZoom::Factor;
        factor_ = factors[index];
        // Of the factors only 100% has a mark: index 3 sets 0.75 and leaves all three clear.
        zoom100_ = index == Zoom100Index;
    } else if (index == WholePageIndex) {
        zoom_ = PreviewZoom::WholePage;
        wholePage_ = true;
    } else if (index == PageWidthIndex) {
        zoom_ = PreviewZoom::PageWidth;
        pageWidth_ = true;
    } else {
        zoom_ = PreviewZoom::TwoPages;
    }
}

void ReportPreviewLogic::Activated() {
    // Only the first activation: a return from a print dialog keeps the scale the user chose, and the
    // list keeps naming the scale the preview shows.
    if (!activated_) {
        activated_ = true;
        scaleIndex_ = PageWidthIndex;
    }
}

bool ReportPreviewLogic::TableNumKeyPasses(QChar key) {
    return (key >= u'0' && key <= u'9') || key == u'\b' || key == u'\r' || key == u'\n';
}

QString ReportPreviewLogic::TableNumRangeText() {
    return TranslateText(QStringLiteral("Значение выходит за границы диапазона [1..100000]"));
}

ReportPreviewLogic::TableNumEntry ReportPreviewLogic::TableNumEntered(const QString& typed) {
    QString text = typed;
    if (text.isEmpty()) {
        text = QStringLiteral("1");
    }
    // More than six characters become the limit before parsing, so "1234567" is accepted as 100000
    // without a warning.
    if (text.size() > 6) {
        text = QString::number(TableNumLimit);
    }
    tableNum_ = text;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > TableNumLimit) {
        // "250000" falls back to 100000, while "0" and "abc" fall back to 1; each warns and asks
        // for no rebuild.
        tableNum_ = ok && value > TableNumLimit ? QString::number(TableNumLimit) : QStringLiteral("1");
        return {tableNum_, true, false};
    }
    return {tableNum_, false, true};
}

int ReportPreviewLogic::HelpTopic(const QString& modeText, bool calculationRun) {
    // Any mode text other than this one gets the second topic of each pair.
    const bool check = modeText == QStringLiteral("prov");
    if (calculationRun) {
        return check ? 43 : 29;
    }
    return check ? 89 : 83;
}

}  // namespace plugins
