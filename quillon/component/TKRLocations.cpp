#include "quillon/component/TKRLocations.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/TKRElements.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <algorithm>

namespace quillon {
namespace {

const QString kCR = QStringLiteral("\r");
const QString kPlacementCondition = QStringLiteral("[ВАНТРЕЛ 3D][Placement] [");
const QString kConditionEnd = QString(QChar(1));
const QString kPosTemplate = QStringLiteral("{[H][width]\r[SL][scrLength]\r[D][diameter]\r[P][scrPitch]\r}");

// The contents of the bracket groups in order: the n-th is the text after the n-th "[" up to the next "]".
std::vector<QStringView> bracketGroups(QStringView text) {
    return TextsAfterMarks(u"[", u"]", text);
}

// The texts after each "][" up to the next "]": the second group of every line "[name][value]".
std::vector<QStringView> lineValues(QStringView text) {
    return TextsAfterMarks(u"][", u"]", text);
}

// "|" followed by "[" group "]|" for every odd-numbered bracket group of the text.
QString codeList(const QString& text) {
    QString list = QStringLiteral("|");
    const std::vector<QStringView> groups = bracketGroups(text);
    for (std::size_t n = 0; n < groups.size(); n += 2)
        list += u'[' + groups[n].toString() + QStringLiteral("]|");
    return list;
}

// Where the bracket group that ends right before `at` starts; -1 when there is none.
int groupBefore(const QString& text, int at) {
    if (at <= 0 || text.at(at - 1) != QLatin1Char(']'))
        return -1;
    return text.lastIndexOf(QLatin1Char('['), at - 1);
}

// The items between "|" marks of a list, in order.
std::vector<QStringView> listItems(QStringView list) {
    return TextsAfterMarks(u"|", u"|", list);
}

// The text after the first `mark` up to the next "]".
bool textAfter(const QString& source, const QString& mark, QString& value) {
    return ExtractAfterMarks(mark, QStringLiteral("]"), source, 1, value);
}

}  // namespace

// What one text is read into (entry locations, the lines of its position block, the prefilter) stays within a
// fixed multiple of the text: each name or value of a sound text is read once, while a damaged block can name one
// long value over and over, or nest its brackets, and so make megabytes of a few hundred bytes. Reading past it
// raises the component's error, as a bad number does: what was read before stays and the text counts as read.
class TKRLocations::ReadBudget {
public:
    explicit ReadBudget(const QString& text) : left_(kPerCharacter * text.size() + kSpare) {}
    void Take(qsizetype characters) {
        left_ -= characters;
        if (left_ < 0)
            throw Error(QStringLiteral("The fastener-set location is damaged: it names far more text than it holds"));
    }
    // Appends the pieces to `to` once the budget allows them.
    template <typename... Pieces>
    void Append(QString& to, const Pieces&... pieces) {
        Take((qsizetype(0) + ... + QStringView(pieces).size()));
        ((to += QStringView(pieces)), ...);
    }

private:
    // A sound text is read into a few times its size (the prefilter adds its long prefix to every value).
    static constexpr qsizetype kPerCharacter = 32;
    static constexpr qsizetype kSpare = 4096;
    qsizetype left_;
};

bool StrToBoolStrict(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return number != 0;
    throw Error(QLatin1Char('"') + text + QStringLiteral("\" is not a valid boolean value"));
}

void TKRLocations::reset() {
    FPartCount = 0;
    FPackIndex = -1;
    FPosPackWidth = FPosThreadStep = FPosSecondThreadStep = FPosApertureDiam = FPosScrLength = -1;
    FPackWidth = FThreadDiam = FThreadStep = FSecondThreadStep = -1;
    FTKROID.clear();
    FClassCode.clear();
    FIsPosLocation = false;
    FPartLocations.clear();
    FPartOrientations.clear();
    FPartPositions.clear();
    FPartKinds.clear();
    FPartOIDs.clear();
}

QString TKRLocations::GenerateTKRLocation(Pivot& pivot, const QString& oid, double packWidth, double threadDiameter,
                                          double threadStep, double secondThreadStep, bool inEditMode,
                                          const QString& classCode, int view) {
    QString parts;
    int packIndex = -1;
    int holes = 0;
    const auto entry = [&](Element& element, bool hole) {
        if (!element.GetInstanceHolder())
            return;
        QString location = element.GetInstanceHolder()->FavLocation();
        location = location.mid(location.indexOf(QLatin1Char(':')) + 1);
        parts += QLatin1Char('[') + location + QStringLiteral("];") + BoolText(element.Orientation()) + QLatin1Char(';') +
                 BoolText(hole) + QLatin1Char(';');
    };
    entry(pivot, false);
    Packet* packet = nullptr;
    for (int i = 0; i < pivot.ElementsCount(); ++i) {
        ExternalElement* element = pivot.GetElement(i);
        if (element->IsPacket()) {
            packet = static_cast<Packet*>(element);
            packIndex = i + 1;
            continue;
        }
        entry(*element, false);
    }
    if (packet)
        for (ExternalElement* hole : {packet->FirstAperture(), packet->SecondAperture()})
            if (hole) {
                entry(*hole, true);
                ++holes;
            }
    const QString text = QStringLiteral("TKR:") + oid + QLatin1Char('[') + QString::number(pivot.ElementsCount() + holes) +
                         QLatin1Char(';') + QString::number(packIndex) + QLatin1Char(';') + DotText(packWidth) + QLatin1Char(';') +
                         DotText(threadDiameter) + QLatin1Char(';') + DotText(threadStep) + QLatin1Char(';') +
                         DotText(secondThreadStep) + QLatin1Char(';') + classCode + QLatin1Char(';') + ViewName(view) +
                         QLatin1Char(';') + parts + QLatin1Char(']') + positionBlock(pivot, inEditMode);
    SetTKRLocation(text);
    return text;
}

QString TKRLocations::positionBlock(Pivot& pivot, bool inEditMode) const {
    if (inEditMode) {
        const QString block = GetLocationPosParams(FTKRLocation);
        if (!block.isEmpty())
            return block;
    }
    QString params;
    for (int i = 0; i < pivot.ElementsCount(); ++i)
        if (const auto* packet = dynamic_cast<const Packet*>(pivot.GetElement(i))) {
            if (const ExternalElement* hole = packet->FirstAperture(); hole && hole->GetInstanceHolder())
                if (auto* node = dynamic_cast<KTENode*>(Content::GetNodeByOID(hole->GetInstanceHolder()->NodeOID()))) {
                    if (FSISystemState)
                        Content::GetPlacement(*node, *FSISystemState);
                    params = node->PlacementParams;
                }
            break;
        }
    QString templ = kPosTemplate;
    const QString codes = codeList(templ);
    const QString values = codeList(params);
    for (const char* key : {"[width]", "[scrLength]", "[diameter]", "[scrPitch]"}) {
        const QString k = QLatin1String(key);
        const int inParams = params.indexOf(k);
        const int inTemplate = templ.indexOf(k);
        const int paramsGroup = inParams < 0 ? -1 : groupBefore(params, inParams);
        const int templateGroup = inTemplate < 0 ? -1 : groupBefore(templ, inTemplate);
        if (paramsGroup < 0 || templateGroup < 0)
            continue;
        const QString group = params.mid(paramsGroup, inParams - paramsGroup);
        params.remove(paramsGroup, inParams - paramsGroup + k.size() + 1);
        templ.replace(templateGroup, inTemplate - templateGroup, group);
    }
    return QLatin1Char('{') + templ.mid(1, templ.size() - 2) + params + QStringLiteral("<<") + codes + QStringLiteral("><") +
           values + QStringLiteral(">>") + QLatin1Char('}');
}

void TKRLocations::SetTKRLocation(const QString& value) {
    if (value == FTKRLocation)
        return;
    reset();
    FTKRLocation = value;
    QString text;
    if (ExtractAfterMarks(QStringLiteral(":"), QStringLiteral("["), value, 1, text))
        FTKROID = text;
    // The count takes effect together with the entries, once the head has been read: a head that fails to read
    // leaves no count without entries behind.
    int partCount = 0;
    if (ExtractAfterMarks(QStringLiteral("["), QStringLiteral(";"), value, 1, text))
        partCount = StrToInt(text);
    for (int n = 1; n <= 7; ++n) {
        if (!ExtractAfterMarks(QStringLiteral(";"), QStringLiteral(";"), value, n, text))
            continue;
        switch (n) {
        case 1: FPackIndex = StrToInt(text); break;
        case 2: FPackWidth = TextToFloat(text); break;
        case 3: FThreadDiam = TextToFloat(text); break;
        case 4: FThreadStep = TextToFloat(text); break;
        case 5: FSecondThreadStep = TextToFloat(text); break;
        case 6: FClassCode = text; break;
        case 7: SetTKRView(text); break;
        }
    }
    // Each entry needs several characters: a count beyond the text's length announces entries that can't be
    // there, and only as many as the text could hold are kept.
    FPartCount = std::min(std::max(partCount, 0), int(value.size()));
    const std::size_t count = std::size_t(FPartCount);
    FPartLocations.assign(count, QStringLiteral("FAVLOC:"));
    FPartOrientations.assign(count, false);
    FPartPositions.assign(count, false);
    FPartKinds.assign(count, false);
    FPartOIDs.assign(count, QString());
    const auto positions = [&value](const QString& mark) {
        std::vector<int> at;
        for (qsizetype i = value.indexOf(mark); i >= 0; i = value.indexOf(mark, i + mark.size()))
            at.push_back(int(i));
        return at;
    };
    ReadBudget budget(value);
    const std::vector<int> entryEnds = positions(QStringLiteral("];"));
    const std::vector<int> entryStarts = positions(QStringLiteral(";["));
    for (int i = 0; i < int(count); ++i) {
        FPartPositions[std::size_t(i)] = i < FPackIndex;
        // The flags: after the n-th "];" up to the next ";[", else up to the next ";]".
        if (std::size_t(i) < entryEnds.size()) {
            const int from = entryEnds[std::size_t(i)] + 2;
            qsizetype end = value.indexOf(QStringLiteral(";["), from);
            if (end < 0)
                end = value.indexOf(QStringLiteral(";]"), from);
            if (end >= 0) {
                const QString flags = value.mid(from, end - from);
                const qsizetype semicolon = flags.indexOf(QLatin1Char(';'));
                FPartOrientations[std::size_t(i)] = StrToBoolStrict(semicolon < 0 ? flags : flags.left(semicolon));
                FPartKinds[std::size_t(i)] = StrToBoolStrict(semicolon < 0 ? QString() : flags.mid(semicolon + 1));
            }
        }
        // The location: after the n-th ";[" up to the next "];".
        if (std::size_t(i) < entryStarts.size()) {
            const int from = entryStarts[std::size_t(i)] + 2;
            const qsizetype end = value.indexOf(QStringLiteral("];"), from);
            if (end >= 0) {
                budget.Take(end - from);
                FPartLocations[std::size_t(i)] = QStringLiteral("FAVLOC:") + value.mid(from, end - from);
                QString oid;
                if (ExtractAfterMarks(QStringLiteral(":"), QStringLiteral("["), FPartLocations[std::size_t(i)], 1, oid))
                    FPartOIDs[std::size_t(i)] = oid;
            }
        }
    }
    readPositionBlock(value, budget);
}

void TKRLocations::readPositionBlock(const QString& value, ReadBudget& budget) {
    QString block;
    if (!ExtractAfterMarks(QStringLiteral(";]{"), QStringLiteral("}"), value, 1, block))
        return;
    const int headEnd = block.indexOf(QStringLiteral("<<"));
    const bool hasHead = headEnd >= 0;
    const QString head = block.left(std::max(headEnd, 0));
    QString codes;
    QString lines;
    if (hasHead && ExtractAfterMarks(QStringLiteral("<<"), QStringLiteral("><"), block, 1, codes) && !codes.isEmpty() &&
        codes != QLatin1String("|")) {
        // A code without its value in the head is skipped; every later one lacks its value too.
        const std::vector<QStringView> items = listItems(codes);
        const std::vector<QStringView> values = lineValues(head);
        for (std::size_t a = 0; a < items.size() && a < values.size(); ++a)
            budget.Append(lines, items[a], u"[", values[a], u"]", kCR);
    }
    QString v;
    if (textAfter(lines, QStringLiteral("[H]["), v))
        FPosPackWidth = TextToFloat(v);
    if (textAfter(lines, QStringLiteral("[SL]["), v))
        FPosScrLength = TextToFloat(v);
    if (textAfter(lines, QStringLiteral("[D]["), v))
        FPosApertureDiam = TextToFloat(v);
    if (textAfter(lines, QStringLiteral("[P]["), v)) {
        const TJoiningType type = JoiningTypeByOID(FTKROID);
        if (IsStudJoint(type))
            FPosSecondThreadStep = TextToFloat(v);
        else
            FPosThreadStep = TextToFloat(v);
    }
    QString values;
    QString valueLines;
    if (hasHead && ExtractAfterMarks(QStringLiteral("><"), QStringLiteral(">>"), block, 1, values) && !values.isEmpty() &&
        values != QLatin1String("|"))
        for (const QStringView g : listItems(values)) {
            const qsizetype at = head.indexOf(g.toString() + u'[');
            if (at < 0)
                continue;
            const qsizetype start = at + g.size() + 1;
            const qsizetype end = head.indexOf(QLatin1Char(']'), start);
            if (end < 0)
                continue;
            budget.Append(valueLines, g, u"[", QStringView(head).mid(start, end - start), u"]", kCR);
        }
    // The name of pair k is the (2k+1)-th bracket group, its value the text after the (k+1)-th "][": a name
    // without a value is skipped, and so is every later one.
    FAprPreFilter.clear();
    QString prefilter;
    const std::vector<QStringView> names = bracketGroups(valueLines);
    const std::vector<QStringView> pairValues = lineValues(valueLines);
    for (std::size_t k = 0; 2 * k < names.size() && k < pairValues.size(); ++k)
        budget.Append(prefilter, kPlacementCondition, names[2 * k], u"]=", pairValues[k], kConditionEnd);
    if (!prefilter.isEmpty())
        FAprPreFilter = prefilter + QChar(2);
    FIsPosLocation = FPosPackWidth > 0 || FPosScrLength > 0 || FPosApertureDiam > 0 || FPosThreadStep > 0 ||
                     FPosSecondThreadStep > 0;
    if (!FIsPosLocation) {
        for (const QStringView item : lineValues(valueLines))
            if ((FIsPosLocation = TextToFloat(item.toString()) != 0))
                break;
    }
}

void TKRLocations::SetTKRView(const QString& name) {
    const int view = ViewByName(name);
    if (view < 0) {
        SystemLogFatal(QStringLiteral("TTKRLocations.SetTKRView. View '") + name + QStringLiteral("' not found"));
        return;
    }
    FTKRView = TStView(view);
}

QString TKRLocations::GetLocationPosParams(const QString& location) {
    const int at = location.indexOf(QStringLiteral("]{["));
    if (at < 0)
        return {};
    const int end = location.indexOf(QLatin1Char('}'), at + 3);
    if (end < 0)
        return {};
    return QStringLiteral("{[") + location.mid(at + 3, end - at - 3) + QLatin1Char('}');
}

QString TKRLocations::GetUnPosLocation(const QString& location) {
    const int at = location.indexOf(QStringLiteral("]{["));
    return at < 0 ? QString() : location.left(at) + QLatin1Char(']');
}

bool TKRLocations::ParametrizeLocation(QString& location, const QString& posLocation) {
    if (!posLocation.isEmpty())
        SetTKRLocation(posLocation);
    const QString block = GetLocationPosParams(FTKRLocation);
    if (!FIsPosLocation || block.isEmpty())
        return false;
    const int at = location.indexOf(QStringLiteral("]{["));
    if (at < 0)
        return false;
    location = location.left(at) + QLatin1Char(']') + block;
    return true;
}

double TKRLocations::PosThreadDiameter() const {
    if (FPosApertureDiam <= 0)
        return FPosApertureDiam;
    if (FPosThreadStep > 0 || FPosSecondThreadStep > 0)
        return FPosApertureDiam;
    return ThreadDiameterForHole(FPosApertureDiam);
}

}  // namespace quillon
