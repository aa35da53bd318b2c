#pragma once

// The behaviour of the extension spring's design form: class, category, material, outer diameter,
// clearance, both hook lengths, F0, F1, F2 and the wanted stroke and length, their validation, the
// loading of a saved "*.ces" file, and the design search behind "OK".

#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringFormLogic.h"
#include "plugins/tensel/ExtensionCalc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plugins::spring {
class SpringPluginState;
}

namespace plugins::tensel {

using spring::ProjectField;
using spring::ProjectFieldCount;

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

using spring::DesignClick;

class ProjectCalcLogic : public spring::SpringDesignLogic {
public:
    ProjectCalcLogic(ExtensionCore& core, spring::SpringPluginState& plugin);

    // A field's text changed or the field is left. False: the field takes the focus back.
    virtual bool FieldChanged(ProjectField field, const QString& text);
    // What a key typed into a field becomes (backspace is '\b'); nothing when it is dropped.
    virtual std::optional<QChar> FilterKey(ProjectField field, const QString& text, QChar key) const;

    // "OK": `waitWindow(true)` before the search, `waitWindow(false)` after it, also when it stops.
    spring::DesignClick ClickOk(const std::function<void(bool)>& waitWindow = {});

    // "Загрузить данные": nothing is read for an empty name; PluginError naming a file that cannot be
    // read, and then nothing changes.
    virtual void LoadInputData(const QString& fileName);

    ExtensionCore& Core() { return core_; }

protected:
    void showAll();
    // Applies a file's values to the state and the fields (the check form keeps its ΔN).
    void applyInputData(const InputData& data);

    ExtensionCore& core_;

private:
    void fillMaterialBox();
    bool lengthHoldsHooks() const;
};

}  // namespace plugins::tensel
