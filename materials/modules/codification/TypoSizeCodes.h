#pragma once
// The typo-size codes window (TfrmCodificationTSV, "Кодификация типоразмеров") with its frame (TframeTSVCodes): the
// sortament, its code width, its typo-sizes with their editable codes, the filter and the four commands; and the
// sortament choice (TfrmSortamentSelect, "Выбор сортамента").

#include "materials/forms/ManagedForm.h"
#include "materials/modules/codification/TypoSizeCodesLogic.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace materials {

class TframeTSVCodes : public QWidget {
    Q_OBJECT
public:
    explicit TframeTSVCodes(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TframeTSVCodes() override;

    TTypoSizeCodesLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    QSpinBox* WidthEdit() const { return width_; }
    QLineEdit* FilterEdit() const { return filter_; }
    QAction* ActionOnlyAssigned() const { return onlyAssigned_; }
    QAction* ActionDeleteCode() const { return deleteCode_; }
    QAction* ActionLocator() const { return locator_; }
    QAction* ActionAbility() const { return ability_; }
    // Reads the sortament, the width and the list again.
    void Refresh();
    void UpdateActions();
    // A code typed into the grid: stored, or refused with the error box and the old code back.
    void CodeEdited(int row, const QString& text);

private:
    TTypoSizeCodesLogic logic_;
    TCatalogSpace& space_;
    QLineEdit* sortament_ = nullptr;
    QToolButton* choose_ = nullptr;
    QLabel* count_ = nullptr;
    QSpinBox* width_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QAction* onlyAssigned_ = nullptr;
    QAction* deleteCode_ = nullptr;
    QAction* locator_ = nullptr;
    QAction* ability_ = nullptr;
    bool filling_ = false;
};

class TfrmCodificationTSV : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmCodificationTSV(TCatalogSpace& space, QWidget* parent = nullptr);
    TframeTSVCodes& Frame() const { return *frame_; }

private:
    TframeTSVCodes* frame_ = nullptr;
};

// The window for a codification object (its sortament fixed) or none (the user chooses the sortament).
void ShowTypoSizeCodes(TCatalogSpace& space, om::Object* codificationObject);
// The sortament choice, starting at a sortament; none when cancelled.
om::Object* SelectSortament(TCatalogSpace& space, om::Object* start);

}  // namespace materials
