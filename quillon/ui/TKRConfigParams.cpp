// The fastener-set configurator's parameter boxes (thickness, thread, pitches, view) and the parameter-table window
// of an element.
#include "quillon/ui/TKRConfig.h"

#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Attribute.h"
#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"

#include <set>

namespace quillon {

// --- Parameter boxes --------------------------------------------------------------------------------------------

void TKRConfigForm::refillSteps(const QString& diameter) {
    // Both step lists must belong to the chosen diameter before a step is picked from them, so
    // callers refill first and select afterwards.
    GetStepsForDiameter(diameter, &steps_, &secondSteps_);
}

// Returns true when the caller may go on. Without positioning there is nothing to lose and no
// question is asked.
bool TKRConfigForm::askLoseReferenceObjects() {
    if (!FWasPositioning)
        return true;
    if (ShowMessage(Tr(QStringLiteral("Изменение этого параметра приведет к потере опорных объектов. Продолжить?")),
                    ProductTitle(), MsgIcon::Warning, MsgButtons::YesNo) != kMsgYes)
        return false;
    // Consent drops the positioning, so the next change does not ask again, and UpdateWarnings can
    // once more demand reference objects in a solid document.
    FWasPositioning = false;
    return true;
}

void TKRConfigForm::applyBoxes(bool keepFilters) {
    // An index outside the list, such as -1 for no view, sends an empty view name to the model.
    const QString view = viewIndex_ >= 0 && viewIndex_ < viewObjects_.size() ? viewObjects_[viewIndex_] : QString();
    // The second step counts only while its box is visible. Otherwise 0 is sent, whatever text the
    // hidden box still holds.
    const bool second = controls_.Visible(QStringLiteral("cbTKRSecondThreadStep"));
    model_.SetParametrs(view, TextToFloat(packLength_), TextToFloat(diameter_), TextToFloat(step_),
                        second ? TextToFloat(secondStep_) : 0, keepFilters);
}

void TKRConfigForm::PackLengthApply() {
    // Empty text, text that is not a number, a negative value and a refused question all end in
    // PackLengthLeave, which puts the model's value back in the box. Zero is accepted.
    if (packLength_.trimmed().isEmpty()) {
        PackLengthLeave();
        return;
    }
    double value = 0;
    if (!TryStrToFloatAnySep(packLength_, value) || value < 0) {
        PackLengthLeave();
        return;
    }
    if (!askLoseReferenceObjects()) {
        PackLengthLeave();
        return;
    }
    // The thickness is already in packLength_, so all boxes are sent to the model together.
    // Buttons and warnings are refreshed afterwards because they are computed from the model.
    applyBoxes(true);
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

void TKRConfigForm::PackLengthLeave() {
    packLength_ = DotText(model_.TKRPackWidth());
    emit ParamsChanged();
}

void TKRConfigForm::DiameterChosen(const QString& text) {
    // Both the number and the text must match for the choice to be ignored. Picking "10.0" while
    // the box holds "10" still goes through, although the diameter is the same.
    if (TextToFloat(text) == model_.TKRThreadDiameter() && text == diameter_)
        return;
    // Joints with holes skip the question. After a refusal the box returns to the model's diameter
    // and the step lists have not been touched yet.
    if (!IsApertureJoint(FJoiningType) && !askLoseReferenceObjects()) {
        diameter_ = DotText(model_.TKRThreadDiameter());
        emit ParamsChanged();
        return;
    }
    diameter_ = text;
    refillSteps(text);
    const QString current = DotText(model_.TKRThreadStep());
    // The model's step is kept if the new diameter offers it, otherwise the last entry is taken:
    // 1.5 against a list of 1, 1.25 and 1.75 gives 1.75.
    step_ = steps_.contains(current) ? current : steps_.back();
    secondStep_ = secondSteps_.contains(current) ? current : secondSteps_.back();
    applyBoxes(true);
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

void TKRConfigForm::StepChosen(const QString& text) {
    step_ = text;
    // Only this value goes to the model, unlike a change of diameter, which sends all boxes again
    // because the steps change with it.
    model_.SetTKRThreadStep(TextToFloat(text));
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

void TKRConfigForm::SecondStepChosen(const QString& text) {
    secondStep_ = text;
    model_.SetTKRSecondThreadStep(TextToFloat(text));
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

void TKRConfigForm::ViewChosen(int index) {
    if (index < 0 || index >= viewObjects_.size())
        return;
    viewIndex_ = index;
    // viewObjects_ holds the untranslated names that the model understands, while views_ holds the
    // translated ones for display. The same index serves both lists.
    model_.SetTKRView2D(viewObjects_[index]);
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

// Works in the opposite direction to applyBoxes: the model's values are copied into the boxes, for
// use when the set has changed other than through them.
void TKRConfigForm::FillParamsAccordingTKRMgr() {
    packLength_ = DotText(model_.TKRPackWidth());
    const QString diameter = DotText(model_.TKRThreadDiameter());
    // A diameter that is not in the list leaves the box unchanged. The steps are refilled only
    // when the diameter really changes or when no list has been loaded yet.
    if (diameters_.contains(diameter) && diameter != diameter_) {
        diameter_ = diameter;
        refillSteps(diameter_);
    } else if (steps_.isEmpty()) {
        refillSteps(diameter_);
    }
    const QString step = DotText(model_.TKRThreadStep());
    step_ = steps_.contains(step) ? step : steps_.back();
    const QString second = DotText(model_.TKRSecondThreadStep());
    secondStep_ = secondSteps_.contains(second) ? second : secondSteps_.back();
    if (!viewObjects_.isEmpty()) {
        const int at = viewObjects_.indexOf(model_.TKRView2D());
        // If the model's view is not offered, the box falls back to the first entry.
        viewIndex_ = at >= 0 ? at : 0;
    }
    refreshElementButtons();
    UpdateWarnings();
    FillTKRtlParamsFromPT();
    emit ParamsChanged();
}

void TKRConfigForm::refreshViewList() {
    if (is3D() || !controls_.Visible(QStringLiteral("cbTKRView2D")))
        return;
    int at = viewObjects_.indexOf(model_.TKRView2D());
    // The displayed name is saved before the lists are cleared, so the same view can be found
    // again at its new position. QList::value returns an empty string when there is no such entry.
    const QString shown = views_.value(at >= 0 ? at : 0);
    views_.clear();
    viewObjects_.clear();
    const TViewArray offered = model_.AvailableViews();
    // Names are added to both lists in the same step, which keeps their indexes parallel.
    for (int view = 0; view < kViewCount; ++view)
        if (offered[std::size_t(view)]) {
            views_.push_back(TranslateDataString(ViewName(view)));
            viewObjects_.push_back(ViewName(view));
        }
    at = views_.indexOf(shown);
    // The former view stays selected if it is still offered, otherwise the first one is taken, and
    // -1 marks an empty list. The model is told only when its own view differs from the result.
    viewIndex_ = views_.isEmpty() ? -1 : (at >= 0 ? at : 0);
    if (viewIndex_ >= 0 && viewObjects_[viewIndex_] != model_.TKRView2D())
        model_.SetTKRView2D(viewObjects_[viewIndex_]);
    emit ParamsChanged();
}

// --- Parameter-table window ------------------------------------------------------------------------------------

void TKRConfigForm::FillFiltersAccordingTKRConfig() {
    // This also runs as a callback of the table window, so it checks that the window, the table
    // and the double-click state are still there before it touches them.
    if (!FTKRContentDblClicked || !forms_ || !forms_->PTForm() || !ptTable_)
        return;
    // The selected row is normally a table row inside the element, so the element that owns the
    // attributes is found by climbing the tree.
    QStandardItem* element = elementOf(selectedContent_);
    if (!element)
        return;
    const Element* owner = model_.GetElementByIH(reinterpret_cast<InstanceHolder*>(element->data(HolderRole).value<quintptr>()));
    if (!owner)
        return;
    ParamTableForm& window = *forms_->PTForm();
    for (int col = 0; col < ptTable_->ColCount(); ++col)
        if (const Attribute* attribute = owner->FindAttrByPTandCol(ptTable_, col)) {
            const int type = attribute->AttrType();
            // Diameters and thread steps are set for the whole set in the parameter boxes. Their
            // columns are locked so that a filter in one element's table cannot depart from them.
            if (type == atPivotDiameter || type == atThreadStep || type == atSecondThreadStep || type == atDiameter ||
                type == atNutThreadStep)
                window.LockFilter(col);
        }
}

// Has two entries. With false it builds a new window for the table of the selected row, and with
// true it returns to the window left open for a measurement and hands it the measured value.
void TKRConfigForm::ShowPT(bool afterMeasure) {
    if (!forms_ || !fSISystemState)
        return;
    ParamTableForm* window = forms_->PTForm();
    ParamTable* table = ptTable_;
    if (afterMeasure) {
        if (!window)
            return;
        QString measured;
        // The value is cut from the text of the main window: "<MEASURE>12.5</MEASURE>" yields
        // 12.5. Without the marks the window hides its measurement display.
        if (ExtractBetween(QStringLiteral("<MEASURE>"), QStringLiteral("</MEASURE>"), main_.Parametr, measured))
            window->ShowMeasureValue(measured);
        else
            window->HideMeasureValue();
    } else {
        if (!selectedContent_)
            return;
        table = reinterpret_cast<ParamTable*>(selectedContent_->data(TableRole).value<quintptr>());
        if (!table)
            return;
        // The table is remembered because the filter callback and a later return from measuring
        // both read ptTable_ and not the selection.
        ptTable_ = table;
        table->GenerateTable();
        forms_->FreePTForm();
        window = forms_->CreatePTForm(fSISystemState);
        std::set<int> hidden;
        // In the table named "Отображение" the column shown as "Вид" is hidden, as the view is
        // chosen in its own box. The search ends at the first match.
        if (table->OrtName() == QStringLiteral("Отображение"))
            for (int c = 0; c < table->ColCount(); ++c)
                if (ParameterDisplayName(table->GetColName(c)) == QStringLiteral("Вид")) {
                    hidden.insert(c);
                    break;
                }
        window->AssignPT(table, fSISystemState, hidden);
        // The flag has to be set before the window is filled, since the callback does nothing
        // while it is false.
        FTKRContentDblClicked = true;
        window->SetFillTableFromPTCallBack([this] { FillFiltersAccordingTKRConfig(); });
        window->FillTableFromPT();
        AttributeSequenceManager::SetColAttrSequence(table->NodeData().OID(), table->OrtName(), window->FilterLayout(),
                                                     window->TableLayout(), *table);
        window->FilterColumnMoved();
        // The locks are applied again once the column sequence is in place, so they do not depend
        // on when the window ran the callback.
        FillFiltersAccordingTKRConfig();
        QStandardItem* element = elementOf(selectedContent_);
        // The prefilter is static state of Content and not part of the window, so it must be
        // emptied again when the window is released below.
        if (const Element* owner = element ? model_.GetElementByIH(reinterpret_cast<InstanceHolder*>(
                                                 element->data(HolderRole).value<quintptr>()))
                                           : nullptr)
            Content::SetPreFilter(owner->Prefilter());
    }
    if (!table)
        return;
    const int result = window->ShowModal();
    // For a measurement the window, its table and the prefilter are all kept, so that ShowPT(true)
    // can continue where the user left off. Other results release the window.
    if (result == ParamTableForm::mrMeasure) {
        main_.OnPaintShouldWork = false;
    } else {
        if (result == ParamTableForm::mrOk || result == ParamTableForm::mrDoubleClick || result == 44) {
            // An accepted row is first written to the instance's attributes, then the table is
            // noted as changed, and only then does the model work through the change list.
            table->NodeData().GetInstanceHolder()->SetAttrValuesFromPT();
            model_.ChangeList().Add(table);
            model_.ChangeSelection();
            // The callback is removed on acceptance, so no further fill of this window locks
            // columns for the element.
            window->SetFillTableFromPTCallBack(nullptr);
            FTKRContentDblClicked = false;
        }
        forms_->FreePTForm();
        Content::SetPreFilter(QString());
    }
    model_.ChangeList().Add(table);
    FillTKRtlParamsFromPT();
    UpdateWarnings();
}

}  // namespace quillon
