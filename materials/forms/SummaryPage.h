#pragma once
// The summary page, the last step of an insert wizard ("Проверьте введенную информацию"): parameter and value
// rows grouped under bold section headers, in the order the sections were added. The wizard fills the sections
// and refreshes the page every time the step becomes current.
//
//   page->Clear();
//   page->Sections().AddSection("Основные параметры")->Add("Наименование", name);
//   page->Refresh();

#include "materials/controls/ListDataSource.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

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

// The rows the page shows, by section: each section's parameters and values, a section without rows given one
// row "..." with an empty value, values cut to 255 characters.
class TSummaryModel {
public:
    static constexpr int MaxValueLength = 255;

    // Rebuilds the rows from the sections.
    void BuildRows(const TSummarySections& sections);
    int SectionCount() const { return static_cast<int>(groups_.size()); }
    QString SectionName(int section) const;
    int RowCount(int section) const;
    QString Param(int section, int row) const;
    QString Value(int section, int row) const;

private:
    struct Group {
        QString Name;
        QStringList Params;
        QStringList Values;
    };
    std::vector<Group> groups_;
};

// The grid is a list-bound view over a string list, one string a grid row: each section's header (bold, across
// both columns) and then its rows, parameter and value.
class TframeSummaryPage : public QWidget {
    Q_OBJECT
public:
    // A row of the grid: the header of a section (row -1) or a row of it.
    struct TSummaryRow {
        int Section = 0;
        int Row = -1;
        bool IsHeader() const { return Row < 0; }
    };

    explicit TframeSummaryPage(QWidget* parent = nullptr);
    TSummarySections& Sections() { return sections_; }
    const TSummaryModel& Model() const { return model_; }
    TStringListTableView* View() const { return view_; }
    // The grid row's place: header or row of a section.
    const TSummaryRow* RowAt(int gridRow) const;
    // Frees all sections.
    void Clear() { sections_.Clear(); }
    // Rebuilds the grid from the sections.
    void Refresh();

private:
    TSummarySections sections_;
    TSummaryModel model_;
    std::vector<TSummaryRow> rows_;
    TStringList strings_;
    TStringListTableView* view_ = nullptr;
};

}  // namespace materials
