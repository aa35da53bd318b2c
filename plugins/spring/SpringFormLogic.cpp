/*
 * Holds the rules the spring forms share apart from their widgets: reading saved input data,
 * judging numbers and typed keys, following the material choice, and turning a search outcome into
 * a message and a red field. Ranges are small predicates that the line reader applies to each
 * number as it reads it. A refused line travels as a PluginError up to ReadInputDataFile, which
 * adds the file's name. The material box writes its choice into the caller's SpringState and
 * derives from it whether OK is enabled.
 */
#include "plugins/spring/SpringFormLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ExistingSpring.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/SpringPluginState.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

namespace plugins::spring {

namespace {

// What a refused line of an input file is called in the message: its number and its text, cut.
QString lineText(qsizetype number, const QString& text) {
    return FormatPercentS(TranslateText(QStringLiteral("строка %s: «%s»")),
                          {QString::number(number), TrimPrintable(text).left(40)});
}

}  // namespace

QString InputDataLines::Text() {
    // Lines are split at the line feed alone, so text from a file with CRLF endings still carries
    // a carriage return.
    QString line = next();
    line.remove(u'\r');
    return line.left(ShortTextLimit);
}

double InputDataLines::Number() {
    bool ok = false;
    const double value = StrToFloatOk(next().trimmed(), ok);
    if (!ok) {
        // next() has already advanced at_, so at_ is the 1-based number of the line just read and
        // at_ - 1 its index: a bad first line gives 1 and lines_[0].
        throw PluginError(lineText(at_, lines_[at_ - 1]) + TranslateText(QStringLiteral(" не число")));
    }
    return value;
}

int InputDataLines::Integer() {
    bool ok = false;
    const int value = StrToIntOk(next().trimmed(), ok);
    if (!ok) {
        throw PluginError(lineText(at_, lines_[at_ - 1]) + TranslateText(QStringLiteral(" не целое число")));
    }
    return value;
}

// `line` is 1-based and must have been read already, or the index falls outside the list.
void InputDataLines::Refuse(qsizetype line) const {
    throw PluginError(lineText(line, lines_[line - 1]) + TranslateText(QStringLiteral(" вне допустимых значений")));
}

QString InputDataLines::next() {
    // A final line feed leaves an empty last entry: "1\n2\n" splits into three, so a third read
    // returns an empty string and only the fourth reports a missing line, number 4.
    if (at_ >= lines_.size()) {
        throw PluginError(FormatPercentS(TranslateText(QStringLiteral("нет строки %s")), {QString::number(at_ + 1)}));
    }
    return lines_[at_++];
}

void ReadInputDataFile(const QString& fileName, const std::function<void(InputDataLines&)>& read) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Thrown outside the try block, so this message, which is built with the file name, is not
        // wrapped a second time.
        throw PluginError(FileNotOpenedText(fileName, file.errorString()));
    }
    try {
        QStringDecoder decoder("windows-1251");
        InputDataLines lines(decoder.decode(file.read(64 * 1024)));
        read(lines);
    } catch (const PluginError& e) {
        throw PluginError(FormatPercentS(TranslateText(QStringLiteral("Файл %s не загружен: %s")), {fileName, e.Message()}));
    }
}

// The minus sign takes one character: with 6, values from above -100000 to below 1000000 pass.
// Decimals are not counted, and NaN or an infinity fails the comparisons.
bool TypedWithin(double value, int characters) {
    const double whole = std::pow(10.0, value < 0 ? characters - 1 : characters);
    return value > -whole && value < whole;
}

int FieldCharacters(ProjectField field) {
    switch (field) {
    case ProjectField::Klass:
    case ProjectField::Type: return 0;
    case ProjectField::F2: return 8;
    default: return 6;
    }
}

bool DesignValueAccepted(ProjectField field, double value) {
    bool sign = false;
    switch (field) {
    case ProjectField::Klass:
    case ProjectField::Type:
    case ProjectField::Clearance: return false;
    case ProjectField::Diam: sign = value >= 2; break;
    case ProjectField::LeftHook:
    case ProjectField::RightHook:
    case ProjectField::F0:
    case ProjectField::F1: sign = value >= 0; break;
    case ProjectField::F2:
    case ProjectField::H:
    case ProjectField::L2: sign = value > 0; break;
    }
    return sign && TypedWithin(value, FieldCharacters(field));
}

