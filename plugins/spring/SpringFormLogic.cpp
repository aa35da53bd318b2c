#include "plugins/spring/SpringFormLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"

namespace plugins::spring {

QString InputDataLines::Text() {
    QString line = next();
    line.remove(u'\r');
    return line.left(ShortTextLimit);
}

double InputDataLines::Number() {
    bool ok = false;
    const double value = StrToFloatOk(next().trimmed(), ok);
    if (!ok) {
        throw PluginError(QStringLiteral("line %1 is not a number").arg(at_));
    }
    return value;
}

int InputDataLines::Integer() {
    bool ok = false;
    const int value = StrToIntOk(next().trimmed(), ok);
    if (!ok) {
        throw PluginError(QStringLiteral("line %1 is not a whole number").arg(at_));
    }
    return value;
}

void InputDataLines::outOfRange() const {
    throw PluginError(QStringLiteral("line %1: %2 is out of range").arg(at_).arg(lines_[at_ - 1].trimmed()));
}

QString InputDataLines::next() {
    if (at_ >= lines_.size()) {
        throw PluginError(QStringLiteral("line %1 is missing").arg(at_ + 1));
    }
    return lines_[at_++];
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
