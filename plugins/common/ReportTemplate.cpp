/*
 * Reads, fills in, saves and paints reports. ParseReport turns the bytes into a ReportDocument
 * whose texts still hold markup, and PrepareReport replaces that markup with plain text. The
 * prepared document then goes either to SerializePreparedReport, which escapes the texts again, or
 * to layoutReport and paintItem. Measuring and painting are separate passes over the same items,
 * so fonts, column widths and spacing must agree in both. Errors leave as PluginError, with a line
 * number where one line is to blame.
 */
#include "plugins/common/ReportTemplate.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "platform/files/ReplacingFile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPagedPaintDevice>

#include <cmath>

namespace plugins {

namespace {

const QByteArray reportMagic = "#report 1";
constexpr int reportItemLimit = 10000;
constexpr double reportMaxSpace = 300;

struct ReportKeyword {
    const char* word;
    ReportItemKind kind;
};
// Serves both directions: ParseReport searches it by word, SerializePreparedReport by kind. The
// latter uses the result without checking for the end, so every ReportItemKind needs a row here.
constexpr ReportKeyword reportKeywords[] = {
    {"title", ReportItemKind::Title}, {"heading", ReportItemKind::Heading}, {"text", ReportItemKind::Text},
    {"field", ReportItemKind::Field}, {"rule", ReportItemKind::Rule},       {"space", ReportItemKind::Space},
    {"page", ReportItemKind::Page},
};

QString reportLineError(int line, const QString& what) {
    return QStringLiteral("строка %1: %2").arg(line).arg(what);
}

// Splits a field line at the "|" that are not inside a "[...]" group.
QStringList splitFieldMarkup(const QString& markup) {
    // Starts with one empty part, so an empty line still yields a part and last() is valid.
    // "a[|]b|[L]|mm" splits into "a[|]b", "[L]" and "mm".
    QStringList parts{QString()};
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == u'[') {
            const qsizetype close = markup.indexOf(u']', i + 1);
            if (i + 1 < markup.size() && markup[i + 1] == u'[') {
                // Both brackets are kept because prepareMarkup resolves the escape later. The pair
                // opens no group, so a "|" after it still splits.
                parts.last() += QStringLiteral("[[");
                ++i;
                continue;
            }
            // A bracket that is never closed drops through and is copied like any other character.
            if (close > i) {
                parts.last() += markup.mid(i, close - i + 1);
                i = close;
                continue;
            }
        }
        if (c == u'|') {
            parts.push_back(QString());
            continue;
        }
        parts.last() += c;
    }
    return parts;
}

bool reportNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Turns markup into the text shown: "[[" is "[", "[|]" is "|", "[Name]" the variable's value.
QString prepareMarkup(const QString& markup, const ReportValues& values) {
    // One pass from left to right: with L equal to 5, "[[mm] [L]" becomes "[mm] 5". The escapes
    // have to be tried before the variable name, as they begin with the same bracket.
    QString out;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c != u'[') {
            out += c;
            continue;
        }
        if (i + 1 < markup.size() && markup[i + 1] == u'[') {
            out += u'[';
            ++i;
            continue;
        }
        if (markup.mid(i, 3) == QStringLiteral("[|]")) {
            out += u'|';
            i += 2;
            continue;
        }
        const qsizetype close = markup.indexOf(u']', i + 1);
        const QString name = close > i ? markup.mid(i + 1, close - i - 1) : QString();
        // Letters of any alphabet, digits and "_" make a name, so "[a b]" and "[]" are shown as
        // written.
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), reportNameChar)) {
            out += c;  // no variable: the bracket stands for itself
            continue;
        }
        if (values) {
            // The value is not scanned again, so brackets inside it are shown as they are. An
            // unknown name, or no lookup function at all, leaves nothing in its place.
            out += values(name).value_or(QString());
        }
        i = close;
    }
    return out;
}

QString escapePrepared(QString text) {
    // An item takes exactly one line of the file, so a line break inside a text would start a
    // bogus command on reading.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    // Brackets must be doubled before "|" is wrapped, or the wrapper's own bracket would be
    // doubled too. "a|b[c" becomes "a[|]b[[c".
    text.replace(QStringLiteral("["), QStringLiteral("[["));
    text.replace(QStringLiteral("|"), QStringLiteral("[|]"));
    return text;
}

QString formatMillimetres(double mm) {
    return QString::number(mm, 'g', 10);
}

double parseMillimetres(const QString& text, int line) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > reportMaxSpace) {
        throw PluginError(reportLineError(line, QStringLiteral("размер «%1» не число от 0 до %2 мм").arg(text).arg(reportMaxSpace)));
    }
    return value;
}

// Page geometry of the device in its own pixels: the paint rectangle (margins taken off) from (0, 0).
struct ReportPage {
    double width = 0;
    double height = 0;
    double pixelsPerMm = 1;
};