bool EndCoilsAccepted(double value) {
    // "9,999" is the most a field of five characters with three decimals shows.
    return value >= 0 && TypedWithin(value, 1);
}

bool MaterialValueAccepted(double value, bool zeroTaken) {
    return (zeroTaken ? value >= 0 : value > 0) && TypedWithin(value, 6);
}

// The tail is read into its own struct first, so a line refused midway leaves the state untouched
// by it.
void InputDataTail::PutInto(SpringState& s) const {
    s.G = G;
    s.Ro = Ro;
    s.InpTau = InpTau;
    s.deltaN = deltaN;
    s.n = n;
    s.d = d;
    s.L0 = L0;
}

// The order of these reads is the file's line order and must match what was saved.
InputDataTail ReadInputDataTail(InputDataLines& in) {
    InputDataTail t;
    t.G = in.Number([](double v) { return MaterialValueAccepted(v, false); });
    t.Ro = in.Number([](double v) { return MaterialValueAccepted(v, false); });
    // Zero is taken because it stands for a stress not yet given, which MaterialBox answers by
    // disabling OK.
    t.InpTau = in.Number([](double v) { return MaterialValueAccepted(v, true); });
    // The check forms' fields. The coils added or taken are judged with the coils of the file's spring.
    t.deltaN = in.Number([](double v) { return TypedWithin(v, 6); });
    // The judgement of deltaN has to wait for n on the following line. Its own line number is kept
    // now, since Line() will by then name the line of n.
    const qsizetype deltaLine = in.Line();
    t.n = in.Number([](double v) { return ExistingValueAccepted(VerifyField::Ns, v, 0); });
    // None is also what the coil field leaves for a spring of fewer than two coils.
    if (!ExistingValueAccepted(VerifyField::DeltaNs, t.deltaN, t.n) && t.deltaN != 0) {
        in.Refuse(deltaLine);
    }
    t.d = in.Number([](double v) { return ExistingValueAccepted(VerifyField::Dpr, v, 0); });
    t.L0 = in.Number([](double v) { return ExistingValueAccepted(VerifyField::L0, v, 0); });
    return t;
}

// Backspace is tested before the limit, so a full field can still be shortened. The limit counts
// the separator too: at 6, "123,45" takes no more. A minus sign is dropped, and the test below 128
// shuts out the digits of other scripts that isDigit accepts.
std::optional<QChar> FilterNumberKey(const QString& text, QChar key, int limit) {
    if (key == QChar(u'\b')) {
        return key;
    }
    if (limit > 0 && text.size() >= limit) {
        return std::nullopt;
    }
    if (key == u',' || key == u'.') {
        return text.contains(ShownDecimalSeparator) || text.contains(u'.') ? std::nullopt
                                                                            : std::optional<QChar>(ShownDecimalSeparator);
    }
    return key.isDigit() && key.unicode() < 128 ? std::optional<QChar>(key) : std::nullopt;
}

void MaterialBox::Fill(SpringState& s, const QStringList& entries) {
    entries_ = entries;
    if (s.otherMaterial) {
        // The general entry's name stands in while the list is searched; the material's own name
        // is put back at the end.
        s.materialName = TranslateText(QStringLiteral("Другой материал"));
    }
    int remembered = -1;
    for (int i = 0; i < entries_.size(); ++i) {
        // The last equal entry wins: "Другой материал" may be listed with a trailing blank.
        if (TrimPrintable(entries_[i]) == TrimPrintable(s.materialName)) {
            remembered = i;
        }
    }
    index_ = remembered < 0 ? 0 : remembered;
    // When the stored name is not listed, the state takes the first entry's name so that it agrees
    // with the box. value() yields an empty string for an empty list.
    s.materialName = TrimPrintable(entries_.value(index_)).left(ShortTextLimit);
    if (s.otherMaterial) {
        s.materialName = s.otherMaterialName;
    }
}

