/*
 * Lists the linked objects of one object in a two-column grid, and draws an instance's designation
 * into an image shown by a label in a scroll area. The summary leaves its rows to the expression
 * list model: SetObject sets the root, and the static text functions fill the cells. In the viewer
 * a new instance, a changed size or slant and a resize all lead to Redraw, which measures, paints
 * a fresh image and hands it to the label. The viewer keeps a plain pointer to its instance, which
 * must outlive its display because a later resize draws it again.
 */
#include "materials/catalog/core/LinkedObjectsFrames.h"

#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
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
    // The view does not own its model; list_ is a member of the frame.
    grid_->setModel(&list_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
}

void TframeSummary::SetObject(om::Object* object) {
    list_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
}

// Without a current cell the row is -1, and ObjectAt is asked for that.
om::Object* TframeSummary::Focused() const { return list_.ObjectAt(grid_->currentIndex().row()); }

QString TframeSummary::ParameterText(om::Object* row) {
    return IsTypeOf(row, u"SortamentEx") ? QStringLiteral("Код") : TextOf(row, u"displayName");
}

// The SortamentEx test must match the one in ParameterText, or the "Код" label and the code would
// part. A codification object differs only here: its label is still displayName.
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
    // Redraw sizes the label itself, so the scroll area must not stretch it; scroll bars appear
    // once the picture outgrows the viewport.
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    connect(fontSize_, &QComboBox::currentTextChanged, this, [this] { Redraw(); });
    connect(italic_, &QCheckBox::toggled, this, [this] { Redraw(); });
}

// Null clears the label only; image_ keeps the last drawing.
void TfrmSortamentExViewer::SetSortamentEx(om::Object* instance) {
    instance_ = instance;
    if (instance_) Redraw();
    else picture_->clear();
}

void TfrmSortamentExViewer::Redraw() {
    if (!instance_) return;
    QFont font = picture_->font();
    font.setPointSize(fontSize_->currentText().toInt());
    font.setItalic(italic_->isChecked());
    // The picture is as large as the drawing, and at least as large as the visible area, which it fills.
    QSize size;
    {
        // A throwaway pixel gives the painter something to measure on before the real image's size
        // is known. It uses the same font as the canvas below, so the measured size fits the
        // drawing.
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter measure(&probe);
        measure.setFont(font);
        try {
            size = MeasureDesignation(instance_, DesignationPatternOf(instance_), measure);
        } catch (const std::exception&) {
            // When measuring fails, the visible area alone decides the image size, unless it is
            // smaller still.
            size = QSize(1, 1);
        }
    }
    const QSize visible = scroll_->viewport()->size();
    // Each side takes the larger value: a 500 x 40 drawing in a 300 x 200 viewport gives a 500 x
    // 200 image.
    image_ = QImage(std::max(size.width(), visible.width()), std::max(size.height(), visible.height()),
                    QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it has to be filled before drawing.
    image_.fill(Qt::white);
    QPainter canvas(&image_);
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::white);
    try {
        DrawDesignation(instance_, DesignationPatternOf(instance_), canvas, image_.rect(), 0, size);
    } catch (const std::exception&) {
        // What was drawn stays.
    }
    // The canvas lives until the function returns, so it is ended here to release image_ before
    // the pixmap is made from it.
    canvas.end();
    picture_->setPixmap(QPixmap::fromImage(image_));
    picture_->resize(image_.size());
}

void TfrmSortamentExViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (instance_) Redraw();
}

}  // namespace materials
