#pragma once

// The behaviour the design and check forms of both springs share: what a key typed into a number field
// becomes, the saved input data read line by line, the material box, the texts of a search that found
// nothing, and the fields every spring form shows.

#include "plugins/common/TextRoutines.h"
#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringCore.h"
#include "plugins/spring/SpringFields.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace plugins::spring {

class MaterialPicker;
class SpringPluginState;

// What a key typed into a numeric field becomes: "," and "." are the shown decimal separator, a second one and
// anything but digits, the separator and backspace are dropped, and at `limit` characters (0: none) only
// backspace passes. Empty when the key is dropped.
std::optional<QChar> FilterNumberKey(const QString& text, QChar key, int limit);

// What "OK" of a design form did.
enum class DesignClick { Refused, Searched, Impossible, TableLost };

// Reads saved input data one value a line (as the report preview writes it); PluginError naming the
// line that is missing, is no number, or holds a number the value's field would not take.
class InputDataLines {
public:
    explicit InputDataLines(const QString& text) : lines_(text.split(u'\n')) {}
    QString Text();
    double Number();
    int Integer();
    // A number that `accepted` takes: the range the form's field for it takes when typed.
    template <class Accepts>
    double Number(Accepts accepted) {
        const double value = Number();
        if (!accepted(value)) Refuse(Line());
        return value;
    }
    // The line read last, 1-based.
    qsizetype Line() const { return at_; }
    // The number on `line`, read before, is outside what its field takes (a value the lines after it decide).
    [[noreturn]] void Refuse(qsizetype line) const;

private:
    QString next();
    QStringList lines_;
    qsizetype at_ = 0;
};

// Reads the saved input file `fileName` (Windows-1251, its first 64 KiB): `read` takes its lines. PluginError
// naming the file when it cannot be opened or `read` refused a line.
void ReadInputDataFile(const QString& fileName, const std::function<void(InputDataLines&)>& read);

// Whether a field of `characters` characters can hold the value typed: its whole part, with its sign, fits.
bool TypedWithin(double value, int characters);
// The characters a design form's number field holds: the compression spring's typing limit, and in both springs
// the whole part a value of the field may have (0: class and category, whole numbers of no limit).
int FieldCharacters(ProjectField field);
// Whether a design form's number field takes `value`, typed or read from a saved file: the sign of its quantity
// (the outer diameter 2 mm at the least) and a whole part the field holds. The clearance has each spring's own
// range (`ClearanceAccepted`); class and category are moved into range by their fields.
bool DesignValueAccepted(ProjectField field, double value);
// The same as a predicate of one value, for `InputDataLines::Number`.
inline auto DesignValue(ProjectField field) {
    return [field](double value) { return DesignValueAccepted(field, value); };
}
// The compression spring's support and ground coils per side, which no one types: what their 5.3 fields show whole.
bool EndCoilsAccepted(double value);
// G, Ro (above 0) and the other material's allowable stress (0 or more), as the material picker exchanges them:
// a whole part of six digits at most.
bool MaterialValueAccepted(double value, bool zeroTaken);

// The values both springs' input files end with, each within what its field takes: G and Ro, the other material's
// allowable stress, and the existing spring of the check forms (ΔN, n, d, L0), as their fields take them typed.
struct InputDataTail {
    double G = 0, Ro = 0, InpTau = 0, deltaN = 0, n = 0, d = 0, L0 = 0;
    // Into the spring's state.
    void PutInto(SpringState& s) const;
};
InputDataTail ReadInputDataTail(InputDataLines& in);

