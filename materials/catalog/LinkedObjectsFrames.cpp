/*
 * Two widgets show objects linked to a catalog object. TframeSummary lists the partners of one
 * object as rows of parameter and value, choosing both texts by the row's class.
 * TfrmSortamentExViewer shows one instance's name in a font size and slant the user picks, and
 * Redraw renews it when the instance or the font changes.
 */
#include "materials/catalog/LinkedObjectsFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace materials {

TframeSummary::TframeSummary(TCatalogSpace& space, QWidget* parent)
    : QWidget(parent), list_(space, QStringLiteral("partners")) {
    list_.SetColumns({{QStringLiteral("Параметр"), {}, &TframeSummary::ParameterText},
                      {QStringLiteral("Значение"), {}, &TframeSummary::ValueText}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableView(this);
    grid_->setModel(&list_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
}

void TframeSummary::SetObject(om::Object* object) {
    // An object of another kind gives the list a null root instead of being asked for partners.
    list_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
}

om::Object* TframeSummary::Focused() const { return list_.ObjectAt(grid_->currentIndex().row()); }

QString TframeSummary::ParameterText(om::Object* row) {
    // The fixed caption goes with the code that ValueText returns for such a row.
    return IsTypeOf(row, u"SortamentEx") ? QStringLiteral("Код") : TextOf(row, u"displayName");
}

QString TframeSummary::ValueText(om::Object* row) {
    if (IsTypeOf(row, u"SortamentEx")) return TextOf(row, u"code");
    if (IsTypeOf(row, u"CodificationObject")) return TextOf(row, u"fullCode");
    return TextOf(row, u"displayValue");
}

TfrmSortamentExViewer::TfrmSortamentExViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Размер шрифта"), this));
    fontSize_ = new QComboBox(this);
    for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22"})
        fontSize_->addItem(QString::fromLatin1(size));
    fontSize_->setCurrentText(QStringLiteral("12"));
    top->addWidget(fontSize_);
    italic_ = new QCheckBox(QStringLiteral("Курс&ив"), this);
    top->addWidget(italic_);
    top->addStretch(1);
    layout->addLayout(top);
    scroll_ = new QScrollArea(this);
    picture_ = new QLabel(scroll_);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(picture_);
    scroll_->setWidgetResizable(true);
    layout->addWidget(scroll_, 1);
    // Connected after size 12 is chosen and picture_ exists, so setting up the controls triggers
    // no redraw.
    connect(fontSize_, &QComboBox::currentTextChanged, this, [this] { Redraw(); });
    connect(italic_, &QCheckBox::toggled, this, [this] { Redraw(); });
}

void TfrmSortamentExViewer::SetSortamentEx(om::Object* instance) {
    // Kept because Redraw reads the name again at each font change.
    instance_ = instance;
    if (instance_) Redraw();
    else picture_->clear();
}

void TfrmSortamentExViewer::Redraw() {
    // The font controls work before an instance is set; their choice then takes effect with the
    // next SetSortamentEx.
    if (!instance_) return;
    QFont font = picture_->font();
    font.setPointSize(fontSize_->currentText().toInt());
    font.setItalic(italic_->isChecked());
    picture_->setFont(font);
    picture_->setText(TextOf(instance_, u"name"));
}

}  // namespace materials