void MaterialBox::Chosen(SpringState& s, int index) {
    // Also covers -1, which a combo box uses for no selection.
    if (index < 0 || index >= entries_.size()) {
        return;
    }
    index_ = index;
    s.materialName = TrimPrintable(entries_[index]).left(ShortTextLimit);
    s.otherMaterial = s.materialName == TranslateText(QStringLiteral("Другой материал"));
    otherButtonVisible_ = s.otherMaterial;
    // With the other material and a stress of 0 the button appears and OK is disabled; choosing a
    // listed material enables OK again.
    okEnabled_ = !s.otherMaterial || s.InpTau != 0;
}

void MaterialBox::PickOther(SpringState& s, MaterialPicker& picker, QWidget* owner) {
    PickMaterial(s, picker, owner);
    // Judged from the stress now in the state, not from how the picker was closed.
    okEnabled_ = s.InpTau != 0;
}

void MaterialBox::OtherLoaded(const SpringState& s) {
    if (s.otherMaterial) {
        // Unlike after Chosen, the button shows only if the file brought no stress.
        otherButtonVisible_ = s.InpTau == 0;
        okEnabled_ = s.InpTau != 0;
    }
}

QString SearchFailureText(SearchOutcome outcome) {
    QString text = TranslateText(QStringLiteral("Невозможно произвести расчет!"));
    const char* field = outcome == SearchOutcome::ChangeD1 ? "D1"
                        : outcome == SearchOutcome::ChangeH ? "H"
                        : outcome == SearchOutcome::ChangeL2 ? "L2"
                                                             : nullptr;
    if (field != nullptr) {
        // Translated before the field name goes in, so the translator sees the fixed pattern.
        // ChangeH adds a second line naming H.
        text += u'\n' + TranslateText(QStringLiteral("Измените значение %s.")).replace(QStringLiteral("%s"), QLatin1String(field));
    }
    return text;
}

void ShowSearchFailure(const QString& caption, SearchOutcome outcome) {
    CurrentPrompter().ShowMessage(nullptr, caption, SearchFailureText(outcome), MessageIcon::Error);
}

// Must name the same fields as SearchFailureText, or the message and the red field would disagree.
std::optional<ProjectField> FieldToChange(SearchOutcome outcome) {
    switch (outcome) {
    case SearchOutcome::ChangeD1: return ProjectField::Diam;
    case SearchOutcome::ChangeH: return ProjectField::H;
    case SearchOutcome::ChangeL2: return ProjectField::L2;
    default: return std::nullopt;
    }
}

SpringDesignLogic::SpringDesignLogic(SpringCore& core, SpringPluginState& plugin) : plugin_(plugin), springCore_(core) {
    plugin_.modeText = QStringLiteral("proj");
    core.SetDesignDefaults(TranslateText(QStringLiteral("Проволока Б-2")),
                           TranslateText(QStringLiteral("Другой материал")));
    // Drops candidates the core still holds from earlier use. Texts and the material box stay
    // empty here.
    core.candidates = CandidateLists{};
}

DesignClick SpringDesignLogic::searchClick(SearchOutcome outcome) {
    switch (outcome) {
    case SearchOutcome::Done:
        return DesignClick::Searched;
    case SearchOutcome::TableLost:
        return DesignClick::TableLost;
    case SearchOutcome::ChangeD1:
    case SearchOutcome::ChangeH:
    case SearchOutcome::ChangeL2:
        // FieldToChange has a value for exactly these three outcomes. Another outcome added to
        // this group needs a case there too, or the dereference below would read an empty
        // optional. SpringForm's default refocusAfter moves the focus only for Refused, so a form
        // must override it to use focus_ after Impossible.
        focus_ = FieldToChange(outcome);
        red_[int(*focus_)] = true;
        break;
    case SearchOutcome::RoundLimit:
    case SearchOutcome::Impossible:
    case SearchOutcome::LengthTooShort:
        break;
    }
    ShowSearchFailure(plugin_.ProductCaption(), outcome);
    return DesignClick::Impossible;
}

}  // namespace plugins::spring
