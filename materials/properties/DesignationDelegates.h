#pragma once
// Grid cells drawn by the designation engine: a column of sortament instances (or other property-having objects)
// showing each one's designation picture, and a column of property values showing numbers with their tolerance
// deviations. The grid's model stays as it is; the delegate asks a routine for the row's object.
//
//   grid->setItemDelegateForColumn(0, new TDesignationCellDelegate([&](const QModelIndex& i) { return list.ObjectAt(i.row()); }, grid));

#include "platform/objectmodel/Object.h"

#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <functional>

namespace materials {

using TRowObject = std::function<om::Object*(const QModelIndex&)>;

class TDesignationCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TDesignationCellDelegate(TRowObject rowObject, QObject* parent = nullptr);
    // The text colour of an object (an instance's status colour); unset: the colour the model gives the cell;
    // invalid: the grid's text colour.
    std::function<QColor(om::Object*)> TextColor;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TRowObject rowObject_;
};

// The height of a grid row that shows designations: h = half the height of "Wg"; one line h + 2.7·h, a fraction
// h + 5.4·h (products rounded to the nearest, halves to even); at least a status picture's height + h.
int DesignationRowHeight(const QFontMetrics& metrics, bool singleLine, int pictureHeight = 0);

class TPropValueCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPropValueCellDelegate(TRowObject rowObject, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TRowObject rowObject_;
};

}  // namespace materials