// The material box of the spring forms: its entries, the entry shown, the other-material button and
// whether "OK" may search (not while the other material has no allowable stress).
class MaterialBox {
public:
    const QStringList& Entries() const { return entries_; }
    int Index() const { return index_; }
    bool OtherButtonVisible() const { return otherButtonVisible_; }
    bool OkEnabled() const { return okEnabled_; }
    // Fills the box from `entries` and shows the entry that names the state's material (else the first);
    // the material name follows the entry, or is the other material's own name when that is chosen.
    void Fill(SpringState& s, const QStringList& entries);
    // The entry `index` chosen from the box.
    void Chosen(SpringState& s, int index);
    // The other-material buttons: the material picker sets name, Ro, G and the allowable stress.
    void PickOther(SpringState& s, MaterialPicker& picker, QWidget* owner);
    // Shows entry `index` for the name loaded from a file.
    void ShowLoaded(int index) { index_ = index; }
    // After a file was loaded: the other material's button and "OK" follow its allowable stress.
    void OtherLoaded(const SpringState& s);

private:
    QStringList entries_;
    int index_ = 0;
    bool otherButtonVisible_ = false;
    bool okEnabled_ = true;
};

// "Невозможно произвести расчет!", and for a search stopped by its inputs the value to change.
QString SearchFailureText(SearchOutcome outcome);
void ShowSearchFailure(const QString& caption, SearchOutcome outcome);
// The texts of the fields every spring form has (class, category, diameter, clearance, F1, F2, H, L2), from the
// state: `show(field, text)` for each.
template <class Show> void ShowSpringFields(const SpringState& s, Show show) {
    show(ProjectField::Klass, QString::number(s.Klass));
    show(ProjectField::Type, QString::number(s.Typ));
    show(ProjectField::Diam, FieldText(2, s.D1));
    show(ProjectField::Clearance, FieldText(3, s.Clearance));
    show(ProjectField::F1, FieldText(2, s.F1));
    show(ProjectField::F2, FieldText(2, s.F2));
    show(ProjectField::H, FieldText(2, s.targetH));
    show(ProjectField::L2, FieldText(2, s.targetL2));
}

// The field a failed search asks to change: none for the outcomes that name no field.
std::optional<ProjectField> FieldToChange(SearchOutcome outcome);

// What the design forms' logic of both springs keeps and does alike: the fields' texts and red states, the field
// that takes the focus after a refused click, the material box, and what a search's outcome makes of "OK". Each
// spring's `ProjectCalcLogic` derives from it with its fields' rules and its search.
class SpringDesignLogic {
public:
    // The road's mode "proj", the design form's defaults of the core and no candidates.
    SpringDesignLogic(SpringCore& core, SpringPluginState& plugin);
    virtual ~SpringDesignLogic() = default;

    QString Text(ProjectField field) const { return texts_[int(field)]; }
    bool IsRed(ProjectField field) const { return red_[int(field)]; }
    bool AutoSelect(ProjectField field) const { return !red_[int(field)]; }
    // The field that takes the focus after a refused click.
    std::optional<ProjectField> FocusField() const { return focus_; }

    QStringList MaterialEntries() const { return materials_.Entries(); }
    int MaterialIndex() const { return materials_.Index(); }
    void MaterialChosen(int index) { materials_.Chosen(springCore_.state, index); }
    bool OtherMaterialButtonVisible() const { return materials_.OtherButtonVisible(); }
    bool OkEnabled() const { return materials_.OkEnabled(); }
    void PickOtherMaterial(MaterialPicker& picker, QWidget* owner) {
        materials_.PickOther(springCore_.state, picker, owner);
    }

    SpringPluginState& Plugin() { return plugin_; }

    int searchRoundLimit = StrokeSearchRoundLimit;

protected:
    void show(ProjectField field, const QString& text) { texts_[int(field)] = text; }
    // "OK" after the search: the result form follows what it found, a lost table was reported already; a search its
    // inputs stopped turns the value to change red and gives it the focus, and every failure shows its message.
    DesignClick searchClick(SearchOutcome outcome);

    SpringPluginState& plugin_;
    QString texts_[ProjectFieldCount];
    bool red_[ProjectFieldCount] = {};
    std::optional<ProjectField> focus_;
    MaterialBox materials_;

private:
    SpringCore& springCore_;
};

}  // namespace plugins::spring
