#include "plugins/pressel/ProjectCalcWindow.h"

#include "plugins/common/SpringPlugin.h"
#include "plugins/common/Translator.h"
#include "plugins/pressel/FormControls.h"
#include "plugins/pressel/MaterialLink.h"
#include "plugins/pressel/ResultWindow.h"
#include "plugins/pressel/SpringReport.h"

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
    if (position < 1 || position > 6) {
        return pixmap;
    }
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    const EndType end = EndTypes[position - 1];
    const int closed = int(end.n2 * 4);  // quarter coils pressed together
    int y = 75;
    for (int i = 0; i < 8; ++i) {
        const int gap = i < closed ? 5 : 10;
        p.drawLine(15, y, 75, y - gap / 2);
        y -= gap;
    }
    if (end.n3 > 0) {
        p.fillRect(10, 76, 70, 4, Qt::darkGray);
    }
    p.drawText(QRect(0, 0, 90, 14), Qt::AlignCenter, QStringLiteral("%1 / %2").arg(end.n2).arg(end.n3));
    return pixmap;
}

}  // namespace

ProjectCalcWindow::ProjectCalcWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent)
    : ProjectCalcWindow(std::make_unique<ProjectCalcLogic>(core, plugin), plugin, 10, parent) {}

ProjectCalcWindow::ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, SpringPlugin& plugin, int helpContext,
                                     QWidget* parent)
    : QDialog(parent), plugin_(plugin), logic_(std::move(logic)), helpContext_(helpContext) {
    setObjectName(QStringLiteral("TFormProjectCalc"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    AddInputFormMenu(layout, this, [this] { LoadInputData(); });

    auto* form = new QFormLayout;
    form_ = form;
    // The class's up-down buttons: the check form shows them, the design form keeps them hidden.
    auto* klassRow = new QHBoxLayout;
    klassRow->addWidget(addField(ProjectField::Klass, QStringLiteral("EditKlass")));
    klassUp_ = new QToolButton(this);
    klassUp_->setObjectName(QStringLiteral("UpDownKlass"));
    klassUp_->setArrowType(Qt::UpArrow);
    klassDown_ = new QToolButton(this);
    klassDown_->setArrowType(Qt::DownArrow);
    connect(klassUp_, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Klass, QString::number(std::min(logic_->Core().state.Klass + 1, 3)));
    });
    connect(klassDown_, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Klass, QString::number(std::max(logic_->Core().state.Klass - 1, 1)));
    });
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
    connect(typeUp, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Type, QString::number(std::min(logic_->Core().state.Typ + 1, logic_->Core().state.Klass == 3 ? 3 : 4)));
    });
    connect(typeDown, &QToolButton::clicked, this, [this] {
        fieldChanged(ProjectField::Type, QString::number(std::max(logic_->Core().state.Typ - 1, logic_->TypeMinimum())));
    });
    typeRow->addWidget(typeUp);
    typeRow->addWidget(typeDown);
    form->addRow(QStringLiteral("Разряд пружины"), typeRow);

    const MaterialRow materialRow = MakeMaterialRow(this);
    material_ = materialRow.box;
    otherMaterial_ = materialRow.other;
    inputOtherMaterial_ = materialRow.input;
    connect(material_, &QComboBox::activated, this, [this](int index) {
        logic_->MaterialChosen(index);
        Refresh();
    });
    connect(otherMaterial_, &QPushButton::clicked, this, &ProjectCalcWindow::PickOtherMaterial);
    connect(inputOtherMaterial_, &QPushButton::clicked, this, &ProjectCalcWindow::PickOtherMaterial);
    form->addRow(QStringLiteral("Материал пружины"), materialRow.layout);

    form->addRow(QStringLiteral("Диаметр пружины, мм"), addField(ProjectField::Diam, QStringLiteral("EditDiam")));
    form->addRow(QStringLiteral("Относительный инерционный зазор"),
                 addField(ProjectField::Clearance, QStringLiteral("EditClearance")));

    auto* ends = new QGridLayout;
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
    endType_->setRange(1, 6);
    endType_->setPageStep(1);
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
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    // Enter in a field runs the search, as the button does.
    const auto [okButton, cancel, help] = MakeFormButtons(this);
    ok_ = okButton;
    connect(ok_, &QPushButton::clicked, this, [this] { ClickOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { plugin_.ShowHelp(helpContext_); });
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    Refresh();
}