ReportPage reportPage(QPagedPaintDevice& device) {
    // One resolution serves both directions, so a single pixels-per-millimetre factor fits widths
    // and heights. At 254 dpi it is 10; a device that reports no resolution counts as 72 dpi.
    const int dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 72;
    const QRect paint = device.pageLayout().paintRectPixels(dpi);
    return {double(paint.width()), double(paint.height()), dpi / 25.4};
}

QFont reportFont(ReportItemKind kind, QPaintDevice* device) {
    QFont font(QStringLiteral("DejaVu Sans"));
    switch (kind) {
    case ReportItemKind::Title:
        font.setPointSizeF(14);
        font.setBold(true);
        break;
    case ReportItemKind::Heading:
        font.setPointSizeF(11);
        font.setBold(true);
        break;
    default:
        font.setPointSizeF(10);
        break;
    }
    // Binding the font to the device makes its point size follow that device's resolution, so the
    // heights measured in itemHeight hold when paintItem draws.
    return QFont(font, device);
}

QFont footerFont(QPaintDevice* device) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    return QFont(font, device);
}

// The place of one item on its page: `item` indexes the document's list, and `top` and `height`
// are device pixels. It stays valid only while that list is unchanged.
struct PlacedItem {
    int item = 0;
    double top = 0;
    double height = 0;
};

// Field rows: label, value right-aligned, unit; parts of the width.
struct FieldColumns {
    double label, value, unit, gap;
};

FieldColumns fieldColumns(double width, double mm) {
    const double gap = 3 * mm;
    // The three columns and two gaps add up to the full width: 200 mm gives 124 + 41 + 29 + 2 · 3.
    // paintItem puts one gap between value and unit, and the other stays free at the right edge.
    return {width * 0.62, width * 0.22 - gap, width * 0.16 - gap, gap};
}

// Returns the height including the blank space around the text. The millimetres added here are the
// same ones paintItem skips, so a change to one needs the same change in the other.
double itemHeight(const ReportItem& item, QPaintDevice* device, const ReportPage& page) {
    const double mm = page.pixelsPerMm;
    const QFontMetricsF metrics(reportFont(item.kind, device), device);
    const auto wrapped = [&](const QString& text, double width) {
        // The huge rectangle height lets the text wrap to as many lines as it needs. An empty text
        // is measured as a blank, so it still takes up a line.
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text).height();
    };
    switch (item.kind) {
    case ReportItemKind::Title: return wrapped(item.texts.value(0), page.width) + 4 * mm;
    case ReportItemKind::Heading: return 3 * mm + wrapped(item.texts.value(0), page.width) + 1.5 * mm;
    case ReportItemKind::Text: return wrapped(item.texts.value(0), page.width) + 1 * mm;
    case ReportItemKind::Field: {
        const FieldColumns c = fieldColumns(page.width, mm);
        // The cells wrap separately, and the tallest sets the height of the row.
        return std::max({wrapped(item.texts.value(0), c.label), wrapped(item.texts.value(1), c.value),
                         wrapped(item.texts.value(2), c.unit)})
               + 1 * mm;
    }
    case ReportItemKind::Rule: return 3 * mm;
    case ReportItemKind::Space: return item.millimetres * mm;
    case ReportItemKind::Page: return 0;
    }
    return 0;
}

double footerHeight(QPaintDevice* device, const ReportPage& page) {
    return QFontMetricsF(footerFont(device), device).height() + 3 * page.pixelsPerMm;
}

QList<QList<PlacedItem>> layoutReport(const ReportDocument& report, QPaintDevice* device, const ReportPage& page) {
    // Begins with one empty page, which last() below relies on; a report without items therefore
    // counts as one page.
    QList<QList<PlacedItem>> pages{{}};
    // The footer strip is taken off every page beforehand. The lower bound keeps the limit
    // positive on a page smaller than its footer.
    const double bottom = std::max(page.height - footerHeight(device, page), 1.0);
    double y = 0;
    for (int i = 0; i < report.items.size(); ++i) {
        const ReportItem& item = report.items[i];
        if (item.kind == ReportItemKind::Page) {
            // A break on a page that is still empty does nothing, so a leading break or two in a
            // row add no blank page.
            if (!pages.last().isEmpty()) {
                pages.push_back({});
                y = 0;
            }
            continue;
        }
        const double h = itemHeight(item, device, page);
        // An item that does not fit goes to the next page; one taller than a page stands alone.
        if (y + h > bottom && !pages.last().isEmpty()) {
            pages.push_back({});
            y = 0;
        }
        // With a bottom of 100, an item 15 high at y = 90 would end at 105, so it is placed at 0
        // on the next page instead.
        pages.last().push_back({i, y, h});
        y += h;
    }
    return pages;
}

