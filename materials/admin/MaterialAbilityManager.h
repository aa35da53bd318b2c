#pragma once
// The review window "Велмира": materials whose instances were all deleted or forbidden, or whose flag is off while
// they have usable instances, with a check box over each material's flag ("Применяемость") written at once.

#include "materials/forms/ManagedForm.h"

#include "platform/objectmodel/Object.h"

#include <QList>

#include <vector>

class QAction;
class QTableWidget;

namespace materials {

class TMaterialAbilityManagerLogic {
public:
    // The materials ordered by their display value.
    explicit TMaterialAbilityManagerLogic(const std::vector<om::Object*>& materials);
    int Count() const { return int(rows_.size()); }
    om::Object* Material(int row) const { return row >= 0 && row < Count() ? rows_[size_t(row)] : nullptr; }
    QString Text(int row) const;
    bool Ability(int row) const;
    void SetAbility(int row, bool on);
    void SetAll(bool on);
    // "Подробнее...": the material's information window.
    void Inform(int row) const;
    static QString HeaderText();

private:
    std::vector<om::Object*> rows_;
};

class TfrmMaterialAbilityManager : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmMaterialAbilityManager(const std::vector<om::Object*>& materials, QWidget* parent = nullptr);
    TMaterialAbilityManagerLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    QAction* Action(const QString& name) const;

private:
    void Fill();
    void UpdateActions();

    TMaterialAbilityManagerLogic logic_;
    QTableWidget* grid_ = nullptr;
    QList<QAction*> actions_;
    bool filling_ = false;
};

// Shows the window modally over the materials.
void RunMaterialAbilityManager(const std::vector<om::Object*>& materials);

}  // namespace materials
