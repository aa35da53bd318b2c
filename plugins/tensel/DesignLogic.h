#pragma once

// The behaviour of the extension spring's design form: class, category, material, outer diameter,
// clearance, both hook lengths, F0, F1, F2 and the wanted stroke and length, their validation, the
// loading of a saved "*.ces" file, and the design search behind "OK".

#include "plugins/pressel/ProjectCalcLogic.h"
#include "plugins/spring/DesignSearch.h"
#include "plugins/tensel/ExtensionCalc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace plugins::spring {
class MaterialPicker;
class SpringPlugin;
}  // namespace plugins::spring

namespace plugins::tensel {

enum class DesignField { Klass, Type, Diam, Clearance, LeftHook, RightHook, F0, F1, F2, H, L2 };
inline constexpr int DesignFieldCount = 11;

// The values of a "*.ces" file, in its line order.
struct InputData {
    QString materialName;
    int Klass = 0;
    int Typ = 0;
    double Clearance = 0, D1 = 0, L_Right_Hook = 0, L_Left_Hook = 0, F0 = 0, F1 = 0, F2 = 0, targetH = 0,
           targetL2 = 0;
    spring::InputDataTail tail;  // G, Ro, the other material's stress, ΔN, n, d, L0
};
// The relative inertial clearance the design form takes.
bool ClearanceAccepted(double value);
// Reads the 19 lines (reals with a point). PluginError naming the line that is missing, is no number, or is a
// number its field would not take.
InputData ReadInputData(spring::InputDataLines& in);
// The same from the bytes of a file (Windows-1251).
InputData ParseInputData(const QByteArray& bytes);
// The material of a loaded file as the box is to take it: the name as read when `entries` hold it
// (trimmed), else without the part from its last "-" when that "-" is neither first nor last.
QString LoadedMaterialName(const QString& name, const QStringList& entries);

using DesignClick = spring::DesignClick;

class DesignLogic {
public:
    DesignLogic(ExtensionCore& core, spring::SpringPlugin& plugin);
    virtual ~DesignLogic() = default;

    QString Text(DesignField field) const { return texts_[int(field)]; }
    bool IsRed(DesignField field) const { return red_[int(field)]; }
    bool AutoSelect(DesignField field) const { return !red_[int(field)]; }
    // A field's text changed or the field is left. False: the field takes the focus back.
    virtual bool FieldChanged(DesignField field, const QString& text);
    // What a key typed into a field becomes (backspace is '\b'); nothing when it is dropped.
    virtual std::optional<QChar> FilterKey(DesignField field, const QString& text, QChar key) const;

    QStringList MaterialEntries() const { return materials_.Entries(); }
    int MaterialIndex() const { return materials_.Index(); }
    void MaterialChosen(int index) { materials_.Chosen(core_.state, index); }
    bool OtherMaterialButtonVisible() const { return materials_.OtherButtonVisible(); }
    bool OkEnabled() const { return materials_.OkEnabled(); }
    void PickOtherMaterial(spring::MaterialPicker& picker, QWidget* owner) {
        materials_.PickOther(core_.state, picker, owner);
    }

    // "OK": `waitWindow(true)` before the search, `waitWindow(false)` after it, also when it stops.
    spring::DesignClick ClickOk(const std::function<void(bool)>& waitWindow = {});
    // The fields that turned red and the one that takes the focus after a refused click.
    std::optional<DesignField> FocusField() const { return focus_; }

    // "Загрузить данные": nothing is read for an empty name; PluginError naming a file that cannot be
    // read, and then nothing changes.
    virtual void LoadInputData(const QString& fileName);

    ExtensionCore& Core() { return core_; }
    spring::SpringPlugin& Plugin() { return plugin_; }

    int searchRoundLimit = spring::StrokeSearchRoundLimit;

protected:
    void show(DesignField field, const QString& text) { texts_[int(field)] = text; }
    void showAll();
    // Applies a file's values to the state and the fields (the check form keeps its ΔN).
    void applyInputData(const InputData& data);

    ExtensionCore& core_;
    spring::SpringPlugin& plugin_;
    std::optional<DesignField> focus_;
    bool red_[DesignFieldCount] = {};

private:
    void fillMaterialBox();
    bool lengthHoldsHooks() const;

    QString texts_[DesignFieldCount];
    spring::MaterialBox materials_;
};

}  // namespace plugins::tensel