void paintItem(QPainter& p, const ReportItem& item, const PlacedItem& at, const ReportPage& page) {
    const double mm = page.pixelsPerMm;
    p.setFont(reportFont(item.kind, p.device()));
    switch (item.kind) {
    case ReportItemKind::Title:
        p.drawText(QRectF(0, at.top, page.width, at.height - 4 * mm), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   item.texts.value(0));
        break;
    case ReportItemKind::Heading:
        // The offset is the space above the heading that itemHeight counted first.
        p.drawText(QRectF(0, at.top + 3 * mm, page.width, at.height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   item.texts.value(0));
        break;
    case ReportItemKind::Text:
        p.drawText(QRectF(0, at.top, page.width, at.height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   item.texts.value(0));
        break;
    case ReportItemKind::Field: {
        // The widths must be those used for measuring, or the text would wrap differently and run
        // into the next item.
        const FieldColumns c = fieldColumns(page.width, mm);
        const double x1 = c.label;
        const double x2 = x1 + c.value + c.gap;
        p.drawText(QRectF(0, at.top, c.label, at.height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.texts.value(0));
        p.drawText(QRectF(x1, at.top, c.value, at.height), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, item.texts.value(1));
        p.drawText(QRectF(x2, at.top, c.unit, at.height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.texts.value(2));
        break;
    }
    case ReportItemKind::Rule: {
        const double y = at.top + at.height / 2;
        // At 72 dpi 0.3 mm is about 0.85 pixels, so the line is held to at least one.
        p.setPen(QPen(Qt::black, std::max(1.0, 0.3 * mm)));
        p.drawLine(QPointF(0, y), QPointF(page.width, y));
        // Later texts are drawn with the current pen, so the rule's pen must not stay set.
        p.setPen(Qt::black);
        break;
    }
    case ReportItemKind::Space:
    case ReportItemKind::Page: break;
    }
}

void paintPages(const ReportDocument& prepared, QPagedPaintDevice& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw PluginError(QStringLiteral("Печать невозможна: принтер не готов"));
    }
    const ReportPage page = reportPage(printer);
    // The whole layout is finished before anything is drawn, because each footer names the total
    // number of pages.
    const QList<QList<PlacedItem>> pages = layoutReport(prepared, &printer, page);
    for (int n = 0; n < pages.size(); ++n) {
        // begin() has already opened the first page, so a new one is asked for only between pages.
        if (n > 0) {
            printer.newPage();
        }
        painter.setPen(Qt::black);
        for (const PlacedItem& at : pages[n]) {
            paintItem(painter, prepared.items[at.item], at, page);
        }
        painter.setFont(footerFont(&printer));
        // Aligned to the bottom of the full page, the footer falls into the strip that
        // layoutReport left free.
        painter.drawText(QRectF(0, 0, page.width, page.height), Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Страница %1 из %2").arg(n + 1).arg(pages.size()));
    }
    painter.end();
}

}  // namespace

ReportDocument ParseReport(const QByteArray& bytes) {
    if (bytes.size() > ReportFileLimit) {
        throw PluginError(QStringLiteral("файл больше %1 байт").arg(ReportFileLimit));
    }
    QByteArray text = bytes;
    // Some editors put a UTF-8 byte order mark first; left in place, it would make the signature
    // comparison fail.
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    }
    const QList<QByteArray> lines = text.split('\n');
    // Trimming also drops the carriage return of a file with Windows line ends.
    if (lines.isEmpty() || lines.first().trimmed() != reportMagic) {
        throw PluginError(QStringLiteral("это не шаблон отчета (нет строки «%1»)").arg(QString::fromLatin1(reportMagic)));
    }
    ReportDocument report;
    for (int n = 1; n < lines.size(); ++n) {
        QByteArray raw = lines[n];
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // The command must start in the first column: a leading blank gives an empty word, which
        // is refused as unknown. Only one blank is taken off, so further ones belong to the text.
        const qsizetype blank = line.indexOf(u' ');
        const QString word = blank < 0 ? line : line.left(blank);
        const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
        if (word == QStringLiteral("margins")) {
            const QStringList parts = argument.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() != 4) {
                throw PluginError(reportLineError(n + 1, QStringLiteral("поля страницы — четыре числа")));
            }
            // Order: left, top, right, bottom. A later margins line replaces an earlier one, and
            // without any the defaults of ReportDocument stay.
            report.margins = QMarginsF(parseMillimetres(parts[0], n + 1), parseMillimetres(parts[1], n + 1),
                                       parseMillimetres(parts[2], n + 1), parseMillimetres(parts[3], n + 1));
            continue;
        }
        const auto keyword = std::find_if(std::begin(reportKeywords), std::end(reportKeywords),
                                          [&word](const ReportKeyword& k) { return word == QLatin1String(k.word); });
        if (keyword == std::end(reportKeywords)) {
            throw PluginError(reportLineError(n + 1, QStringLiteral("неизвестная команда «%1»").arg(word.left(40))));
        }
        if (report.items.size() >= reportItemLimit) {
            throw PluginError(reportLineError(n + 1, QStringLiteral("больше %1 строк отчета").arg(reportItemLimit)));
        }
        ReportItem item;
        item.kind = keyword->kind;
        switch (item.kind) {
        case ReportItemKind::Field: {
            QStringList parts = splitFieldMarkup(argument);
            if (parts.size() > 3) {
                throw PluginError(reportLineError(n + 1, QStringLiteral("у поля больше трех частей")));
            }
            // A field always leaves here with three texts: "field Load" gives "Load" and two empty
            // ones.
            while (parts.size() < 3) {
                parts.push_back(QString());
            }
            item.texts = parts;
            break;
        }
        case ReportItemKind::Space: item.millimetres = parseMillimetres(argument, n + 1); break;
        case ReportItemKind::Rule:
        case ReportItemKind::Page: break;
        default: item.texts = QStringList{argument}; break;
        }
        report.items.push_back(item);
    }
    return report;
}

ReportDocument ReadReportFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        // The result has no items and the default margins.
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PluginError(FileNotOpenedText(path, file.errorString()));
    }
    if (file.size() > ReportFileLimit) {
        throw PluginError(QStringLiteral("%1: файл больше %2 байт").arg(path).arg(ReportFileLimit));
    }
    try {
        // Asking for one byte over the limit lets ParseReport notice a file that has grown since
        // its size was checked.
        return ParseReport(file.read(ReportFileLimit + 1));
    } catch (const PluginError& e) {
        // ParseReport knows no path, so the file's name is put before its message here.
        throw PluginError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
}

