// Grid-cell painters and small interface helpers of the model.

#include "materials/model/CellPainters.h"

#include "materials/foundation/ColorUtils.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>

namespace materials {

namespace {
QColor painterColorOf(TColor color) { return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)); }
}  // namespace

void DrawColorPropValueCell(QPainter& canvas, const QRect& cell, TPropValue* propValue) {
    try {
        canvas.fillRect(cell, canvas.background());
        if (!propValue) return;
        // Cell edges as the grid gives them: right and bottom one past the last pixel.
        const int left = cell.left(), top = cell.top(), bottom = cell.bottom() + 1;
        const QRect swatch(QPoint(left + 2, top + 2), QPoint(left + 41, bottom - 4));
        const int textHeight = QFontMetrics(canvas.font()).height();
        const QRect textRect = cell.translated(44, (cell.height() - textHeight) / 2);
        canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, propValue->format());
        canvas.setBrush(painterColorOf(ColorFromText(propValue->textValue())));
        canvas.drawRect(swatch);
    } catch (...) {
        // A cell that cannot be painted stays as it is.
    }
}

void DrawMarkedCell(QPainter& canvas, const QRect& cell, const QString& text) {
    try {
        canvas.fillRect(cell, canvas.background());
        const int right = cell.right() + 1, top = cell.top();
        const QRect textRect(QPoint(cell.left() + 2, top + 2), QPoint(right - 13, cell.bottom()));
        canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
        DrawCornerMark(canvas, cell);
    } catch (...) {
        // A cell that cannot be painted stays as it is.
    }
}

void DrawCornerMark(QPainter& canvas, const QRect& cell) {
    const int right = cell.right() + 1, top = cell.top();
    const QPolygon mark({QPoint(right - 3, top + 1), QPoint(right - 3, top + 8), QPoint(right - 10, top + 1)});
    canvas.save();
    canvas.setPen(Qt::green);
    canvas.setBrush(Qt::green);
    canvas.drawPolygon(mark);
    canvas.restore();
}

void CopyTextToClipboard(const QString& text) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::clipboard()->setText(text);
}

QString GetDescriptionText(om::Object* object) {
    auto* root = dynamic_cast<TBusinessClassesRoot*>(object);
    return root ? root->descriptionAsString() : QString();
}

}  // namespace materials
