#pragma once
// A grid's rows as a Qt item model: the list is a model expression on a root object (with its variables), kept
// by an expression handle and read again only when what it read changes; each column is an expression on the
// row's object or a routine of the owner.

#include "materials/catalog/core/CatalogSpace.h"

#include "platform/objectmodel/ocl/ExpressionHandle.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

struct TListColumnDef {
    QString Caption;
    QString Expression;                            // on the row's object
    std::function<QString(om::Object*)> Text{};    // used instead of the expression when set
    std::function<QImage(om::Object*)> Image{};    // a picture in the cell (none when it answers a null image)
    std::function<QColor(om::Object*)> Color{};    // the text colour (the view's own when it answers an invalid one)
};

// The columns of a grid of property values: the property's name under the caption given, the value as it is
// formatted, and the user's unit of the property's measurement entity, in which the value is shown.
std::vector<TListColumnDef> PropertyValueColumns(const QString& nameCaption);

class TExpressionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TExpressionListModel(TCatalogSpace& space, const QString& expression, QObject* parent = nullptr);
    ~TExpressionListModel() override;

    void SetColumns(std::vector<TListColumnDef> columns);
    void SetExpression(const QString& expression);
    QString Expression() const { return handle_.expression(); }
    // The root object of the list; none empties it.
    void SetRoot(om::Object* root);
    om::Object* Root() const { return root_; }
    void SetVariable(const QString& name, om::Object* value);
    void SetVariable(const QString& name, const om::ocl::Value& value);
    // Reads the list again now (after a change the model does not report).
    void Refresh();

    int Count() const { return int(rows_.size()); }
    om::Object* ObjectAt(int row) const;
    int IndexOf(const om::Object* object) const;
    const std::vector<om::Object*>& Objects() const { return rows_; }
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a column's header (a view with sorting on): the rows in the order of that column's text, numbers
    // by their value; the order holds through later re-reads. Column -1 gives back the expression's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The rows changed (after a re-read that found another list).
    void ListChanged();

private:
    void Reread();
    QString ColumnText(om::Object* object, int column) const;
    // The rows in the chosen column's order (nothing without one).
    void SortRows(std::vector<om::Object*>& rows) const;
    // A deleted object leaves the list at once (and a deleted root empties it), before it may be freed.
    void Forget(om::Object* object);
    // The system goes: the list holds nothing of it (root, variables, rows).
    void ForgetAll();

    TCatalogSpace& space_;
    om::ocl::ExpressionHandle handle_;
    om::Object* root_ = nullptr;
    std::vector<om::Object*> rows_;
    std::vector<TListColumnDef> columns_;
    bool queued_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int deletionListener_ = 0;
    int detachListener_ = 0;
};

}  // namespace materials
