/*
 * Paints grid cells from the objects behind the rows instead of the model's text. Both delegates
 * ask their row routine for the object, cast it to the type they can draw, and take the colours
 * from the option's palette. The designation delegate lends the cell's font and background to the
 * object, has its picture made and puts the old values back; the property value delegate sets up
 * the painter and draws directly.
 */
#include "materials/properties/DesignationDelegates.h"

#include "materials/foundation/ColorUtils.h"
#include "materials/model/ModelCast.h"
#include "materials/properties/DesignationDrawing.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace materials {

namespace {

TColor toTColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }

}  // namespace

TDesignationCellDelegate::TDesignationCellDelegate(TRowObject rowObject, QObject* parent)
    : QStyledItemDelegate(parent), rowObject_(std::move(rowObject)) {}

void TDesignationCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // No routine, no object or an object of another type ends in the standard painting of the
    // cell.
    auto* object = ModelCast<TPropHavingObject>(rowObject_ ? rowObject_(index) : nullptr);
    if (!object) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor background = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected) {
        // The object's own colour: the delegate's routine, else the one the model gives the cell.
        const QColor own = TextColor ? TextColor(object) : index.data(Qt::ForegroundRole).value<QColor>();
        if (own.isValid()) text = own;
    }
    painter->fillRect(option.rect, background);
    // The object draws itself in the grid's font and colours; a picture that fails leaves the cell filled.
    const QString savedFont = object->Font;
    // GetDesignationBitmap reads font and background from the object itself, so both are swapped
    // for the call and put back right after it; otherwise the grid's look would stay in the
    // object.
    const TColor savedBackground = object->BackGround;
    SetDesignationFont(object, option.font, text);
    object->BackGround = toTColor(background);
    const QImage picture = GetDesignationBitmap(object);
    object->Font = savedFont;
    object->BackGround = savedBackground;
    painter->save();
    painter->setClipRect(option.rect);
    // The picture is centred vertically: 24 pixels high in a row of 40, it starts 8 below the top.
    // A taller one gets a negative offset, and the clip keeps it out of the neighbouring rows.
    painter->drawImage(option.rect.left() + 4, option.rect.top() + (option.rect.height() - picture.height()) / 2, picture);
    painter->restore();
}

QSize TDesignationCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    auto* object = ModelCast<TPropHavingObject>(rowObject_ ? rowObject_(index) : nullptr);
    if (!object) return size;
    const QString savedFont = object->Font;
    // Only the font affects the size, so the background is left alone and the colour passed here
    // does not matter. The 8 pixels added below are the 4 that paint leaves at the left and as
    // many at the right.
    SetDesignationFont(object, option.font, Qt::black);
    const QSize picture = GetDesignationBitmapSize(object);
    object->Font = savedFont;
    // The cell shows the picture, never the text in one line: the picture's width is what it needs.
    return QSize(picture.width() + 8, std::max(size.height(), picture.height()));
}

int DesignationRowHeight(const QFontMetrics& metrics, bool singleLine, int pictureHeight) {
    // With a font height of 16, h is 8: one line gives 8 + 22 = 30, a fraction 8 + 43 = 51. A
    // picture 32 high in a one-line row exceeds 30 and makes it 40.
    const int h = metrics.height() / 2;
    const int height = h + int(std::nearbyint(h * (singleLine ? 2.7 : 5.4)));
    return height < pictureHeight ? pictureHeight + h : height;
}

TPropValueCellDelegate::TPropValueCellDelegate(TRowObject rowObject, QObject* parent)
    : QStyledItemDelegate(parent), rowObject_(std::move(rowObject)) {}

void TPropValueCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* value = ModelCast<TPropValue>(rowObject_ ? rowObject_(index) : nullptr);
    if (!value) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    // DrawPropValue fills the cell with the painter's brush and writes with its pen, so both must
    // be set before the call.
    painter->setBrush(option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // An exception must not skip the restore below, which also undoes the smaller font
    // DrawPropValue may leave set.
    try {
        DrawPropValue(*painter, option.rect, value);
    } catch (const std::exception&) {
        // The cell stays as far as it was drawn.
    }
    painter->restore();
}

}  // namespace materials
