#include "plugins/spring/SpringFormLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"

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
    QString line = next();
    line.remove(u'\r');
    return line.left(ShortTextLimit);
}

double InputDataLines::Number() {
    bool ok = false;
    const double value = StrToFloatOk(next().trimmed(), ok);
    if (!ok) {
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

void InputDataLines::outOfRange() const {
    throw PluginError(lineText(at_, lines_[at_ - 1]) + TranslateText(QStringLiteral(" вне допустимых значений")));
}

QString InputDataLines::next() {
    if (at_ >= lines_.size()) {
        throw PluginError(FormatPercentS(TranslateText(QStringLiteral("нет строки %s")), {QString::number(at_ + 1)}));
    }
    return lines_[at_++];
}

void ReadInputDataFile(const QString& fileName, const std::function<void(InputDataLines&)>& read) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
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

bool TypedWithin(double value, int characters) {
    const double whole = std::pow(10.0, value < 0 ? characters - 1 : characters);
    return value > -whole && value < whole;
}

void InputDataTail::PutInto(SpringState& s) const {
    s.G = G;
    s.Ro = Ro;
    s.InpTau = InpTau;
    s.deltaN = deltaN;
    s.n = n;
    s.d = d;
    s.L0 = L0;
}

InputDataTail ReadInputDataTail(InputDataLines& in) {
    InputDataTail t;
    t.G = in.Number(Positive);
    t.Ro = in.Number(Positive);
    t.InpTau = in.Number(NotNegative);
    // The check forms' fields: six characters each.
    t.deltaN = in.Number(Typed(6, AnyNumber));
    t.n = in.Number(Typed(6, Positive));
    t.d = in.Number(Typed(6, Positive));
    t.L0 = in.Number(Typed(6, NotNegative));
    return t;
}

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
    s.materialName = TrimPrintable(entries_.value(index_)).left(ShortTextLimit);
    if (s.otherMaterial) {
        s.materialName = s.otherMaterialName;
    }
}

void MaterialBox::Chosen(SpringState& s, int index) {
    if (index < 0 || index >= entries_.size()) {
        return;
    }
    index_ = index;
    s.materialName = TrimPrintable(entries_[index]).left(ShortTextLimit);
    s.otherMaterial = s.materialName == TranslateText(QStringLiteral("Другой материал"));
    otherButtonVisible_ = s.otherMaterial;
    okEnabled_ = !s.otherMaterial || s.InpTau != 0;
}

void MaterialBox::PickOther(SpringState& s, MaterialPicker& picker, QWidget* owner) {
    PickMaterial(s, picker, owner);
    okEnabled_ = s.InpTau != 0;
}

void MaterialBox::OtherLoaded(const SpringState& s) {
    if (s.otherMaterial) {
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
        text += u'\n' + TranslateText(QStringLiteral("Измените значение %s.")).replace(QStringLiteral("%s"), QLatin1String(field));
    }
    return text;
}

void ShowSearchFailure(const QString& caption, SearchOutcome outcome) {
    CurrentPrompter().ShowMessage(nullptr, caption, SearchFailureText(outcome), MessageIcon::Error);
}

}  // namespace plugins::spring