ReportDocument PrepareReport(const ReportDocument& report, const ReportValues& values) {
    // Works on a copy, so the same template can be filled again with other values. A filled report
    // should not go through again while in memory: brackets that came from a value would then be
    // read as markup.
    ReportDocument prepared = report;
    for (ReportItem& item : prepared.items) {
        for (QString& text : item.texts) {
            text = prepareMarkup(text, values);
        }
    }
    return prepared;
}

// Writes the signature, the margins, then a line for each item. ParseReport keeps the escapes
// written here; PrepareReport turns them back into plain text.
QByteArray SerializePreparedReport(const ReportDocument& prepared) {
    QStringList lines{QString::fromLatin1(reportMagic)};
    const QMarginsF& m = prepared.margins;
    lines << QStringLiteral("margins %1 %2 %3 %4")
                 .arg(formatMillimetres(m.left()), formatMillimetres(m.top()), formatMillimetres(m.right()),
                      formatMillimetres(m.bottom()));
    for (const ReportItem& item : prepared.items) {
        const auto word = std::find_if(std::begin(reportKeywords), std::end(reportKeywords),
                                       [&item](const ReportKeyword& k) { return k.kind == item.kind; });
        QString line = QString::fromLatin1(word->word);
        switch (item.kind) {
        case ReportItemKind::Field: {
            QStringList parts;
            for (int k = 0; k < 3; ++k) {
                // value(k) gives an empty text for a missing part, so a field is always written
                // with its two separators.
                parts << escapePrepared(item.texts.value(k));
            }
            line += u' ' + parts.join(u'|');
            break;
        }
        case ReportItemKind::Space: line += u' ' + formatMillimetres(item.millimetres); break;
        case ReportItemKind::Rule:
        case ReportItemKind::Page: break;
        default: line += u' ' + escapePrepared(item.texts.value(0)); break;
        }
        lines << line;
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

void SavePreparedReport(const ReportDocument& prepared, const QString& path) {
    // The bytes are complete before the file is touched.
    const QByteArray bytes = SerializePreparedReport(prepared);
    QString error;
    if (!suite::files::WriteFileWhole(path, bytes, &error)) {
        throw PluginError(FileNotWrittenText(path, error));
    }
}

int ReportPageCount(const ReportDocument& prepared, QPagedPaintDevice& device) {
    // Uses the margins the device has now, not those of the report. The count matches PaintReport
    // only if the caller has already set the report's margins on the device.
    return int(layoutReport(prepared, &device, reportPage(device)).size());
}

void PaintReport(const ReportDocument& prepared, QPagedPaintDevice& printer) {
    // Must come before painting starts, since reportPage derives the printable area, and with it
    // the page breaks, from these margins.
    printer.setPageMargins(prepared.margins, QPageLayout::Millimeter);
    paintPages(prepared, printer);
}

}  // namespace plugins