ProjectCalcWindow::~ProjectCalcWindow() = default;

QLineEdit* ProjectCalcWindow::addField(ProjectField field, const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edits_[std::size_t(field)] = edit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { fieldChanged(field, text); });
    return edit;
}

void ProjectCalcWindow::fieldChanged(ProjectField field, const QString& text) {
    logic_->FieldChanged(field, text);
    Refresh();
}

void ProjectCalcWindow::Refresh() {
    for (int f = 0; f < int(edits_.size()); ++f) {
        const auto field = ProjectField(f);
        ShowField(edits_[std::size_t(f)], logic_->Text(field), logic_->IsRed(field));
    }
    ShowMaterials(material_, logic_->MaterialEntries(), logic_->MaterialIndex());
    otherMaterial_->setVisible(logic_->OtherMaterialButtonVisible());
    ok_->setEnabled(logic_->OkEnabled());
    ns2_->setText(logic_->Ns2Text());
    ns3_->setText(logic_->Ns3Text());
    {
        const QSignalBlocker block(endType_);
        endType_->setValue(logic_->EndTypePosition());
    }
    endPicture_->setPixmap(endTypePicture(logic_->EndTypePicture()));
}

bool ProjectCalcWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto at = std::find(edits_.begin(), edits_.end(), edit);
    if (edit == nullptr || at == edits_.end()) {
        return QDialog::eventFilter(watched, event);
    }
    const auto field = ProjectField(at - edits_.begin());
    if (event->type() == QEvent::KeyPress) {
        const KeyHandling handling = FilterTypedKey(edit, static_cast<QKeyEvent*>(event), [field](const QString& text, QChar key) {
            return FilterNumberKey(text, key, FieldLengthLimit(field));
        });
        if (handling == KeyHandling::Replaced) {
            fieldChanged(field, edit->text());
        }
        return handling == KeyHandling::Dropped || handling == KeyHandling::Replaced;
    }
    if (FieldLeft(edit, event, [&] {
            const bool valid = logic_->FieldChanged(field, edit->text());
            Refresh();
            return valid;
        })) {
        return false;
    }
    if (event->type() == QEvent::FocusIn && !logic_->AutoSelect(field)) {
        edit->deselect();
    }
    return false;
}

void ProjectCalcWindow::ClickOk() {
    DesignClick click = DesignClick::Refused;
    plugin_.Guard([this, &click] {
        click = logic_->ClickOk([this](bool show) { wait_.Show(this, show); });
        Refresh();
        if (click == DesignClick::Refused && logic_->FocusField()) {
            QLineEdit* edit = Edit(*logic_->FocusField());
            edit->deselect();
            edit->setFocus();
        }
    });
    // The result form follows at once, outside the search's error handling: a key pressed meanwhile
    // reaches the result form, never a second search.
    if (click == DesignClick::Searched) {
        ShowResult();
    }
}

void ProjectCalcWindow::ShowResult() {
    if (ShowResultForm(logic_->Core(), plugin_, this)) {
        accept();
    }
}

void ProjectCalcWindow::PickOtherMaterial() {
    pressel::PickOtherMaterial(plugin_, inputOtherMaterial_, [this](MaterialPicker& picker) { logic_->PickOtherMaterial(picker, this); });
    Refresh();
}

void ProjectCalcWindow::LoadInputData(const QString& fileName) {
    const QString name = !fileName.isEmpty() ? fileName
                                             : QFileDialog::getOpenFileName(this, QString(), plugin_.pluginFolder,
                                                                            InputDataFilter(), nullptr,
                                                                            QFileDialog::DontUseNativeDialog);
    plugin_.Guard([this, &name] { logic_->LoadInputData(name); });
    Refresh();
}

}  // namespace plugins::pressel
