#pragma once
// The applicability editor (TfrmAbilityEditor): switches the applicability of every material and sortament
// instance below one catalog object at once, in one undo block the user confirms with "O&K" or takes back with
// "&Закрыть". The logic collects the materials and instances by the tree the object was chosen in and writes
// the choice; the window is two radio groups over it.
//
//   ExecuteAbilityEditor(space, tkMaterial, steelGroup);   // modal; commits or rolls back its undo block

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ManagedForm.h"

#include <vector>

class QRadioButton;
class QStackedWidget;

namespace materials {

// What "O&K" does to the instances while switching materials off.
enum TAbilityInstanceChoice : int {
    aicAllowed = 0,     // 'Установить статус "Разрешен к применению"' (switching on)
    aicRestricted = 1,  // 'Установить статус "Ограниченно разрешен"' (switching on)
    aicForbidden = 2,   // 'Установить статус "Запрещен к применению"' (switching off)
    aicDelete = 3,      // "Удалить" (switching off)
};

// The materials and sortament instances below an object of a tree of the kind (0 materials, 1 processings,
// 2 shapes, 3 to 5 documents on materials, sortaments and technical conditions, 6 sortaments); nothing for other
// kinds. Groups give everything below them at any depth; instances are loaded from the database in blocks when the
// system belongs to an object space.
struct TAbilityObjects {
    std::vector<om::Object*> Materials;
    std::vector<om::Object*> Instances;
};
TAbilityObjects CollectAbilityObjects(TCatalogSpace& space, int treeKind, om::Object* object);

// Writes the choice: materials' `ability` 1 (on) or 0 (off); instances from the last to the first get status 0 or 1
// (on) or 2 (off), or are deleted with their pair listed for the applicability update ("Удалить").
void ApplyAbilityChoice(const TAbilityObjects& objects, bool materialsOn, TAbilityInstanceChoice instances);

class TfrmAbilityEditor : public TManagedForm {
    Q_OBJECT
public:
    TfrmAbilityEditor(TCatalogSpace& space, int treeKind, om::Object* object, QWidget* parent = nullptr);

    bool MaterialsOn() const;
    void SetMaterialsOn(bool on);
    TAbilityInstanceChoice InstanceChoice() const;
    void SetInstanceChoice(TAbilityInstanceChoice choice);
    // "O&K": collects and writes under the SQL-wait cursor, then closes with OK.
    void Confirm();

private:
    TCatalogSpace& space_;
    int treeKind_;
    om::Object* object_;
    QRadioButton* rbOn_ = nullptr;
    QRadioButton* rbOff_ = nullptr;
    QRadioButton* rbAllowed_ = nullptr;
    QRadioButton* rbRestricted_ = nullptr;
    QRadioButton* rbForbidden_ = nullptr;
    QRadioButton* rbDelete_ = nullptr;
    QStackedWidget* pages_ = nullptr;
};

// Nothing for no object. Otherwise the editor runs modally inside an undo block of the space, committed after
// "O&K" and rolled back otherwise; true after "O&K".
bool ExecuteAbilityEditor(TCatalogSpace& space, int treeKind, om::Object* object);

}  // namespace materials
