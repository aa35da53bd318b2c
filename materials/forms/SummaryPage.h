#pragma once
// The summary page, the last step of an insert wizard ("Проверьте введенную информацию"): parameter and value
// rows grouped under bold section headers, in the order the sections were added. The wizard fills the sections
// and refreshes the page every time the step becomes current.
//
//   page->Clear();
//   page->Sections().AddSection("Основные параметры")->Add("Наименование", name);
//   page->Refresh();

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QTreeView;

namespace materials {

class TSummarySection {
public:
    explicit TSummarySection(const QString& name) : Name(name) {}
    void Add(const QString& param, const QString& value) {
        Params << param;
        Values << value;
    }
    int Count() const { return static_cast<int>(Params.size()); }

    QString Name;
    QStringList Params;
    QStringList Values;
};

class TSummarySections {
public:
    TSummarySection* AddSection(const QString& name);
    TSummarySection* GetSection(int index) const { return sections_.at(size_t(index)).get(); }
    int Count() const { return static_cast<int>(sections_.size()); }
    void Clear() { sections_.clear(); }

private:
    std::vector<std::unique_ptr<TSummarySection>> sections_;
};

// The rows of the grid: sections at the top level, their rows below (a section without rows has one row "..."
// with an empty value); column 0 the parameter, column 1 the value cut to 255 characters.
class TSummaryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int MaxValueLength = 255;

    explicit TSummaryModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    // Rebuilds the rows from the sections.
    void BuildRows(const TSummarySections& sections);
    int SectionCount() const { return static_cast<int>(groups_.size()); }
    QString SectionName(int section) const;
    int RowCount(int section) const;
    QString Param(int section, int row) const;
    QString Value(int section, int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Group {
        QString Name;
        QStringList Params;
        QStringList Values;
    };
    std::vector<Group> groups_;
};

class TframeSummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit TframeSummaryPage(QWidget* parent = nullptr);
    TSummarySections& Sections() { return sections_; }
    TSummaryModel& Model() { return model_; }
    QTreeView* View() const { return view_; }
    // Frees all sections.
    void Clear() { sections_.Clear(); }
    // Rebuilds the grid from the sections, every group expanded.
    void Refresh();

private:
    TSummarySections sections_;
    TSummaryModel model_;
    QTreeView* view_ = nullptr;
};

}  // namespace materials
