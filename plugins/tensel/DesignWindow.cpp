/*
 * Runs the input form for designing an extension spring and relays edits, keys and clicks to
 * `DesignLogic`, which holds the values and decides what is accepted. After relaying, the form
 * calls Refresh, which shows the fields, the material list and the button states as the logic now
 * has them, so the widgets are a view and not the source of the data. OK runs the calculation
 * inside the plugin's Guard; a click that led to a search then opens the result form, and
 * accepting that one closes this form too.
 */
#include "plugins/tensel/DesignWindow.h"

#include "plugins/common/SpringPlugin.h"
#include "plugins/common/Translator.h"
#include "plugins/pressel/FormControls.h"
#include "plugins/pressel/MaterialLink.h"
#include "plugins/pressel/ResultWindow.h"
#include "plugins/pressel/SpringReport.h"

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
    // The x loop draws 18 slanted strokes, from 40 to 176 in steps of 8. Arc angles are sixteenths
    // of a degree, counter-clockwise: the left hook runs from its top through left and bottom to
    // the right, the other is the same turned by 180 degrees. The two short lines join the hook
    // ends, (23, 20) and (197, 50), to the first and last stroke, so they have to move with the
    // arcs' boxes.
    QPixmap pixmap(220, 70);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawArc(QRect(8, 20, 30, 30), 90 * 16, 270 * 16);
    p.drawArc(QRect(182, 20, 30, 30), -90 * 16, 270 * 16);
    for (int x = 40; x <= 176; x += 8) {
        p.drawLine(x, 15, x + 4, 55);
    }
    p.drawLine(23, 20, 40, 15);
    p.drawLine(180, 55, 197, 50);
    return pixmap;
}

}  // namespace

DesignWindow::DesignWindow(ExtensionCore& core, SpringPlugin& plugin, QWidget* parent)
    : DesignWindow(std::make_unique<DesignLogic>(core, plugin), plugin, 65, parent) {}

