#pragma once

// The frame the design and check forms of both spring plug-ins share: the dialog with its input-data menu, the
// numeric fields over the form's logic (typed keys filtered, a left field checked, red fields shown), the material
// row with its other-material picker, OK / Cancel / Help, the search behind OK with its wait window and the result
// form that follows, and the loading of saved input data. Each form lays out its own fields and pictures; its logic
// says which keys the fields take.
//
//   class ProjectCalcWindow : public spring::SpringForm<ProjectCalcLogic> { ... };

#include "plugins/spring/FormControls.h"
#include "plugins/spring/ResultWindow.h"
#include "plugins/spring/SpringFields.h"
#include "plugins/spring/SpringFormLogic.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace plugins::spring {

template <class FormLogic> class SpringForm : public QDialog {
public:
    FormLogic& Logic() { return *logic_; }
    // The edit of a field; none for a field the form does not show.
    QLineEdit* Edit(ProjectField field) const { return edits_[std::size_t(field)]; }
    QComboBox* MaterialBox() const { return material_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* OtherMaterialButton() const { return otherMaterial_; }
    // The wait window of the search, when it is up.
    QWidget* WaitWindow() const { return wait_.Window(); }

    // "OK": the search; when it found variants the result form follows.
    virtual void ClickOk() {
        DesignClick click = DesignClick::Refused;
        plugin_.Guard([this, &click] {
            click = logic_->ClickOk([this](bool show) { wait_.Show(this, show); });
            Refresh();
            if (logic_->FocusField() && refocusAfter(click)) focusRefused(Edit(*logic_->FocusField()));
        });
        // The result form follows at once, outside the search's error handling: a key pressed meanwhile
        // reaches the result form, never a second search.
        if (click == DesignClick::Searched) ShowResult();
    }
    // Shows the result form; confirmed, this form closes with OK.
    void ShowResult() {
        if (ShowResultForm(logic_->Core(), plugin_, this)) accept();
    }
    void PickOtherMaterial() {
        spring::PickOtherMaterial(plugin_, inputOtherMaterial_,
                                   [this](MaterialPicker& picker) { logic_->PickOtherMaterial(picker, this); });
        Refresh();
    }
    void LoadInputData(const QString& fileName = {}) {
        const QString filter = InputDataFilter(logic_->Core().kind);
        const QString name = !fileName.isEmpty() ? fileName
                                                 : QFileDialog::getOpenFileName(this, QString(), plugin_.pluginFolder, filter,
                                                                                nullptr, QFileDialog::DontUseNativeDialog);
        plugin_.Guard([this, &name] { logic_->LoadInputData(name); });
        Refresh();
    }
    virtual void Refresh() {
        for (std::size_t f = 0; f < edits_.size(); ++f) {
            const auto field = ProjectField(f);
            if (edits_[f] != nullptr) ShowField(edits_[f], logic_->Text(field), logic_->IsRed(field));
        }
        ShowMaterials(material_, logic_->MaterialEntries(), logic_->MaterialIndex());
        otherMaterial_->setVisible(logic_->OtherMaterialButtonVisible());
        ok_->setEnabled(logic_->OkEnabled());
    }

protected:
    SpringForm(std::unique_ptr<FormLogic> logic, SpringPlugin& plugin, int helpContext, QWidget* parent)
        : QDialog(parent), plugin_(plugin), logic_(std::move(logic)), helpContext_(helpContext) {
        setObjectName(QStringLiteral("TFormProjectCalc"));
        setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        layout_ = new QVBoxLayout(this);
        AddInputFormMenu(layout_, this, [this] { LoadInputData(); });
        form_ = new QFormLayout;
    }

    // A numeric field of the form (the caller places it).
    QLineEdit* addField(ProjectField field, const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edits_[std::size_t(field)] = edit;
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { fieldChanged(field, text); });
        return edit;
    }
    // The material box with its other-material buttons, as the form's row "Материал пружины".
    void addMaterialRow() {
        const MaterialRow row = MakeMaterialRow(this);
        material_ = row.box;
        otherMaterial_ = row.other;
        inputOtherMaterial_ = row.input;
        connect(material_, &QComboBox::activated, this, [this](int index) {
            logic_->MaterialChosen(index);
            Refresh();
        });
        connect(otherMaterial_, &QPushButton::clicked, this, [this] { PickOtherMaterial(); });
        connect(inputOtherMaterial_, &QPushButton::clicked, this, [this] { PickOtherMaterial(); });
        form_->addRow(QStringLiteral("Материал пружины"), row.layout);
    }
    // The form in place, then OK, Cancel and Help below it; Enter in a field runs the search, as the button does.
    void addButtons() {
        layout_->addLayout(form_);
        auto* buttons = new QHBoxLayout;
        const auto [okButton, cancel, help] = MakeFormButtons(this);
        ok_ = okButton;
        connect(ok_, &QPushButton::clicked, this, [this] { ClickOk(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [this] { plugin_.ShowHelp(helpContext_); });
        buttons->addStretch();
        buttons->addWidget(ok_);
        buttons->addWidget(cancel);
        buttons->addWidget(help);
        layout_->addLayout(buttons);
    }
    void fieldChanged(ProjectField field, const QString& text) {
        logic_->FieldChanged(field, text);
        Refresh();
    }
    // Red, focused and unselected: a refused click's field.
    void focusRefused(QLineEdit* edit) {
        edit->deselect();
        edit->setFocus();
    }
    // A key the field acts on itself (true: taken).
    virtual bool stepKey(ProjectField, QLineEdit*, QKeyEvent*) { return false; }
    // Whether the field the logic names takes the focus after a click with this outcome.
    virtual bool refocusAfter(DesignClick click) const { return click == DesignClick::Refused; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto at = std::find(edits_.begin(), edits_.end(), edit);
        if (edit == nullptr || at == edits_.end()) return QDialog::eventFilter(watched, event);
        const auto field = ProjectField(at - edits_.begin());
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (stepKey(field, edit, key)) return true;
            const KeyHandling handling = FilterTypedKey(
                edit, key, [this, field](const QString& text, QChar c) { return logic_->FilterKey(field, text, c); });
            if (handling == KeyHandling::Replaced) fieldChanged(field, edit->text());
            return handling == KeyHandling::Dropped || handling == KeyHandling::Replaced;
        }
        if (FieldLeft(edit, event, [&] {
                const bool valid = logic_->FieldChanged(field, edit->text());
                Refresh();
                return valid;
            }))
            return false;
        if (event->type() == QEvent::FocusIn && !logic_->AutoSelect(field)) edit->deselect();
        return false;
    }

    SpringPlugin& plugin_;
    std::unique_ptr<FormLogic> logic_;
    QVBoxLayout* layout_ = nullptr;
    QFormLayout* form_ = nullptr;

private:
    int helpContext_;
    std::array<QLineEdit*, ProjectFieldCount> edits_{};
    QComboBox* material_ = nullptr;
    QPushButton* otherMaterial_ = nullptr;
    QPushButton* inputOtherMaterial_ = nullptr;  // shown while the material picker is open
    QPushButton* ok_ = nullptr;
    SearchWait wait_;
};

}  // namespace plugins::spring
