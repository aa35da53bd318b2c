/*
 * Builds the design form and draws the sketch of the coil end. Changes in the controls go to the
 * logic, and Refresh brings the resulting coil numbers, scroll position and picture back, so the
 * end-type widgets hold no data of their own. The public constructor only creates the logic and
 * delegates; the protected one does the building, which lets a derived form pass in another logic
 * and help topic.
 */
#include "plugins/pressel/ProjectCalcWindow.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/FormControls.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace plugins::pressel {

namespace {

// A sketch of the spring's end for each end type: closed coils (support) and the flat of grinding.
QPixmap endTypePicture(int position) {
    QPixmap pixmap(90, 85);
    pixmap.fill(Qt::white);
    // Position 0 stands for loaded coils that match no end type and leaves the sketch blank. The
    // check also guards the table index below.
    if (position < 1 || position > 6) {
        return pixmap;
    }
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    const EndType end = EndTypes[position - 1];
    // With n2 = 0.75 this is 3: three steps of 5 pixels are followed by steps of 10, so the eight
    // lines start at heights 75, 70, 65, 60, 50, 40, 30 and 20.
    const int closed = int(end.n2 * 4);  // quarter coils pressed together
    int y = 75;
    for (int i = 0; i < 8; ++i) {
        const int gap = i < closed ? 5 : 10;
        p.drawLine(15, y, 75, y - gap / 2);
        y -= gap;
    }
    // The bar under the lowest line only tells ground from unground ends; its size does not depend
    // on n3, which the caption gives.
    if (end.n3 > 0) {
        p.fillRect(10, 76, 70, 4, Qt::darkGray);
    }
    p.drawText(QRect(0, 0, 90, 14), Qt::AlignCenter, ShownNumbers(QStringLiteral("%1 / %2").arg(end.n2).arg(end.n3)));
    return pixmap;
}

}  // namespace

