#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>

namespace materials {

// A list of object references the window owns; the views only read it.
using TList = QList<void*>;
// Strings that each carry an object.
struct TStringListItem {
    QString Text;
    void* Object = nullptr;
};
using TStringList = QList<TStringListItem>;

class TCustomListDataSource;

// A column of a list-bound view: its caption, its value type and the binding index the events receive.
struct TListColumn {
    QString Caption;
    int BindingIndex = -1;
    QMetaType ValueType{QMetaType::QString};
};

using TListGetValueEvent =
    std::function<QVariant(TCustomListDataSource* sender, void* object, int recordIndex, int bindingIndex)>;
using TListSetValueEvent = std::function<void(TCustomListDataSource* sender, void* object, int recordIndex,
                                              int bindingIndex, const QVariant& value)>;
using TOnPrepareColumnEvent = std::function<void(TListColumn& column)>;

// The rows' objects, the focus, and the events through which the owner shows and edits cells.
class TCustomListDataController {
public:
    TListGetValueEvent OnGetValueEvent;
    TListSetValueEvent OnSetValueEvent;
    TOnPrepareColumnEvent OnPrepareColumn;

    QList<TListColumn>& Columns() { return columns_; }
    const QList<TListColumn>& Columns() const { return columns_; }

    int GetFocusedIndex() const;
    // True when the focus moved to row Index.
    bool SetFocusedIndex(int index);
    bool FocusObject(void* object);

private:
    friend class TListViewBase;
    QPointer<QTableView> view_;
    TCustomListDataSource* source_ = nullptr;
    QList<TListColumn> columns_;
};

// Rows read from a list the window owns; a row's handle is its index. The row count is read again only when
// the owner says the list changed (DataChanged), as a grid would.
class TCustomListDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCustomListDataSource(TCustomListDataController& controller, QObject* parent = nullptr)
        : QAbstractTableModel(parent), controller_(controller) {}

    // The object of a row; none outside the list.
    virtual void* GetObject(int recordIndex) const = 0;
    // The row of an object; -1 when it is not in the list.
    virtual int GetRecordIndex(void* object) const = 0;
    // The list changed: the grid reads the rows and cells again.
    void DataChanged();
    // The view's columns changed.
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : recordCount_; }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    virtual int ListCount() const = 0;
    // A column of Boolean values, shown and edited as a check box.
    bool IsCheckColumn(int column) const;
    // Detaches what `slot` holds (telling the grid), then attaches `source` when given (telling it again):
    // the list sources change their list this way.
    template <class Source>
    void Rebind(const Source*& slot, const Source* source) {
        if (slot) {
            slot = nullptr;
            DataChanged();
        }
        if (source) {
            slot = source;
            DataChanged();
        }
    }

private:
    TCustomListDataController& controller_;
    int recordCount_ = 0;
};

class TListDataSource : public TCustomListDataSource {
    Q_OBJECT
public:
    using TCustomListDataSource::TCustomListDataSource;
    const TList* List() const { return list_; }
    // Detaches the list it has (telling the grid), then attaches List when given (telling it again).
    void SetList(const TList* list);
    void* GetObject(int recordIndex) const override;
    int GetRecordIndex(void* object) const override;

protected:
    int ListCount() const override { return list_ ? static_cast<int>(list_->size()) : 0; }

private:
    const TList* list_ = nullptr;
};

class TStringListDataSource : public TCustomListDataSource {
    Q_OBJECT
public:
    using TCustomListDataSource::TCustomListDataSource;
    const TStringList* Strings() const { return strings_; }
    void SetStrings(const TStringList* strings);
    void* GetObject(int recordIndex) const override;
    // The first string that carries the object.
    int GetRecordIndex(void* object) const override;

protected:
    int ListCount() const override { return strings_ ? static_cast<int>(strings_->size()) : 0; }

private:
    const TStringList* strings_ = nullptr;
};

// The common grid settings of the list-bound views: no filtering, no column moving, rows as high as their
// text, columns sharing the width.
class TListViewBase : public QTableView {
    Q_OBJECT
public:
    TCustomListDataController& GetDataController() { return controller_; }
    TCustomListDataSource* GetDataSource() const { return source_; }
    void DataChanged();
    // Adds a column; its binding index is set by Loaded or BindColumn.
    int AddColumn(const QString& caption);
    // The value type and the binding index = the column's index in its view.
    void BindColumn(int column, QMetaType valueType);

protected:
    explicit TListViewBase(QWidget* parent) : QTableView(parent) {}
    void Install(TCustomListDataSource* source);

    TCustomListDataController controller_;
    TCustomListDataSource* source_ = nullptr;
};

class TListTableView : public TListViewBase {
    Q_OBJECT
public:
    explicit TListTableView(QWidget* parent = nullptr);
    TListDataSource* GetDataSource() const { return static_cast<TListDataSource*>(source_); }
    // After the columns are made: each column's binding index is its index, its value type text, and
    // OnPrepareColumn is raised for it.
    void Loaded();
};

// A table view whose columns are grouped under bands; its owner binds the columns in code.
class TListBandedTableView : public TListViewBase {
    Q_OBJECT
public:
    explicit TListBandedTableView(QWidget* parent = nullptr);
    TListDataSource* GetDataSource() const { return static_cast<TListDataSource*>(source_); }
    QStringList Bands;
};

class TStringListTableView : public TListViewBase {
    Q_OBJECT
public:
    explicit TStringListTableView(QWidget* parent = nullptr);
    TStringListDataSource* GetDataSource() const { return static_cast<TStringListDataSource*>(source_); }
};

}  // namespace materials
