#include "materials/forms/SummaryPage.h"

#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// A section header is a top-level index; a row carries its section as internal id, shifted by one so that 0 is
// left for the headers.
quintptr SummaryRowId(int section) { return quintptr(section) + 1; }

}  // namespace

TSummarySection* TSummarySections::AddSection(const QString& name) {
    sections_.push_back(std::make_unique<TSummarySection>(name));
    return sections_.back().get();
}

void TSummaryModel::BuildRows(const TSummarySections& sections) {
    beginResetModel();
    groups_.clear();
    for (int i = 0; i < sections.Count(); ++i) {
        const TSummarySection* section = sections.GetSection(i);
        Group group{section->Name, section->Params, section->Values};
        if (group.Params.isEmpty()) {
            group.Params << QStringLiteral("...");
            group.Values << QString();
        }
        for (QString& value : group.Values) value = value.left(MaxValueLength);
        groups_.push_back(std::move(group));
    }
    endResetModel();
}

QString TSummaryModel::SectionName(int section) const {
    return section >= 0 && section < SectionCount() ? groups_[size_t(section)].Name : QString();
}

int TSummaryModel::RowCount(int section) const {
    return section >= 0 && section < SectionCount() ? int(groups_[size_t(section)].Params.size()) : 0;
}

QString TSummaryModel::Param(int section, int row) const {
    return row >= 0 && row < RowCount(section) ? groups_[size_t(section)].Params[row] : QString();
}

QString TSummaryModel::Value(int section, int row) const {
    return row >= 0 && row < RowCount(section) ? groups_[size_t(section)].Values[row] : QString();
}

QModelIndex TSummaryModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column > 1) return {};
    if (!parent.isValid()) return row >= 0 && row < SectionCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0) return {};
    if (row < 0 || row >= RowCount(parent.row())) return {};
    return createIndex(row, column, SummaryRowId(parent.row()));
}

QModelIndex TSummaryModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TSummaryModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return SectionCount();
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return RowCount(parent.row());
}

int TSummaryModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TSummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool header = index.internalId() == 0;
    if (header) {
        if (role == Qt::DisplayRole && index.column() == 0) return SectionName(index.row());
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const int section = int(index.internalId() - 1);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? Param(section, index.row()) : Value(section, index.row());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

TframeSummaryPage::TframeSummaryPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SummaryPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("cxGridSummary"));
    view_->setModel(&model_);
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setWordWrap(true);
    view_->setUniformRowHeights(false);
    view_->header()->setStretchLastSection(true);
    view_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // One look for background, content and selection: the colour of buttons, the text colour of windows.
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    view_->setPalette(palette);
    layout->addWidget(view_);
}

void TframeSummaryPage::Refresh() {
    model_.BuildRows(sections_);
    for (int section = 0; section < model_.SectionCount(); ++section)
        view_->setFirstColumnSpanned(section, QModelIndex(), true);
    view_->expandAll();
}

}  // namespace materials