ProjectCalcWindow::ProjectCalcWindow(CompressionCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : ProjectCalcWindow(std::make_unique<ProjectCalcLogic>(core, plugin), plugin, 10, parent) {}

ProjectCalcWindow::ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, spring::SpringPlugin& plugin, int helpContext,
                                     QWidget* parent)
    : SpringForm(std::move(logic), plugin, helpContext, parent) {
    QFormLayout* form = form_;
    // The class's up-down buttons: the check form shows them, the design form keeps them hidden.
    auto* klassRow = new QHBoxLayout;
    klassRow->addWidget(addField(ProjectField::Klass, QStringLiteral("EditKlass")));
    klassUp_ = new QToolButton(this);
    klassUp_->setObjectName(QStringLiteral("UpDownKlass"));
    klassUp_->setArrowType(Qt::UpArrow);
    klassDown_ = new QToolButton(this);
    klassDown_->setArrowType(Qt::DownArrow);
    // The buttons send the new class as text along the same path as a typed one, so the type
    // limits and the material box follow. At class 3 the up button just sends 3 again, and at
    // class 1 the down button sends 1.
    connect(klassUp_, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Klass, QString::number(std::min(logic_->Core().state.Klass + 1, 3)));
    });
    connect(klassDown_, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Klass, QString::number(std::max(logic_->Core().state.Klass - 1, 1)));
    });
    // The buttons are hidden but stay in the row, and their pointers are protected, so a derived
    // form can show them without rebuilding the layout.
    klassUp_->hide();
    klassDown_->hide();
    klassRow->addWidget(klassUp_);
    klassRow->addWidget(klassDown_);
    form->addRow(QStringLiteral("Класс пружины"), klassRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(addField(ProjectField::Type, QStringLiteral("EditType")));
    auto* typeUp = new QToolButton(this);
    typeUp->setObjectName(QStringLiteral("UpDownType"));
    typeUp->setArrowType(Qt::UpArrow);
    auto* typeDown = new QToolButton(this);
    typeDown->setArrowType(Qt::DownArrow);
    // The upper limit has to match the one in the logic: 3 for class 3 and 4 otherwise. The lower
    // one comes from TypeMinimum, so class 3 steps only between 2 and 3.
    connect(typeUp, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Type, QString::number(std::min(logic_->Core().state.Typ + 1, logic_->Core().state.Klass == 3 ? 3 : 4)));
    });
    connect(typeDown, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Type, QString::number(std::max(logic_->Core().state.Typ - 1, logic_->TypeMinimum())));
    });
    typeRow->addWidget(typeUp);
    typeRow->addWidget(typeDown);
    form->addRow(QStringLiteral("Разряд пружины"), typeRow);

    addMaterialRow();
    form->addRow(QStringLiteral("Диаметр пружины, мм"), addField(ProjectField::Diam, QStringLiteral("EditDiam")));
    form->addRow(QStringLiteral("Относительный инерционный зазор"),
                 addField(ProjectField::Clearance, QStringLiteral("EditClearance")));

    auto* ends = new QGridLayout;
    // Both coil fields are for display only; their numbers change through the scroll bar or a
    // loaded file.
    ns2_ = new QLineEdit(this);
    ns2_->setObjectName(QStringLiteral("EditNs2"));
    ns2_->setEnabled(false);
    ns2_->setReadOnly(true);
    ns3_ = new QLineEdit(this);
    ns3_->setObjectName(QStringLiteral("EditNs3"));
    ns3_->setEnabled(false);
    ends->addWidget(new QLabel(QStringLiteral("Число опорных (поджатых) витков с одной стороны"), this), 0, 0);
    ends->addWidget(ns2_, 0, 1);
    ends->addWidget(new QLabel(QStringLiteral("Число обработанных витков с одной стороны"), this), 1, 0);
    ends->addWidget(ns3_, 1, 1);
    endType_ = new QScrollBar(Qt::Vertical, this);
    endType_->setObjectName(QStringLiteral("ScrollBarNs"));
    // The range matches the six rows of EndTypes, which the logic indexes by position minus one.
    endType_->setRange(1, 6);
    endType_->setPageStep(1);
    // The value is set before the signal is connected. The other way round, moving from 1 to the
    // starting position would call SetEndType and then Refresh while endPicture_ is still null.
    endType_->setValue(logic_->EndTypePosition());
    connect(endType_, &QScrollBar::valueChanged, this, [this](int position) {
        logic_->SetEndType(position);
        Refresh();
    });
    endPicture_ = new QLabel(this);
    endPicture_->setObjectName(QStringLiteral("ImageNs"));
    endPicture_->setFixedSize(90, 85);
    ends->addWidget(endPicture_, 0, 2, 2, 1);
    ends->addWidget(endType_, 0, 3, 2, 1);
    form->addRow(ends);

    form->addRow(QStringLiteral("Сила пружины при предварительной деформации, F1, Н"),
                 addField(ProjectField::F1, QStringLiteral("EditF1")));
    form->addRow(QStringLiteral("Сила пружины при рабочей деформации, F2, Н"),
                 addField(ProjectField::F2, QStringLiteral("EditF2")));
    form->addRow(QStringLiteral("Рабочий ход пружины, H, мм"), addField(ProjectField::H, QStringLiteral("EditH")));
    form->addRow(QStringLiteral("Длина пружины при рабочей деформации, L2, мм"),
                 addField(ProjectField::L2, QStringLiteral("EditL2")));
    addButtons();
    // This has to follow the creation of all the widgets Refresh writes to. Inside the constructor
    // this class's Refresh runs, even when a derived form is being built.
    Refresh();
}

ProjectCalcWindow::~ProjectCalcWindow() = default;

void ProjectCalcWindow::Refresh() {
    SpringForm::Refresh();
    ns2_->setText(logic_->Ns2Text());
    ns3_->setText(logic_->Ns3Text());
    {
        // Without the blocker a changed value would fire valueChanged, which calls SetEndType and
        // enters Refresh again.
        const QSignalBlocker block(endType_);
        endType_->setValue(logic_->EndTypePosition());
    }
    // The sketch uses the picture number and not the bar's position: after loading coils that
    // match no type, the bar keeps its place and the sketch goes blank.
    endPicture_->setPixmap(endTypePicture(logic_->EndTypePicture()));
}

}  // namespace plugins::pressel
