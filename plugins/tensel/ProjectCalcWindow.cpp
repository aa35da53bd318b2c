/*
 * Builds the extension spring's design form: a drawn picture, one labelled row per input field,
 * the material row and the buttons, with the values and checks left to the ProjectCalcLogic it
 * owns. The public constructor makes that logic itself; the protected one takes a derived logic,
 * so the check form gets the same rows. Arrow keys in the class and category fields are turned
 * into ordinary field changes.
 */
#include "plugins/tensel/ProjectCalcWindow.h"

#include "plugins/common/Translator.h"
#include "plugins/spring/FormControls.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace plugins::tensel {

namespace {

// The fixed picture of an extension spring: coils close together between two hooks.
QPixmap extensionSpringPicture() {
    QPixmap pixmap(220, 70);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // hook starts at the top and is open at its upper right quarter; the next one starts at the
    // bottom and is open at its lower left.
    p.drawArc(QRect(8, 20, 30, 30), 90 * 16, 270 * 16);
    p.drawArc(QRect(182, 20, 30, 30), -90 * 16, 270 * 16);
    // Eighteen slanted strokes, the first from (40, 15) and the last down to (180, 55). The two
    // lines after the loop join these points to the hooks, so a change of the loop's limits must
    // move them too.
    for (int x = 40; x <= 176; x += 8) {
        p.drawLine(x, 15, x + 4, 55);
    }
    p.drawLine(23, 20, 40, 15);
    p.drawLine(180, 55, 197, 50);
    return pixmap;
}

}  // namespace

ProjectCalcWindow::ProjectCalcWindow(ExtensionCore& core, spring::SpringPlugin& plugin, QWidget* parent)
    : ProjectCalcWindow(std::make_unique<ProjectCalcLogic>(core, plugin), plugin, 65, parent) {}

ProjectCalcWindow::ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, spring::SpringPlugin& plugin, int helpContext,
                                     QWidget* parent)
    : SpringForm(std::move(logic), plugin, helpContext, parent) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(extensionSpringPicture());
    layout_->addWidget(picture, 0, Qt::AlignHCenter);

    // Rows appear in the order of these calls, and the logic must already be in the base class by
    // then.
    addRow(ProjectField::Klass, QStringLiteral("EditKlass"), QStringLiteral("Класс пружины"));
    addRow(ProjectField::Type, QStringLiteral("EditType"), QStringLiteral("Разряд пружины"));
    addMaterialRow();
    addRow(ProjectField::Diam, QStringLiteral("EditDiam"), QStringLiteral("Диаметр пружины, мм"));
    addRow(ProjectField::Clearance, QStringLiteral("EditClearance"), QStringLiteral("Относительный инерционный зазор"));
    addRow(ProjectField::LeftHook, QStringLiteral("EditLen_LHook"), QStringLiteral("Длина левого зацепа, мм"));
    addRow(ProjectField::RightHook, QStringLiteral("EditLen_RHook"), QStringLiteral("Длина правого зацепа, мм"));
    addRow(ProjectField::F0, QStringLiteral("EditF0"), QStringLiteral("Сила предварительного натяжения, F0, Н"));
    addRow(ProjectField::F1, QStringLiteral("EditF1"),
           QStringLiteral("Сила пружины при предварительной деформации, F1, Н"));
    addRow(ProjectField::F2, QStringLiteral("EditF2"), QStringLiteral("Сила пружины при рабочей деформации, F2, Н"));
    addRow(ProjectField::H, QStringLiteral("EditH"), QStringLiteral("Рабочий ход пружины, H, мм"));
    addRow(ProjectField::L2, QStringLiteral("EditL2"), QStringLiteral("Длина пружины при рабочей деформации, L2, мм"));
    addButtons();
    // Runs after all rows exist. A derived form that adds fields later has to call it again, as
    // VerifyCalcWindow does.
    Refresh();
}

ProjectCalcWindow::~ProjectCalcWindow() = default;

void ProjectCalcWindow::addRow(ProjectField field, const QString& name, const QString& label) {
    form_->addRow(label, addField(field, name));
}

// True means the key is used up; other keys and fields give false. Text that is no number reads as
// 0, so either arrow then gives 1, while Up on category 3 gives 4 and on 4 stays there.
bool ProjectCalcWindow::stepKey(ProjectField field, QLineEdit* edit, QKeyEvent* key) {
    if ((field != ProjectField::Klass && field != ProjectField::Type)
        || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)) {
        return false;
    }
    const int top = field == ProjectField::Klass ? 3 : 4;
    const int now = edit->text().toInt();
    fieldChanged(field, QString::number(std::clamp(now + (key->key() == Qt::Key_Up ? 1 : -1), 1, top)));
    return true;
}

}  // namespace plugins::tensel
