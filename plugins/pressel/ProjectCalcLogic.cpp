#include "plugins/spring/ProjectCalcLogic.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/SpringPlugin.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/MaterialLink.h"

#include <QFile>
#include <QStringDecoder>

namespace plugins::pressel {

namespace {

// Lists A..G of the material box by class and category.
int materialListIndex(int klass, int typ) {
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
    const QChar c = key == u',' ? QChar(u'.') : key;
    if (c == u'.') {
        return text.contains(u'.') ? std::nullopt : std::optional<QChar>(c);
    }
    return c.isDigit() && c.unicode() < 128 ? std::optional<QChar>(c) : std::nullopt;
}

int FieldLengthLimit(ProjectField field) {
    switch (field) {
    case ProjectField::Klass:
    case ProjectField::Type: return 0;
    case ProjectField::F2: return 8;
    default: return 6;
    }
}

ProjectCalcLogic::ProjectCalcLogic(SpringCore& core, SpringPlugin& plugin) : core_(core), plugin_(plugin) {
    plugin_.modeText = QStringLiteral("proj");
    core_.SetDesignDefaults(TranslateText(QStringLiteral("Проволока Б-2")),
                            TranslateText(QStringLiteral("Другой материал")));
    core_.candidates = CandidateLists{};
    showAll();
    fillMaterialBox();
    SetEndType(4);
}

void ProjectCalcLogic::showAll() {
    ShowSpringFields<ProjectField>(core_.state, [this](ProjectField field, const QString& text) { show(field, text); });
}

bool ProjectCalcLogic::IsRed(ProjectField field) const {
    return red_[int(field)];
}

bool ProjectCalcLogic::AutoSelect(ProjectField field) const {
    return !red_[int(field)];
}

QString ProjectCalcLogic::Ns2Text() const {
    return FieldText(3, core_.state.n2);
}

QString ProjectCalcLogic::Ns3Text() const {
    return FieldText(3, core_.state.n3);
}

bool ProjectCalcLogic::clearanceInRange(double value) const { return clearanceInRange(value, core_.state.Klass); }

bool ProjectCalcLogic::clearanceInRange(double value, int klass) {
    if (klass == 3) {
        return value >= 0.0999 && value <= 0.4001;
    }
    return value >= 0.0499 && value <= 0.2501;
}

void ProjectCalcLogic::refuseClearance() {
    red_[int(ProjectField::Clearance)] = true;
    focus_ = ProjectField::Clearance;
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

void ProjectCalcLogic::fillMaterialBox() {
    SpringState& s = core_.state;
    materials_.Fill(s, plugin_.materialLists[std::size_t(materialListIndex(s.Klass, s.Typ))]);
}

void ProjectCalcLogic::klassChanged(const QString& text) {
    SpringState& s = core_.state;
    bool ok = false;
    int klass = StrToIntOk(text, ok);
    if (!ok || klass < 1) {
        klass = 1;
    }
    s.Klass = std::min(klass, 3);
    show(ProjectField::Klass, QString::number(s.Klass));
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
    SpringState& s = core_.state;
    bool ok = false;
    const int typ = StrToIntOk(text, ok);
    const int top = s.Klass == 3 ? 3 : 4;
    s.Typ = std::clamp(ok ? typ : TypeMinimum(), TypeMinimum(), top);
    if (!ok || s.Typ != typ) {
        show(ProjectField::Type, QString::number(s.Typ));
    }
    fillMaterialBox();
}

bool ProjectCalcLogic::FieldChanged(ProjectField field, const QString& text) {
    SpringState& s = core_.state;
    const int i = int(field);
    if (field != ProjectField::Klass && field != ProjectField::Type) {
        texts_[i] = text;
    }
    bool ok = false;
    const double value = StrToFloatOk(text, ok);
    switch (field) {
    case ProjectField::Klass:
        texts_[i] = text;
        klassChanged(text);
        return true;
    case ProjectField::Type:
        texts_[i] = text;
        typeChanged(text);
        return true;
    case ProjectField::Diam:
        if (ok && value >= 2) {
            s.D1 = value;
            red_[i] = false;  // red after a search its value stopped
            return true;
        }
        return false;
    case ProjectField::Clearance:
        if (ok && clearanceInRange(value)) {
            s.Clearance = value;
            red_[i] = false;
            return true;
        }
        red_[i] = true;
        return false;
    case ProjectField::F1:
        if (ok && value >= 0) {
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
        if (!ok || value <= 0) {
            return false;
        }
        (field == ProjectField::F2 ? s.F2 : field == ProjectField::H ? s.targetH : s.targetL2) = value;
        red_[i] = false;
        return true;
    }
    return false;
}

void ProjectCalcLogic::SetEndType(int position) {
    position = std::clamp(position, 1, 6);
    core_.state.n2 = EndTypes[position - 1].n2;
    core_.state.n3 = EndTypes[position - 1].n3;
    endType_ = position;
    picture_ = position;
}

DesignClick ProjectCalcLogic::ClickOk(const std::function<void(bool)>& waitWindow) {
    SpringState& s = core_.state;
    focus_.reset();
    plugin_.calculationRunFlag = true;
    if (s.F2 <= s.F1) {
        red_[int(ProjectField::F1)] = true;
        focus_ = ProjectField::F1;
        return DesignClick::Refused;
    }
    if (!clearanceInRange(s.Clearance)) {
        refuseClearance();
        return DesignClick::Refused;
    }
    const SearchOutcome outcome =
        SearchUnderWaitWindow(waitWindow, [this] { return RunDesignSearch(core_, searchRoundLimit); });
    switch (outcome) {
    case SearchOutcome::Done:
        return DesignClick::Searched;
    case SearchOutcome::TableLost:
        return DesignClick::TableLost;
    case SearchOutcome::ChangeD1:
    case SearchOutcome::ChangeH:
    case SearchOutcome::ChangeL2:
        focus_ = FieldToChange<ProjectField>(outcome);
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

void ProjectCalcLogic::LoadInputData(const QString& fileName) {
    SpringState& s = core_.state;
    if (!fileName.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw PluginError(QStringLiteral("I/O error: %1: %2").arg(fileName, file.errorString()));
        }
        // Read whole into a copy: a file refused at any line changes nothing.
        SpringState read = s;
        try {
            QStringDecoder decoder("windows-1251");
            InputDataLines in(decoder.decode(file.readAll()));
            read.materialName = in.Text();
            read.Klass = in.Integer();
            read.Typ = in.Integer();
            read.Clearance = in.Number([&](double v) { return clearanceInRange(v, read.Klass); });
            read.D1 = in.Number(SpringDiameterAccepted);
            read.n2 = in.Number(NotNegative);
            read.n3 = in.Number(NotNegative);
            read.F1 = in.Number(NotNegative);
            read.F2 = in.Number(Positive);
            read.targetH = in.Number(Positive);
            read.targetL2 = in.Number(Positive);
            read.G = in.Number(Positive);
            read.Ro = in.Number(Positive);
            read.InpTau = in.Number(NotNegative);
            read.deltaN = in.Number();
            read.n = in.Number(NotNegative);
            read.d = in.Number(NotNegative);
            read.L0 = in.Number(NotNegative);
        } catch (const PluginError& e) {
            throw PluginError(QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(e.what())));
        }
        s = read;
    }
    // The texts go into the fields as if typed, so the same checks apply to them.
    const SpringState loaded = s;
    showAll();
    for (ProjectField f : {ProjectField::Klass, ProjectField::Type, ProjectField::Diam, ProjectField::Clearance,
                           ProjectField::F1, ProjectField::F2, ProjectField::H, ProjectField::L2}) {
        FieldChanged(f, Text(f));
    }
    const int at = materials_.Entries().indexOf(loaded.materialName);
    if (at >= 0) {
        materials_.ShowLoaded(at);
        s.materialName = loaded.materialName;
    } else {
        klassChanged(Text(ProjectField::Klass));
        typeChanged(Text(ProjectField::Type));
    }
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
