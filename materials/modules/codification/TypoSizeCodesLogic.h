#pragma once
// The behaviour of the typo-size codes frame (TframeTSVCodes): the sortament whose typo-size codes are edited, its
// code width, the typo-size values with their codes (only those with codes, or only those with instances, and a
// filter on the value's text), and the editing and deletion of a code. The typo-size codes window
// (TfrmCodificationTSV, "Кодификация типоразмеров") and the setup window host it.

#include "materials/catalog/core/CatalogSpace.h"

#include <functional>
#include <vector>

namespace materials {

class TTypoSizeCodesLogic {
public:
    // Opened from a coded instance: its sortament, fixed, with its typo-size focused.
    void SetCodificationObject(om::Object* codificationObject);
    bool SortamentFixed() const { return codificationObject_ != nullptr; }
    void SetSortament(om::Object* sortament);
    om::Object* Sortament() const { return sortament_; }
    QString SortamentText() const;
    // The width of the sortament's codes (0 without a sortament); a change is stored into its table.
    int Width() const;
    void SetWidth(int width);

    void SetOnlyAssigned(bool on);
    void SetWithInstances(bool on);
    void SetFilter(const QString& text);
    bool OnlyAssigned() const { return onlyAssigned_; }
    bool WithInstances() const { return withInstances_; }

    const std::vector<om::Object*>& Rows() const { return rows_; }
    void Rebuild();
    int FocusedRow() const { return focused_; }
    void SetFocusedRow(int row) { focused_ = row; }
    om::Object* FocusedValue() const;

    QString CodeOf(om::Object* value) const;
    // Drawn red: a code whose width differs from the sortament's.
    bool WrongWidth(om::Object* value) const;
    // Stores an edited code: the refusal (translated) with the old code kept, or empty. An emptied code asks for
    // the code's deletion (or keeps it while only assigned codes are listed).
    QString SetCode(om::Object* value, const QString& text);
    bool DeleteCode(om::Object* value);

    // The deletion of a code (the deletion window); unset: a plain deletion.
    std::function<bool(om::Object* code)> Delete;
    // Told after every change of the list.
    std::function<void()> OnChanged;

private:
    om::Object* codificationObject_ = nullptr;
    om::Object* sortament_ = nullptr;
    bool onlyAssigned_ = false;
    bool withInstances_ = false;
    QString filter_;
    std::vector<om::Object*> rows_;
    int focused_ = -1;
};

}  // namespace materials
