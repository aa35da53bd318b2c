#pragma once

// The behaviour the design and check forms of both springs share: what a key typed into a number field
// becomes, the saved input data read line by line, the material box, the texts of a search that found
// nothing, and the fields every spring form shows.

#include "plugins/common/TextRoutines.h"
#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringCore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace plugins::spring {

class MaterialPicker;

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
    // A number that `accepted` takes: the range of the form's field for it, or, for G and Ro that no field of
    // the form edits, what every calculation can divide by.
    template <class Accepts>
    double Number(Accepts accepted) {
        const double value = Number();
        if (!accepted(value)) outOfRange();
        return value;
    }

private:
    QString next();
    [[noreturn]] void outOfRange() const;
    QStringList lines_;
    qsizetype at_ = 0;
};

// Reads the saved input file `fileName` (Windows-1251, its first 64 KiB): `read` takes its lines. PluginError
// naming the file when it cannot be opened or `read` refused a line.
void ReadInputDataFile(const QString& fileName, const std::function<void(InputDataLines&)>& read);

// The ranges of loaded values that both spring forms share.
inline bool Positive(double value) { return value > 0; }
inline bool NotNegative(double value) { return value >= 0; }
inline bool AnyNumber(double) { return true; }
inline bool SpringDiameterAccepted(double value) { return value >= 2; }
// Whether a field of `characters` characters can hold the value typed: its whole part, with its sign, fits.
bool TypedWithin(double value, int characters);
// A field's range together with what the field's length takes when typed.
template <class Range>
auto Typed(int characters, Range range) {
    return [characters, range](double value) { return range(value) && TypedWithin(value, characters); };
}

// The values both springs' input files end with, each within what its field takes: G and Ro (no field: above
// 0), the other material's allowable stress, and the existing spring of the check forms (ΔN, n, d, L0).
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
template <class Field, class Show> void ShowSpringFields(const SpringState& s, Show show) {
    show(Field::Klass, QString::number(s.Klass));
    show(Field::Type, QString::number(s.Typ));
    show(Field::Diam, FieldText(2, s.D1));
    show(Field::Clearance, FieldText(3, s.Clearance));
    show(Field::F1, FieldText(2, s.F1));
    show(Field::F2, FieldText(2, s.F2));
    show(Field::H, FieldText(2, s.targetH));
    show(Field::L2, FieldText(2, s.targetL2));
}

// The field a failed search asks to change, in a form whose fields name Diam, H and L2: none for the outcomes
// that name no field.
template <class Field> std::optional<Field> FieldToChange(SearchOutcome outcome) {
    switch (outcome) {
    case SearchOutcome::ChangeD1: return Field::Diam;
    case SearchOutcome::ChangeH: return Field::H;
    case SearchOutcome::ChangeL2: return Field::L2;
    default: return std::nullopt;
    }
}

}  // namespace plugins::spring
