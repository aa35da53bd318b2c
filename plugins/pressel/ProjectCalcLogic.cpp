/*
 * Keeps the design form's texts in step with the numbers in the core's spring state. FieldChanged
 * parses a text and stores its number only within range, while class and type are clamped instead
 * and refill the material box. ClickOk checks the order of the forces and the clearance before it
 * starts the search. LoadInputData fills the state from a file and then replays the shown texts
 * through FieldChanged.
 */
#include "plugins/pressel/ProjectCalcLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/SpringPluginState.h"

#include <QFile>
#include <QStringDecoder>

namespace plugins::pressel {

using spring::InputDataLines;
using spring::SearchOutcome;

namespace {

// Lists A..G of the material box by class and category.
int materialListIndex(int klass, int typ) {
    // Class 3 takes list 6 whatever the type. Types 1 and 2 share their lists between the other
    // classes, while types 3 and 4 split by class: type 3 gives list 2 for class 1 and list 4 for
    // class 2.
    if (klass == 3) {
        return 6;
    }
    switch (typ) {
    case 1: return 0;
    case 2: return 1;
    case 3: return klass == 1 ? 2 : 4;
    default: return klass == 1 ? 3 : 5;
    }
}

}  // namespace

int FieldLengthLimit(ProjectField field) {
    return spring::FieldCharacters(field);
}

ProjectCalcLogic::ProjectCalcLogic(CompressionCore& core, spring::SpringPluginState& plugin)
    : SpringDesignLogic(core, plugin), core_(core) {
    // The class and type already in the state choose the first material list. SetEndType is
    // virtual, but during construction this class's own version runs, even when a derived logic is
    // being built; position 4 sets 0.75 support and 0.75 ground coils.
    showAll();
    fillMaterialBox();
    SetEndType(4);
}

void ProjectCalcLogic::showAll() {
    spring::ShowSpringFields(core_.state, [this](ProjectField field, const QString& text) { show(field, text); });
}

std::optional<QChar> ProjectCalcLogic::FilterKey(ProjectField field, const QString& text, QChar key) const {
    return spring::FilterNumberKey(text, key, FieldLengthLimit(field));
}

QString ProjectCalcLogic::Ns2Text() const {
    return FieldText(3, core_.state.n2);
}

QString ProjectCalcLogic::Ns3Text() const {
    return FieldText(3, core_.state.n3);
}

bool ClearanceAccepted(double value, int klass) {
    // The limits lie 0.0001 outside 0.1 to 0.4 for class 3 and 0.05 to 0.25 for the others, so a
    // boundary value still passes after binary rounding.
    if (klass == 3) {
        return value >= 0.0999 && value <= 0.4001;
    }
    return value >= 0.0499 && value <= 0.2501;
}

void ProjectCalcLogic::refuseClearance() {
    red_[int(ProjectField::Clearance)] = true;
    focus_ = ProjectField::Clearance;
}

void ProjectCalcLogic::fillMaterialBox() {
    spring::SpringState& s = core_.state;
    materials_.Fill(s, plugin_.materialLists[std::size_t(materialListIndex(s.Klass, s.Typ))]);
}

void ProjectCalcLogic::klassChanged(const QString& text) {
    spring::SpringState& s = core_.state;
    bool ok = false;
    int klass = StrToIntOk(text, ok);
    // A text that is no number, or one below 1, becomes class 1, and anything above 3 becomes 3,
    // so the state never holds a class outside 1 to 3.
    if (!ok || klass < 1) {
        klass = 1;
    }
    s.Klass = std::min(klass, 3);
    show(ProjectField::Klass, QString::number(s.Klass));
    // Class 3 allows types 2 and 3, the others 1 to 4. Going from class 1 to class 3 therefore
    // moves type 1 up to 2 and type 4 down to 3, and this must happen before the material list is
    // chosen from both numbers.
    if (s.Typ < TypeMinimum()) {
        s.Typ = TypeMinimum();
    }
    if (s.Typ > (s.Klass == 3 ? 3 : 4)) {
        s.Typ = s.Klass == 3 ? 3 : 4;
    }
    show(ProjectField::Type, QString::number(s.Typ));
    fillMaterialBox();
}

void ProjectCalcLogic::typeChanged(const QString& text) {
    spring::SpringState& s = core_.state;
    bool ok = false;
    const int typ = StrToIntOk(text, ok);
    const int top = s.Klass == 3 ? 3 : 4;
    s.Typ = std::clamp(ok ? typ : TypeMinimum(), TypeMinimum(), top);
    // The text is rewritten only when it does not stand for the stored type, for example 7 shown
    // as 4 in class 1.
    if (!ok || s.Typ != typ) {
        show(ProjectField::Type, QString::number(s.Typ));
    }
    fillMaterialBox();
}

bool ProjectCalcLogic::FieldChanged(ProjectField field, const QString& text) {
    spring::SpringState& s = core_.state;
    const int i = int(field);
    if (field != ProjectField::Klass && field != ProjectField::Type) {
        texts_[i] = text;
    }
    bool ok = false;
    const double value = FieldNumberOk(text, ok);
    switch (field) {
    // Class and type are accepted whatever the text, because their handlers put a corrected one in
    // its place.
    case ProjectField::Klass:
        texts_[i] = text;
        klassChanged(text);
        return true;
    case ProjectField::Type:
        texts_[i] = text;
        typeChanged(text);
        return true;
    case ProjectField::Diam:
        if (ok && spring::DesignValueAccepted(field, value)) {
            s.D1 = value;
            red_[i] = false;  // red after a search its value stopped
            return true;
        }
        return false;
    case ProjectField::Clearance:
        if (ok && clearanceAccepted(value)) {
            s.Clearance = value;
            red_[i] = false;
            return true;
        }
        // The refused text stays visible in red, while the state keeps the last accepted
        // clearance.
        red_[i] = true;
        return false;
    case ProjectField::F1:
        if (ok && spring::DesignValueAccepted(field, value)) {
            // The force is stored before it is compared with F2, so a red F1 updates the state
            // even when false is returned. An F1 that is not red is not compared here; ClickOk
            // does that.
            s.F1 = value;
            if (red_[i]) {
                // A red F1 was refused for not being below F2: it stays so until it is.
                if (s.F1 >= s.F2) {
                    return false;
                }
                red_[i] = false;
            }
            return true;
        }
        return false;
    case ProjectField::F2:
    case ProjectField::H:
    case ProjectField::L2:
        if (!ok || !spring::DesignValueAccepted(field, value)) {
            return false;
        }
        (field == ProjectField::F2 ? s.F2 : field == ProjectField::H ? s.targetH : s.targetL2) = value;
        red_[i] = false;
        return true;
    case ProjectField::LeftHook:
    case ProjectField::RightHook:
    case ProjectField::F0:
        // The extension spring's own: the compression spring has no hooks and no initial tension.
        break;
    }
    return false;
}

void ProjectCalcLogic::SetEndType(int position) {
    // Positions count from 1 and the table from 0, hence the clamp before indexing. The picture
    // follows the position here; only loading can set them apart.
    position = std::clamp(position, 1, 6);
    core_.state.n2 = EndTypes[position - 1].n2;
    core_.state.n3 = EndTypes[position - 1].n3;
    endType_ = position;
    picture_ = position;
}

spring::DesignClick ProjectCalcLogic::ClickOk(const std::function<void(bool)>& waitWindow) {
    spring::SpringState& s = core_.state;
    focus_.reset();
    plugin_.calculationRunFlag = true;
    // Equal forces are refused as well, since the working stroke lies between F1 and F2.
    if (s.F2 <= s.F1) {
        red_[int(ProjectField::F1)] = true;
        focus_ = ProjectField::F1;
        return spring::DesignClick::Refused;
    }
    if (!clearanceAccepted(s.Clearance)) {
        refuseClearance();
        return spring::DesignClick::Refused;
    }
    return searchClick(
        spring::SearchUnderWaitWindow(waitWindow, [this] { return RunDesignSearch(core_, searchRoundLimit); }));
}

void ProjectCalcLogic::LoadInputData(const QString& fileName) {
    spring::SpringState& s = core_.state;
    if (!fileName.isEmpty()) {
        // Read whole into a copy: a file refused at any line changes nothing.
        spring::SpringState read = s;
        spring::ReadInputDataFile(fileName, [&read](spring::InputDataLines& in) {
            using spring::DesignValue;
            // The order of these reads is the file's format. The class must come before the
            // clearance, whose check looks at the class just read: 0.3 passes for class 3 and
            // fails for class 1.
            read.materialName = in.Text();
            read.Klass = in.Integer();
            read.Typ = in.Integer();
            // Each value as its field of the design form takes it typed, its length limit included.
            read.Clearance = in.Number([&read](double v) { return ClearanceAccepted(v, read.Klass); });
            read.D1 = in.Number(DesignValue(ProjectField::Diam));
            read.n2 = in.Number(spring::EndCoilsAccepted);
            read.n3 = in.Number(spring::EndCoilsAccepted);
            read.F1 = in.Number(DesignValue(ProjectField::F1));
            read.F2 = in.Number(DesignValue(ProjectField::F2));
            read.targetH = in.Number(DesignValue(ProjectField::H));
            read.targetL2 = in.Number(DesignValue(ProjectField::L2));
            spring::ReadInputDataTail(in).PutInto(read);
        });
        s = read;
    }
    // The texts go into the fields as if typed, so the same checks apply to them.
    const spring::SpringState loaded = s;
    showAll();
    // The class goes first because the limits of the type and the range of the clearance depend on
    // it.
    for (ProjectField f : {ProjectField::Klass, ProjectField::Type, ProjectField::Diam, ProjectField::Clearance,
                           ProjectField::F1, ProjectField::F2, ProjectField::H, ProjectField::L2}) {
        FieldChanged(f, Text(f));
    }
    // The replay above may have changed the state, so the material is looked up by the name in the
    // copy taken before it. A name absent from the current list leads to the class and type being
    // applied again, which refills the box.
    const int at = materials_.Entries().indexOf(loaded.materialName);
    if (at >= 0) {
        materials_.ShowLoaded(at);
        s.materialName = loaded.materialName;
    } else {
        klassChanged(Text(ProjectField::Klass));
        typeChanged(Text(ProjectField::Type));
    }
    // Coils that match no table row keep their loaded values and show picture 0, while the scroll
    // position stays where it was. The exact comparison works because the table's quarters and
    // halves have exact binary values; 1 and 0.75 give position 2.
    picture_ = 0;
    for (int p = 1; p <= 6; ++p) {
        if (s.n2 == EndTypes[p - 1].n2 && s.n3 == EndTypes[p - 1].n3) {
            SetEndType(p);
            break;
        }
    }
    materials_.OtherLoaded(s);
}

}  // namespace plugins::pressel
