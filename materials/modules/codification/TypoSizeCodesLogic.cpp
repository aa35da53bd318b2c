/*
 * Keeps the list of a sortament's typo-size values and edits their codes and code width. Setting
 * the sortament, a switch or the filter stores the input and ends in Rebuild, which filters and
 * sorts the model's values into rows_, keeps the focus where it can and calls OnChanged. rows_
 * holds plain pointers into the model, so the list is only as current as the last Rebuild. Edits
 * enter through SetCode, which writes a code or passes an emptied one on to DeleteCode.
 */
#include "materials/modules/codification/TypoSizeCodesLogic.h"

#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"

#include <algorithm>
#include <set>

namespace materials {

void TTypoSizeCodesLogic::SetCodificationObject(om::Object* codificationObject) {
    codificationObject_ = codificationObject;
    om::Object* size = LinkOf(LinkOf(codificationObject, u"nativeObject"), u"typoSizeValue");
    // Without a typo-size the sortament and the rows stay as they were, yet SortamentFixed already
    // answers true for a non-null object.
    if (!size) return;
    SetSortament(LinkOf(size, u"sortament"));
    const auto it = std::find(rows_.begin(), rows_.end(), size);
    focused_ = it == rows_.end() ? -1 : int(it - rows_.begin());
}

void TTypoSizeCodesLogic::SetSortament(om::Object* sortament) {
    sortament_ = sortament;
    Rebuild();
    focused_ = rows_.empty() ? -1 : 0;
}

QString TTypoSizeCodesLogic::SortamentText() const { return TextOf(sortament_, u"nameAndDocument"); }

int TTypoSizeCodesLogic::Width() const {
    auto* sortament = ModelCast<TSortament>(sortament_);
    if (!sortament) return 0;
    TCodificationTable* table = sortament->baseCodificationTable();
    return table ? table->codeSize() : TSortament::defaultCodeSize();
}

void TTypoSizeCodesLogic::SetWidth(int width) {
    auto* sortament = ModelCast<TSortament>(sortament_);
    TCodificationTable* table = sortament ? sortament->baseCodificationTable() : nullptr;
    // Existing codes are not rewritten: after a change from 2 to 3 a code "07" stays and
    // WrongWidth reports it.
    if (!table || width < 1 || table->codeSize() == width) return;
    table->setCodeSize(width);
    if (OnChanged) OnChanged();
}

void TTypoSizeCodesLogic::SetOnlyAssigned(bool on) {
    onlyAssigned_ = on;
    Rebuild();
}

void TTypoSizeCodesLogic::SetWithInstances(bool on) {
    withInstances_ = on;
    Rebuild();
}

void TTypoSizeCodesLogic::SetFilter(const QString& text) {
    filter_ = text.toUpper();
    Rebuild();
}

void TTypoSizeCodesLogic::Rebuild() {
    // Must be read before the rows are cleared, since FocusedValue looks the index up in rows_.
    om::Object* focused = FocusedValue();
    rows_.clear();
    auto* sortament = ModelCast<TSortament>(sortament_);
    if (sortament) {
        for (TTypoSizeValue* size : sortament->typoSizeValue()) {
            if (withInstances_ && size->sortamentEx().Count() == 0) continue;
            if (onlyAssigned_ && TypoSizeCodeOf(size).isEmpty()) continue;
            if (!filter_.isEmpty() && !size->itemValue().toUpper().contains(filter_)) continue;
            rows_.push_back(size);
        }
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](om::Object* a, om::Object* b) { return IntOf(a, u"itemOrder") < IntOf(b, u"itemOrder"); });
    }
    // The value focused before stays focused.
    const auto it = std::find(rows_.begin(), rows_.end(), focused);
    focused_ = it != rows_.end() ? int(it - rows_.begin()) : rows_.empty() ? -1 : 0;
    if (OnChanged) OnChanged();
}

om::Object* TTypoSizeCodesLogic::FocusedValue() const {
    return focused_ >= 0 && focused_ < int(rows_.size()) ? rows_[size_t(focused_)] : nullptr;
}

QString TTypoSizeCodesLogic::CodeOf(om::Object* value) const { return TypoSizeCodeOf(ModelCast<TTypoSizeValue>(value)); }

bool TTypoSizeCodesLogic::WrongWidth(om::Object* value) const {
    const QString code = CodeOf(value);
    return !code.isEmpty() && code.size() != Width();
}

QString TTypoSizeCodesLogic::SetCode(om::Object* value, const QString& text) {
    auto* size = ModelCast<TTypoSizeValue>(value);
    if (!size) return {};
    if (text.isEmpty()) {
        // While only assigned codes are listed, emptying the text changes nothing and still
        // returns no refusal.
        if (!CodeOf(size).isEmpty() && !onlyAssigned_) DeleteCode(size);
        return {};
    }
    const QString refusal = CheckTypoSizeCode(size, text);
    if (!refusal.isEmpty()) return refusal;
    if (CodeOf(size) != text) SetTypoSizeCode(size, text);
    // The rows are not rebuilt here, so the edited value keeps its place in the list.
    if (OnChanged) OnChanged();
    return {};
}

bool TTypoSizeCodesLogic::DeleteCode(om::Object* value) {
    auto* size = ModelCast<TTypoSizeValue>(value);
    TCodificationCode* code = size ? size->codificationCode() : nullptr;
    if (!code) return false;
    bool deleted = false;
    if (Delete) {
        deleted = Delete(code);
    } else {
        // Taken before the code is deleted, because it is reached through the code; the entry goes
        // too once its last code is gone.
        TSubObjectInTable* entry = code->inTable();
        code->deleteObject();
        if (entry && entry->CodificationCode().Count() == 0) entry->deleteObject();
        deleted = true;
    }
    // Runs even when Delete answered false, so OnChanged is called and listeners can show the kept
    // code again.
    Rebuild();
    return deleted;
}

}  // namespace materials
