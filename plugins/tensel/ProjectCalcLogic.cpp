/*
 * Turns the texts of the design form into numbers in the shared SpringState, refuses those out of
 * range and starts the design search. Typed texts and loaded files meet in FieldChanged: a load
 * fills the state, shows it, then feeds the shown texts back through the same checks. Class and
 * category choose the material list, so a change of either refills the material box. ClickOk reads
 * the hook texts again and compares the forces before RunDesignSearch works on the same core. Red
 * marks and focus_ name the field that stopped a click.
 */
#include "plugins/tensel/ProjectCalcLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/SpringPluginState.h"

#include <QFile>
#include <QStringDecoder>

#include <utility>

namespace plugins::tensel {

using spring::SearchOutcome;

namespace {

// The material lists by class and category; the extension spring has no class 3.
int materialListIndex(int klass, int typ) {
    // Categories 1 and 2 have one list for both classes, the others one per class: category 3
    // gives 2 in class 1 and 4 in class 2. The default takes whatever is not 1 to 3, so the index
    // stays within 0 to 5.
    switch (typ) {
    case 1: return 0;
    case 2: return 1;
    case 3: return klass == 1 ? 2 : 4;
    default: return klass == 1 ? 3 : 5;
    }
}

// The value of the longest leading part of the text that is a number ("30 мм" is 30).
bool leadingValue(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    // The whole text is tried first and then one character less each time, so the first hit is the
    // longest. A failed try may leave its own number in value: callers must test the result before
    // they use it. Blank text gives false.
    for (qsizetype length = trimmed.size(); length > 0; --length) {
        bool ok = false;
        value = FieldNumberOk(trimmed.left(length), ok);
        if (ok) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The range 0.05 to 0.1 with 0.0001 to spare at each end, so a value a rounding step outside
// either limit still passes.
bool ClearanceAccepted(double value) { return value >= 0.0499 && value <= 0.1001; }

InputData ParseInputData(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1251");
    spring::InputDataLines in(decoder.decode(bytes));
    return ReadInputData(in);
}

InputData ReadInputData(spring::InputDataLines& in) {
    InputData v;
    // The order of the reads is the file format, with the right hook ahead of the left. Twelve
    // lines are read here and the tail takes the rest; two swapped reads would put values into the
    // wrong fields.
    v.materialName = in.Text();
    v.Klass = in.Integer();
    v.Typ = in.Integer();
    // Each value within what its field takes when typed.
    using spring::DesignValue;
    v.Clearance = in.Number(ClearanceAccepted);
    v.D1 = in.Number(DesignValue(ProjectField::Diam));
    v.L_Right_Hook = in.Number(DesignValue(ProjectField::RightHook));
    v.L_Left_Hook = in.Number(DesignValue(ProjectField::LeftHook));
    v.F0 = in.Number(DesignValue(ProjectField::F0));
    v.F1 = in.Number(DesignValue(ProjectField::F1));
    v.F2 = in.Number(DesignValue(ProjectField::F2));
    v.targetH = in.Number(DesignValue(ProjectField::H));
    v.targetL2 = in.Number(DesignValue(ProjectField::L2));
    v.tail = spring::ReadInputDataTail(in);
    return v;
}

QString LoadedMaterialName(const QString& name, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (TrimPrintable(entry) == TrimPrintable(name)) {
            return name;
        }
    }
    const qsizetype dash = name.lastIndexOf(u'-');
    // A dash at either end is left alone, so the cut never gives an empty name. With no match in
    // entries "A-B-C" becomes "A-B", while "A-" stays as it is.
    if (dash > 0 && dash < name.size() - 1) {
        return name.left(dash);
    }
    return name;
}

ProjectCalcLogic::ProjectCalcLogic(ExtensionCore& core, spring::SpringPluginState& plugin)
    : SpringDesignLogic(core, plugin), core_(core) {
    showAll();
    fillMaterialBox();
}

void ProjectCalcLogic::showAll() {
    const spring::SpringState& s = core_.state;
    spring::ShowSpringFields(s, [this](ProjectField field, const QString& text) { show(field, text); });
    show(ProjectField::LeftHook, FieldText(1, s.L_Left_Hook));
    show(ProjectField::RightHook, FieldText(1, s.L_Right_Hook));
    show(ProjectField::F0, FieldText(2, s.F0));
}

void ProjectCalcLogic::fillMaterialBox() {
    spring::SpringState& s = core_.state;
    materials_.Fill(s, plugin_.materialLists[std::size_t(materialListIndex(s.Klass, s.Typ))]);
}

bool ProjectCalcLogic::lengthHoldsHooks() const {
    const spring::SpringState& s = core_.state;
    // The hooks must fit with room to spare in what two wire diameters leave of the length: with d
    // 2 and hooks of 20 each, 45 passes and 44 does not.
    return s.targetL2 - 2 * s.d > s.L_Left_Hook + s.L_Right_Hook;
}

std::optional<QChar> ProjectCalcLogic::FilterKey(ProjectField, const QString& text, QChar key) const {
    return spring::FilterNumberKey(text, key, 0);
}

bool ProjectCalcLogic::FieldChanged(ProjectField field, const QString& text) {
    spring::SpringState& s = core_.state;
    const int i = int(field);
    texts_[i] = text;
    bool ok = false;
    const double value = FieldNumberOk(text, ok);
    switch (field) {
    case ProjectField::Klass:
    case ProjectField::Type: {
        bool whole = false;
        // These two fields never refuse: text that is no whole number counts as 1 and other
        // numbers are clamped, so 7 becomes class 2 or category 4.
        const int number = StrToIntOk(text.trimmed(), whole);
        if (field == ProjectField::Klass) {
            s.Klass = std::clamp(whole ? number : 1, 1, 2);
            show(field, QString::number(s.Klass));
        } else {
            s.Typ = std::clamp(whole ? number : 1, 1, 4);
            if (!whole || number != s.Typ) {
                show(field, QString::number(s.Typ));
            }
        }
        fillMaterialBox();
        return true;
    }
    case ProjectField::Diam: {
        double leading = 0;
        if (leadingValue(text, leading) && spring::DesignValueAccepted(field, leading)) {
            s.D1 = leading;
            red_[i] = false;  // red after a search its value stopped
            return true;
        }
        return false;
    }
    // Unlike the diameter and the hooks, the whole text must be a number here, and a refusal turns
    // the field red at once. The state keeps the last accepted value.
    case ProjectField::Clearance:
        if (ok && ClearanceAccepted(value)) {
            s.Clearance = value;
            red_[i] = false;
            return true;
        }
        red_[i] = true;
        return false;
    case ProjectField::LeftHook:
    case ProjectField::RightHook: {
        double leading = 0;
        if (!leadingValue(text, leading) || !spring::DesignValueAccepted(field, leading)) {
            return false;
        }
        (field == ProjectField::LeftHook ? s.L_Left_Hook : s.L_Right_Hook) = leading;
        // A length too short for the hooks turns both hooks and L2 red together, so the three are
        // cleared together, once the new value leaves enough room.
        if (red_[i] && lengthHoldsHooks()) {
            red_[int(ProjectField::LeftHook)] = red_[int(ProjectField::RightHook)] = red_[int(ProjectField::L2)] = false;
        }
        return true;
    }
    case ProjectField::F0:
    case ProjectField::F1:
        if (!ok || !spring::DesignValueAccepted(field, value)) {
            return false;
        }
        if (field == ProjectField::F0) {
            s.F0 = value;
            // A red F0 was refused for being above F1: it stays so until it is not.
            if (red_[i] && s.F0 > s.F1) {
                return false;
            }
        } else {
            // Stored before the comparison, which needs the new F1. Without a red mark an F1 above
            // F2 is taken here and left for ClickOk to refuse, so the forces can be typed in any
            // order.
            s.F1 = value;
            if (red_[i] && s.F1 >= s.F2) {
                return false;
            }
        }
        red_[i] = false;
        return true;
    case ProjectField::F2:
    case ProjectField::H:
        if (!ok || !spring::DesignValueAccepted(field, value)) {
            return false;
        }
        (field == ProjectField::F2 ? s.F2 : s.targetH) = value;
        red_[i] = false;
        return true;
    case ProjectField::L2:
        if (!ok || !spring::DesignValueAccepted(field, value)) {
            return false;
        }
        s.targetL2 = value;
        if (red_[i] && lengthHoldsHooks()) {
            red_[int(ProjectField::LeftHook)] = red_[int(ProjectField::RightHook)] = red_[i] = false;
        }
        return true;
    }
    return false;
}

spring::DesignClick ProjectCalcLogic::ClickOk(const std::function<void(bool)>& waitWindow) {
    spring::SpringState& s = core_.state;
    focus_.reset();
    plugin_.calculationRunFlag = true;
    double left = 0;
    double right = 0;
    const bool hooks =
        leadingValue(Text(ProjectField::LeftHook), left) && leadingValue(Text(ProjectField::RightHook), right);
    if (!hooks || left <= 0 || right <= 0 || s.F2 < 0.01) {
        spring::ShowSearchFailure(plugin_.ProductCaption(), spring::SearchOutcome::Impossible);
        return spring::DesignClick::Impossible;
    }
    // A hook its field refused stays in the field as typed: it takes the focus again and goes into no search.
    for (const auto& [hook, length] : {std::pair{ProjectField::LeftHook, left}, std::pair{ProjectField::RightHook, right}}) {
        if (!spring::DesignValueAccepted(hook, length)) {
            focus_ = hook;
            return spring::DesignClick::Refused;
        }
    }
    s.L_Left_Hook = left;
    s.L_Right_Hook = right;
    // F1 may equal F0, but F2 must be above F1: 20, 20, 50 goes on to the search, 25, 20, 50 marks
    // F0 and 20, 50, 50 marks F1.
    if (s.F1 < s.F0) {
        red_[int(ProjectField::F0)] = true;
        focus_ = ProjectField::F0;
        return spring::DesignClick::Refused;
    }
    if (s.F2 <= s.F1) {
        red_[int(ProjectField::F1)] = true;
        focus_ = ProjectField::F1;
        return spring::DesignClick::Refused;
    }
    const spring::SearchOutcome outcome =
        spring::SearchUnderWaitWindow(waitWindow, [this] { return RunDesignSearch(core_, searchRoundLimit); });
    if (outcome == spring::SearchOutcome::LengthTooShort) {
        // The wanted length leaves no room for the hooks and the body's two coils.
        red_[int(ProjectField::LeftHook)] = red_[int(ProjectField::RightHook)] = red_[int(ProjectField::L2)] = true;
        focus_ = ProjectField::L2;
        return spring::DesignClick::Refused;
    }
    return searchClick(outcome);
}

void ProjectCalcLogic::LoadInputData(const QString& fileName) {
    if (fileName.isEmpty()) {
        // A cancelled dialog refills the fields from the values as they are.
        applyInputData({});
        return;
    }
    InputData data;
    // Read into a local first, so that a PluginError on a bad line leaves before the state is
    // touched.
    spring::ReadInputDataFile(fileName, [&data](spring::InputDataLines& in) { data = ReadInputData(in); });
    spring::SpringState& s = core_.state;
    s.materialName = data.materialName;
    s.Klass = data.Klass;
    s.Typ = data.Typ;
    s.Clearance = data.Clearance;
    s.D1 = data.D1;
    s.L_Right_Hook = data.L_Right_Hook;
    s.L_Left_Hook = data.L_Left_Hook;
    s.F0 = data.F0;
    s.F1 = data.F1;
    s.F2 = data.F2;
    s.targetH = data.targetH;
    s.targetL2 = data.targetL2;
    data.tail.PutInto(s);
    applyInputData(data);
}

// Works from core_.state and ignores its argument, so the values must be in the state before the
// call. That is why the path for an empty file name can pass an empty InputData.
void ProjectCalcLogic::applyInputData(const InputData&) {
    spring::SpringState& s = core_.state;
    // Kept before the FieldChanged calls below: class and category refill the material box, and
    // Fill is handed the state that holds the name.
    const QString loadedName = s.materialName;
    // The texts go into the fields as if typed, so the same checks apply to them.
    showAll();
    for (int f = 0; f < ProjectFieldCount; ++f) {
        FieldChanged(ProjectField(f), Text(ProjectField(f)));
    }
    const QString name = LoadedMaterialName(loadedName, materials_.Entries());
    int at = -1;
    for (int i = 0; i < materials_.Entries().size(); ++i) {
        if (TrimPrintable(materials_.Entries()[i]) == TrimPrintable(name)) {
            at = i;
        }
    }
    if (at >= 0) {
        materials_.ShowLoaded(at);
        s.materialName = TrimPrintable(name).left(ShortTextLimit);
    } else {
        s.materialName = name;
        fillMaterialBox();
    }
    materials_.OtherLoaded(s);
}

}  // namespace plugins::tensel