// The window owns the logic it is given, so a derived form can pass its own. `logic_` has to be
// set before the body runs, because the final Refresh reads from it.
DesignWindow::DesignWindow(std::unique_ptr<DesignLogic> logic, SpringPlugin& plugin, int helpContext, QWidget* parent)
    : QDialog(parent), plugin_(plugin), logic_(std::move(logic)), helpContext_(helpContext) {
    setObjectName(QStringLiteral("TFormProjectCalc"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    pressel::AddInputFormMenu(layout, this, [this] { LoadInputData(); });

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(extensionSpringPicture());
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    // `form_` must exist before the first addField, which appends a row to it. The order of the
    // calls is the order of the rows on screen, with the material row placed between the category
    // and the diameter; the place in `edits_` comes from the enum value instead.
    form_ = new QFormLayout;
    addField(DesignField::Klass, QStringLiteral("EditKlass"), QStringLiteral("Класс пружины"));
    addField(DesignField::Type, QStringLiteral("EditType"), QStringLiteral("Разряд пружины"));
    const pressel::MaterialRow materialRow = pressel::MakeMaterialRow(this);
    material_ = materialRow.box;
    otherMaterial_ = materialRow.other;
    inputOtherMaterial_ = materialRow.input;
    // `activated` is emitted for a user's choice only, so an index set from code, as when the list
    // is refreshed, does not come back here as a new choice.
    connect(material_, &QComboBox::activated, this, [this](int index) {
        logic_->MaterialChosen(index);
        Refresh();
    });
    connect(otherMaterial_, &QPushButton::clicked, this, &DesignWindow::PickOtherMaterial);
    connect(inputOtherMaterial_, &QPushButton::clicked, this, &DesignWindow::PickOtherMaterial);
    form_->addRow(QStringLiteral("Материал пружины"), materialRow.layout);
    addField(DesignField::Diam, QStringLiteral("EditDiam"), QStringLiteral("Диаметр пружины, мм"));
    addField(DesignField::Clearance, QStringLiteral("EditClearance"), QStringLiteral("Относительный инерционный зазор"));
    addField(DesignField::LeftHook, QStringLiteral("EditLen_LHook"), QStringLiteral("Длина левого зацепа, мм"));
    addField(DesignField::RightHook, QStringLiteral("EditLen_RHook"), QStringLiteral("Длина правого зацепа, мм"));
    addField(DesignField::F0, QStringLiteral("EditF0"), QStringLiteral("Сила предварительного натяжения, F0, Н"));
    addField(DesignField::F1, QStringLiteral("EditF1"), QStringLiteral("Сила пружины при предварительной деформации, F1, Н"));
    addField(DesignField::F2, QStringLiteral("EditF2"), QStringLiteral("Сила пружины при рабочей деформации, F2, Н"));
    addField(DesignField::H, QStringLiteral("EditH"), QStringLiteral("Рабочий ход пружины, H, мм"));
    addField(DesignField::L2, QStringLiteral("EditL2"), QStringLiteral("Длина пружины при рабочей деформации, L2, мм"));
    layout->addLayout(form_);

    auto* buttons = new QHBoxLayout;
    const auto [okButton, cancel, help] = pressel::MakeFormButtons(this);
    ok_ = okButton;
    connect(ok_, &QPushButton::clicked, this, [this] { ClickOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { plugin_.ShowHelp(helpContext_); });
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Has to come last: Refresh uses the edits, the material widgets and `ok_`, which are all
    // created above.
    Refresh();
}

DesignWindow::~DesignWindow() = default;

// Creates one edit, files it under its enum value and wires it to the logic. `textEdited` reports
// typing by the user but not `setText`, so writing a value from code does not start another round
// of fieldChanged and Refresh.
QLineEdit* DesignWindow::addField(DesignField field, const QString& name, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edits_[std::size_t(field)] = edit;
    // Lets eventFilter below see keys and focus changes before the edit handles them.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { fieldChanged(field, text); });
    form_->addRow(label, edit);
    return edit;
}

void DesignWindow::fieldChanged(DesignField field, const QString& text) {
    logic_->FieldChanged(field, text);
    Refresh();
}

// Copies the whole state of the logic to the widgets, since a change in one field can alter
// others. The cast from the counter requires the `DesignField` values to run without gaps from 0
// to DesignFieldCount - 1.
void DesignWindow::Refresh() {
    for (int f = 0; f < DesignFieldCount; ++f) {
        const auto field = DesignField(f);
        pressel::ShowField(edits_[std::size_t(f)], logic_->Text(field), logic_->IsRed(field));
    }
    pressel::ShowMaterials(material_, logic_->MaterialEntries(), logic_->MaterialIndex());
    otherMaterial_->setVisible(logic_->OtherMaterialButtonVisible());
    ok_->setEnabled(logic_->OkEnabled());
}

// Sees the events of the input edits first; returning true consumes an event, returning false lets
// the edit handle it as usual. Objects that are not one of the edits go to the base class, and the
// null test covers watched objects that are no line edit at all.
bool DesignWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto at = std::find(edits_.begin(), edits_.end(), edit);
    if (edit == nullptr || at == edits_.end()) {
        return QDialog::eventFilter(watched, event);
    }
    // The position found is the enum value, because addField stored the edit at that index.
    const auto field = DesignField(at - edits_.begin());
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The class and the category step with the arrow keys, as their up-down buttons do.
        if ((field == DesignField::Klass || field == DesignField::Type) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // The class stays within 1 to 3 and the category within 1 to 4. With class 3, Up gives
            // 4 and is clamped back to 3. Empty or non-numeric text converts to 0, so either arrow
            // then gives 1.
            const int top = field == DesignField::Klass ? 3 : 4;
            const int now = edit->text().toInt();
            fieldChanged(field, QString::number(std::clamp(now + (key->key() == Qt::Key_Up ? 1 : -1), 1, top)));
            return true;
        }
        // The logic judges the typed character against the current text, and the helper reports
        // what became of the key. After Replaced the logic is told the edit's new text explicitly.
        // Both Dropped and Replaced consume the key, otherwise the edit would still insert the
        // original character.
        const pressel::KeyHandling handling = pressel::FilterTypedKey(edit, key, [this, field](const QString& text, QChar c) {
            return logic_->FilterKey(field, text, c);
        });
        if (handling == pressel::KeyHandling::Replaced) {
            fieldChanged(field, edit->text());
        }
        return handling == pressel::KeyHandling::Dropped || handling == pressel::KeyHandling::Replaced;
    }
    // The callback submits the field's text once more and reports whether the logic accepts it,
    // refreshing before the verdict is returned so that the red marking is up to date. The event
    // itself is still passed on to the edit.
    if (pressel::FieldLeft(edit, event, [&] {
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

void DesignWindow::focusRefused(QLineEdit* edit) {
    edit->deselect();
    edit->setFocus();
}

// `click` starts as Refused, so if the guarded call ends before assigning it, no result form
// opens. The callback given to the logic shows and hides the wait indicator around the work.
// Refresh precedes the focus change, so the field that gets the focus already shows its current
// state.
void DesignWindow::ClickOk() {
    DesignClick click = DesignClick::Refused;
    plugin_.Guard([this, &click] {
        click = logic_->ClickOk([this](bool show) { wait_.Show(this, show); });
        Refresh();
        if (logic_->FocusField()) {
            focusRefused(Edit(*logic_->FocusField()));
        }
    });
    if (click == DesignClick::Searched) {
        ShowResult();
    }
}

// Only a positive answer from the result form closes this one; otherwise it stays open with its
// input, ready for another try.
void DesignWindow::ShowResult() {
    if (pressel::ShowResultForm(logic_->Core(), plugin_, this)) {
        accept();
    }
}

// Serves both material buttons. The helper supplies the picker and the logic takes over the
// choice; the refresh then updates the list and the visibility of the extra button.
void DesignWindow::PickOtherMaterial() {
    pressel::PickOtherMaterial(plugin_, inputOtherMaterial_,
                               [this](pressel::MaterialPicker& picker) { logic_->PickOtherMaterial(picker, this); });
    Refresh();
}

// A given name is loaded directly; an empty one first asks with a file dialog that starts in the
// plugin folder and filters for extension spring data. Refresh stands outside the guarded call, so
// the form shows whatever state the logic was left in.
void DesignWindow::LoadInputData(const QString& fileName) {
    const QString name = !fileName.isEmpty()
                             ? fileName
                             : QFileDialog::getOpenFileName(this, QString(), plugin_.pluginFolder,
                                                            pressel::InputDataFilter(pressel::SpringKind::Extension),
                                                            nullptr, QFileDialog::DontUseNativeDialog);
    plugin_.Guard([this, &name] { logic_->LoadInputData(name); });
    Refresh();
}

}  // namespace plugins::tensel
