#pragma once
// The item models of the browser's views: the folder content and search result list, the parameter tree and
// the other lists its pages show.

#include "quillon/component/AttributeSequence.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

namespace quillon {

class AbstractNode;
class ParamTable;

// --- The list of a folder's content (the list page) and of search results ------------------------------------

struct ListItem {
    AbstractNode* Node = nullptr;
    QString Caption;
    QString Description;
    int BigImage = 0;
    int SmallImage = 0;
    bool Cut = false;
};

// Two columns (name, description); in the icon view the items show their big pictures, in the report view
// their small ones and the description column.
class ContentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ViewStyle { vsIcon = 0, vsReport = 3 };

    explicit ContentListModel(QObject* parent = nullptr);
    void SetItems(std::vector<ListItem> items);
    void Clear() { SetItems({}); }
    int Count() const { return int(items_.size()); }
    const ListItem& Item(int row) const { return items_[std::size_t(row)]; }
    ListItem& EditItem(int row) { return items_[std::size_t(row)]; }
    void ItemChanged(int row);
    // Items sorted by caption (case ignored) when set.
    void SetSorted(bool sorted) { sorted_ = sorted; }
    ViewStyle Style() const { return style_; }
    void SetStyle(ViewStyle style);
    // The first row whose node has the OID (case-sensitive); -1 when none.
    int FindByOID(const QString& oid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ListItem> items_;
    ViewStyle style_ = vsIcon;
    bool sorted_ = true;
};

// --- The parameter tree of the instantiated class -------------------------------------------------------------

// A row of the parameter tree: a table row (name twice, the table as data) or a column row under it (column
// name, the untranslated value, the shown value, the table as data). It is the node the column-order manager
// reorders.
class ParamRow : public ParamsTreeNode {
public:
    QString Texts[3];
    ParamTable* Table = nullptr;

    ParamRow* Parent() const { return parent_; }
    ParamRow* ChildRow(int index) const { return children_[std::size_t(index)].get(); }
    int Row() const;
    ParamRow* AddChild();

    int ChildCount() const override { return int(children_.size()); }
    ParamsTreeNode& Child(int index) override { return *children_[std::size_t(index)]; }
    QString Text(int column) const override { return column >= 0 && column < 3 ? Texts[column] : QString(); }
    void InsertCopyOfChild(int source, int before) override;
    void DeleteChild(int index) override;

private:
    friend class ParamTreeModel;
    ParamRow* parent_ = nullptr;
    std::vector<std::unique_ptr<ParamRow>> children_;
};

// The item model of the parameter tree: three columns (name, untranslated value, shown value; the second is
// hidden by the view). Rows with children are drawn on silver, rows whose table has one row and no free value
// in silver text.
class ParamTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ParamTreeModel(QObject* parent = nullptr);
    ParamRow& Root() { return root_; }
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // The band caption above the tree (the designation).
    const QString& BandCaption() const { return band_; }
    void SetBandCaption(const QString& caption);
    void RowChanged(ParamRow* row);

    QModelIndex IndexOf(const ParamRow* row, int column = 0) const;
    ParamRow* RowOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void BandCaptionChanged(const QString& caption);

private:
    ParamRow root_;
    QString band_;
    int updating_ = 0;
};

// --- Two-column lists of names and values ---------------------------------------------------------------------

class NameValueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    NameValueModel(QString nameHeader, QString valueHeader, QObject* parent = nullptr);
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    void Add(const QString& name, const QString& value);
    int Count() const { return int(rows_.size()); }
    const std::pair<QString, QString>& Row(int index) const { return rows_[std::size_t(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString headers_[2];
    std::vector<std::pair<QString, QString>> rows_;
    int updating_ = 0;
};

}  // namespace quillon
