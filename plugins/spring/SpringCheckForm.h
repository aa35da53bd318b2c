#pragma once

// The check form both spring plug-ins build on their design form `Base`: the fields of the existing spring
// shown from the check's logic, each with its picker (a field without one is only shown), a changed field
// checked and keeping the focus when refused, and "OK" running the check; a check that passed shows the
// check report and then the drawing, whose confirmation ends the road. Each form adds its fields, says
// which keys they take, and names its drawing (the report is its spring's check report).
//
//   class VerifyCalcWindow : public spring::SpringCheckForm<ProjectCalcWindow, VerifyCalcLogic> { ... };

#include "plugins/spring/ExistingSpring.h"
#include "plugins/spring/FormControls.h"
#include "plugins/spring/PickerWindows.h"
#include "plugins/spring/SpringDrawingWindow.h"
#include "plugins/spring/SpringPlugin.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::spring {

// What follows a check that passed, in both spring plug-ins: the spring's check report in the report preview,
// then the drawing `makeDrawing` gives. True when the drawing was confirmed (the form then
// closes with OK); false sets the plug-in's result-cancelled flag. The callbacks see each window before
// it is shown modally.
bool ShowCheckRoad(SpringPlugin& plugin, SpringCore& core, QWidget* form,
                   const std::function<std::unique_ptr<SpringDrawingWindow>()>& makeDrawing,
                   const std::function<void(ReportPreviewWindow&)>& previewShown,
                   const std::function<void(SpringDrawingWindow&)>& drawingShown);

template <class Base, class CheckLogicT> class SpringCheckForm : public Base {
public:
    using Base::Edit;
    // The edit of a check field; none for a field the form does not show.
    QLineEdit* Edit(VerifyField field) const { return checkEdits_[std::size_t(field)]; }

    // "OK": the check; on success the report preview and then the drawing.
    void ClickOk() override {
        CheckClick click = CheckClick::Ignored;
        this->plugin_.Guard([this, &click] {
            click = checkLogic().ClickOk();
            this->Refresh();
            if (click == CheckClick::Refused && checkLogic().FocusField()) {
                this->focusRefused(this->Edit(*checkLogic().FocusField()));
            }
        });
        if (click == CheckClick::Checked) {
            showCheck();
        }
    }
    void Refresh() override {
        Base::Refresh();
        for (std::size_t f = 0; f < checkEdits_.size(); ++f) {
            QLineEdit* edit = checkEdits_[f];
            if (edit != nullptr && edit->text() != checkLogic().Text(VerifyField(f))) {
                edit->setText(checkLogic().Text(VerifyField(f)));
            }
        }
    }

    // Called with each window of the road before it is shown modally (tests act on them there).
    std::function<void(ReportPreviewWindow&)> previewShown;
    std::function<void(SpringDrawingWindow&)> drawingShown;

protected:
    using Base::Base;

    // The check form over the design form's rows, as both springs have it: the forces F1, F2 and the wanted stroke
    // and length hidden, then the existing spring's wire diameter, working coils and coils added or taken, each with
    // its picker.
    void addExistingSpringFields() {
        this->setObjectName(QStringLiteral("TFormVerifyCalc"));
        for (ProjectField f : {ProjectField::F1, ProjectField::F2, ProjectField::H, ProjectField::L2}) {
            this->form_->setRowVisible(this->Edit(f), false);
        }
        addCheckField(VerifyField::Dpr, QStringLiteral("EditDpr"), QStringLiteral("Диаметр проволоки, мм"));
        addCheckField(VerifyField::Ns, QStringLiteral("EditNs"), QStringLiteral("Число рабочих витков пружины"));
        addCheckField(VerifyField::DeltaNs, QStringLiteral("EditDeltaNs"),
                      QStringLiteral("Число витков, которое прибавляется или отнимается\nот числа витков существующей "
                                     "пружины (+/--)"));
    }
    // A field of the check as the form's row `label`; with `picker` it has the button of its picker.
    QLineEdit* addCheckField(VerifyField field, const QString& name, const QString& label, bool picker = true) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        checkEdits_[std::size_t(field)] = edit;
        pickers_[std::size_t(field)] = picker;
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::textEdited, this,
                         [this, field](const QString& text) { checkFieldChanged(field, text); });
        if (picker) {
            AddPickerButton(edit, [this, field] { openPicker(field); });
        }
        this->form_->addRow(label, edit);
        return edit;
    }
    void checkFieldChanged(VerifyField field, const QString& text) {
        QLineEdit* edit = Edit(field);
        const bool keep = !checkLogic().FieldChanged(field, text);
        this->Refresh();
        if (keep && edit->isEnabled() && edit->isVisible()) {
            // An invalid value, or one off the catalogue or the coil scale, keeps the focus without a message.
            KeepFocus(edit);
        }
    }
    // A key typed into a field of the check (true: the field does not take it as it is).
    virtual bool checkKey(VerifyField field, QLineEdit* edit, QKeyEvent* key) = 0;
    // The drawing of the road.
    virtual std::unique_ptr<SpringDrawingWindow> makeDrawing() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A form without one of the fields has no edit for it: only an edit is looked for among them.
        auto* watchedEdit = qobject_cast<QLineEdit*>(watched);
        const auto at = std::find(checkEdits_.begin(), checkEdits_.end(), watchedEdit);
        if (watchedEdit == nullptr || at == checkEdits_.end()) {
            return Base::eventFilter(watched, event);
        }
        QLineEdit* edit = *at;
        const auto field = VerifyField(at - checkEdits_.begin());
        if (event->type() == QEvent::KeyPress) {
            return checkKey(field, edit, static_cast<QKeyEvent*>(event));
        }
        return pickers_[std::size_t(field)]
               && PickerFieldEvent(edit, event, [this, field] { openPicker(field); },
                                   [this, field, edit] { checkFieldChanged(field, edit->text()); });
    }

private:
    CheckLogicT& checkLogic() { return static_cast<CheckLogicT&>(this->Logic()); }
    // The field's picker; a value taken shows and the field takes the focus.
    void openPicker(VerifyField field) {
        if (pickers_[std::size_t(field)] && PickExistingSpring(checkLogic().Existing(), field, this)) {
            this->Refresh();
            Edit(field)->setFocus();
        }
    }
    void showCheck() {
        if (ShowCheckRoad(this->plugin_, checkLogic().Core(), this, [this] { return makeDrawing(); }, previewShown,
                          drawingShown)) {
            this->accept();
        }
    }

    std::array<QLineEdit*, VerifyFieldCount> checkEdits_{};
    std::array<bool, VerifyFieldCount> pickers_{};
};

}  // namespace plugins::spring
