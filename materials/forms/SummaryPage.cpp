/*
 * Copies the collected sections into a display model, flattens that model into one list of row
 * records and shows it in a two-column, read-only grid. Changes to the sections stay invisible
 * until Refresh runs, because the grid reads only the model's copy. A row record holds indexes,
 * not text: its position in the list is the grid row the delegate and the spans go by, while its
 * address travels with the string so that the value callback can look the cell's text up in the
 * model.
 */
#include "materials/forms/SummaryPage.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace materials {

// The returned pointer survives later additions, since each section is its own heap object and the
// vector moves only the owners. It ends with Clear.
TSummarySection* TSummarySections::AddSection(const QString& name) {
    sections_.push_back(std::make_unique<TSummarySection>(name));
    return sections_.back().get();
}

void TSummaryModel::BuildRows(const TSummarySections& sections) {
    groups_.clear();
    for (int i = 0; i < sections.Count(); ++i) {
        const TSummarySection* section = sections.GetSection(i);
        Group group{section->Name, section->Params, section->Values};
        // The placeholder goes into both lists, which must keep equal lengths because one row
        // index serves both.
        if (group.Params.isEmpty()) {
            group.Params << QStringLiteral("...");
            group.Values << QString();
        }
        // Only the group's copy is cut: a value of 300 characters shows its first 255, and the
        // section keeps all 300.
        for (QString& value : group.Values) value = value.left(MaxValueLength);
        groups_.push_back(std::move(group));
    }
}

QString TSummaryModel::SectionName(int section) const {
    return section >= 0 && section < SectionCount() ? groups_[size_t(section)].Name : QString();
}

int TSummaryModel::RowCount(int section) const {
    return section >= 0 && section < SectionCount() ? int(groups_[size_t(section)].Params.size()) : 0;
}

QString TSummaryModel::Param(int section, int row) const {
    // RowCount is 0 for a section out of range, so this one test covers both indexes.
    return row >= 0 && row < RowCount(section) ? groups_[size_t(section)].Params[row] : QString();
}

QString TSummaryModel::Value(int section, int row) const {
    return row >= 0 && row < RowCount(section) ? groups_[size_t(section)].Values[row] : QString();
}

namespace {

// A section's header: the cell filled, its text in bold 4 pixels in from the left and 2 down; a row is drawn as
// the grid draws it.
class TSummaryHeaderDelegate : public QStyledItemDelegate {
public:
    TSummaryHeaderDelegate(const TframeSummaryPage& page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TframeSummaryPage::TSummaryRow* row = page_.RowAt(index.row());
        if (!row || !row->IsHeader()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        painter->restore();
    }

private:
    const TframeSummaryPage& page_;
};

}  // namespace

TframeSummaryPage::TframeSummaryPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SummaryPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TStringListTableView(this);
    view_->setObjectName(QStringLiteral("cxGridSummary"));
    view_->AddColumn(QString());
    view_->AddColumn(QString());
    view_->BindColumn(0, QMetaType(QMetaType::QString));
    view_->BindColumn(1, QMetaType(QMetaType::QString));
    view_->GetDataSource()->SetStrings(&strings_);
    // The object is the row record Refresh stored with the string. A header answers in column 0
    // only, as its span covers column 1.
    view_->GetDataController().OnGetValueEvent = [this](TCustomListDataSource*, void* object, int, int binding) -> QVariant {
        const auto* row = static_cast<const TSummaryRow*>(object);
        if (!row) return QString();
        if (row->IsHeader()) return binding == 0 ? model_.SectionName(row->Section) : QString();
        return binding == 0 ? model_.Param(row->Section, row->Row) : model_.Value(row->Section, row->Row);
    };
    // The view does not take ownership of a delegate; the parent passed here does.
    view_->setItemDelegate(new TSummaryHeaderDelegate(*this, view_));
    view_->horizontalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view_->setShowGrid(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::NoFocus);
    // One look for background, content and selection: the colour of buttons, the text colour of windows.
    QPalette palette = view_->palette();
    // The header delegate fills with Base and writes with Text, so headers follow these two
    // colours as well.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    view_->setPalette(palette);
    layout->addWidget(view_);
}

const TframeSummaryPage::TSummaryRow* TframeSummaryPage::RowAt(int gridRow) const {
    return gridRow >= 0 && gridRow < int(rows_.size()) ? &rows_[size_t(gridRow)] : nullptr;
}

void TframeSummaryPage::Refresh() {
    model_.BuildRows(sections_);
    // Old spans go first, or they would stay on rows that may no longer be headers.
    view_->clearSpans();
    rows_.clear();
    for (int section = 0; section < model_.SectionCount(); ++section) {
        // Two sections with 2 and 0 parameters give {0,-1}, {0,0}, {0,1}, {1,-1}, {1,0}: headers
        // at grid rows 0 and 3.
        rows_.push_back({section, -1});
        for (int row = 0; row < model_.RowCount(section); ++row) rows_.push_back({section, row});
    }
    // The strings carry their rows; the rows stay where they are until the next refresh.
    strings_.clear();
    // Addresses are taken only once the list is complete, since a further push_back could move the
    // records.
    for (TSummaryRow& row : rows_)
        strings_ << TStringListItem{row.IsHeader() ? model_.SectionName(row.Section) : model_.Param(row.Section, row.Row), &row};
    view_->DataChanged();
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].IsHeader()) view_->setSpan(i, 0, 1, 2);
    view_->resizeRowsToContents();
}

}  // namespace materials
