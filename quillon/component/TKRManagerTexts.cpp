// What a fastener set shows the user and the host: warnings, description, designation, identifiers, views and
// the location text, and the rebuilding of a set from a location text.
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TKRManager.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Localization.h"

namespace quillon {
namespace {

// The letter of a part type in the designation; empty for a type outside the table.
QString partLetter(int partType) {
    switch (partType) {
    // Several types share a letter: 3 and 13 both give Л, while 9 to 12 and 15 give О, which
    // TKRDesignation also writes for a hole. A letter therefore cannot be turned back into one
    // part type.
    case 1: return QStringLiteral("Б");
    case 2: return QStringLiteral("В");
    case 3:
    case 13: return QStringLiteral("Л");
    case 14: return QStringLiteral("Р");
    case 4: return QStringLiteral("Г");
    case 5: return QStringLiteral("Ш");
    case 6: return QStringLiteral("П");
    case 21: return QStringLiteral("К");
    case 9:
    case 10:
    case 11:
    case 12:
    case 15: return QStringLiteral("О");
    default: return {};
    }
}

// The noun of a pivot part type in warnings.
QString pivotNoun(int partType) {
    switch (partType) {
    // The nouns are in the genitive case because the warning sentences put them after words such
    // as «ввинчивания» and «длины».
    case 1: return QStringLiteral("болта");
    case 2: return QStringLiteral("винта");
    case 3:
    case 13: return QStringLiteral("шпильки");
    case 14: return QStringLiteral("рым-болта");
    default: return {};
    }
}

}  // namespace

// Turns the compatibility flags of the element that owns the holder into one text, testing the
// flags in a fixed order. A null holder gives an empty string, but a holder that no element owns
// counts as flags 0 and still gives the closing bar. With cfDiameter and cfStep set, the result
// has the form "|- first;|- second;|".
QString TKRManager::GetElementWarningString(const InstanceHolder* holder) const {
    if (!holder)
        return {};
    const bool isPivot = IsPivotPartType(holder->PartType());
    const InstanceHolder* pivotHolder = FPivot ? FPivot->GetInstanceHolder() : nullptr;
    // Without a pivot part the messages speak of «стержня». The noun is translated here and
    // inserted with arg() before the sentence is translated, so TranslateInterfaceString receives
    // the finished sentence and not the template with %1.
    const QString noun = TranslateInterfaceString(pivotHolder ? pivotNoun(pivotHolder->PartType()) : QStringLiteral("стержня"));
    const QString mode = is3D() ? QStringLiteral("3D") : QStringLiteral("2D");
    const Element* element = GetElementByIH(holder);
    const int flags = element ? element->Compatibility() : 0;
    QString text;
    const auto add = [&](const QString& message) { text += QStringLiteral("|- ") + message + QLatin1Char(';'); };
    if (HasFlag(flags, cfNoBody))
        add(TranslateInterfaceString(QStringLiteral("изделие не доступно в режиме %1").arg(mode)));
    if (HasFlag(flags, cfMaxLength))
        add(TranslateInterfaceString(
            QStringLiteral("глубины резьбы глухого отверстия недостаточно для ввинчивания %1").arg(noun)));
    if (HasFlag(flags, cfDiameter))
        add(TranslateInterfaceString(QStringLiteral("невозможно установить заданный диаметр для этого изделия")));
    if (HasFlag(flags, cfStep))
        add(TranslateInterfaceString(QStringLiteral("невозможно установить заданный шаг резьбы для этого изделия")));
    if (HasFlag(flags, cfSecondStep))
        add(TranslateInterfaceString(QStringLiteral("невозможно установить заданный шаг второй резьбы для этого изделия")));
    // The flag is worded by its owner: on the pivot it says that the clamped parts are thicker
    // than the pivot is long, on another element that the pivot is too short to take it. isPivot
    // comes from the holder's part type, not from the stack index.
    if (HasFlag(flags, cfOnPivot))
        add(TranslateInterfaceString(
            (isPivot ? QStringLiteral("суммарная толщина скрепляемых деталей превышает длину %1")
                     : QStringLiteral("длины %1 недостаточно для вставки этого изделия"))
                .arg(noun)));
    if (HasFlag(flags, cfOnThread))
        add(TranslateInterfaceString((isPivot ? QStringLiteral("резьбы скрепляемых деталей не совмещены с резьбой %1")
                                              : QStringLiteral("резьба изделия не совмещена с резьбой %1"))
                                         .arg(noun)));
    if (HasFlag(flags, cfHoleDepth))
        add(TranslateInterfaceString(QStringLiteral("глубина отверстия не совпадает с толщиной скрепляемых деталей")));
    return text + QLatin1Char('|');
}

// Splits the stack at the packet: lower indices go into the upper list, higher ones into the lower
// list. With pivot 0, washer 1, packet 2 and nut 3 in a joint without a stud, the lists before
// trimming are "(pivot;washer;" and "(nut;".
QString TKRManager::TKRDescription() const {
    if (!FPivot)
        return {};
    QString above = QStringLiteral("(");
    QString below = QStringLiteral("(");
    // Index 0 would put the pivot above the packet, so a stud joint needs this case to list it
    // below. The conditional yields a reference, so += appends to the chosen string itself.
    if (FPivot->GetInstanceHolder())
        (IsStudJoint(FJoiningType) ? below : above) += FPivot->GetDesignation() + QLatin1Char(';');
    const int packetIndex = PacketIndex();
    for (int i = 1; i < ElementCount(); ++i) {
        if (i == packetIndex)
            continue;
        Element* element = GetElement(i);
        (i < packetIndex ? above : below) += element->GetDesignation() + QLatin1Char(';');
    }
    // One chop serves two cases: it drops the last semicolon of a filled list, or the lone bracket
    // of an empty one. The second case leaves the empty string that the tests below rely on to
    // skip the section.
    above.chop(1);
    below.chop(1);
    QString result;
    if (!above.isEmpty())
        result += TranslateInterfaceString(QStringLiteral("Изделия над скрепляемыми деталями")) + QLatin1Char(':') +
                  above + QStringLiteral(");");
    if (!below.isEmpty())
        result += TranslateInterfaceString(QStringLiteral("Изделия под скрепляемыми деталями")) + QLatin1Char(':') +
                  below + QStringLiteral(");");
    if (ExternalElement* hole = FirstAperture())
        result += TranslateInterfaceString(QStringLiteral("Отверстие упорного конца")) + QStringLiteral(":(") +
                  hole->GetDesignation() + QStringLiteral(");");
    if (ExternalElement* hole = SecondAperture())
        result += TranslateInterfaceString(QStringLiteral("Отверстие ввинчиваемого конца")) + QStringLiteral(":(") +
                  hole->GetDesignation() + QStringLiteral(");");
    // The limit counts characters of the whole text, headings included, and takes no account of
    // where a designation ends.
    return result.left(255);
}

// Collects the letters and the designations in the same pass, stack first and holes last. Part
// types 1, 5 and 4 with one hole give the untranslated letters БШГО.
QString TKRManager::TKRDesignation() const {
    QString letters;
    QString list = QStringLiteral("(");
    // Without a system state the designation stays empty. The holder is used here without a test,
    // so a caller must check GetInstanceHolder() first, as both loops below do.
    const auto docDesignation = [&](const Element& element) {
        QString designation;
        if (FSISystemState)
            Content::GetDocDesignation(Content::GetNodeByOID(element.GetInstanceHolder()->NodeOID()), *FSISystemState,
                                       designation);
        return designation;
    };
    for (int i = 0; i < ElementCount(); ++i) {
        const Element* element = GetElement(i);
        if (!element->GetInstanceHolder())
            continue;
        const QString letter = partLetter(element->GetInstanceHolder()->PartType());
        if (!letter.isEmpty())
            letters += TranslateInterfaceString(letter);
        // A stacked part with an empty designation still adds its semicolon and so keeps its place
        // in the list; a hole with an empty designation adds nothing.
        list += docDesignation(*element) + QLatin1Char(';');
    }
    for (const ExternalElement* hole : {FirstAperture(), SecondAperture()}) {
        if (!hole)
            continue;
        // The letter is written before the holder is tested, so a hole without a holder shows in
        // the letters but not in the list.
        letters += TranslateInterfaceString(QStringLiteral("О"));
        if (hole->GetInstanceHolder())
            if (const QString designation = docDesignation(*hole); !designation.isEmpty())
                list += designation + QLatin1Char(';');
    }
    list.chop(1);
    return letters + list + QLatin1Char(')');
}

QString TKRManager::TKROID() const {
    // The identifier, the command and the image path come from the same JoiningTypeData entry, so
    // the joint type alone decides them, whatever parts are in the set.
    return QLatin1String(JoiningTypeData(FJoiningType).oid);
}

int TKRManager::TKRCommand() const {
    return JoiningTypeData(FJoiningType).command;
}

QString TKRManager::GetConfigImagePath() const {
    return QString::fromUtf8(JoiningTypeData(FJoiningType).imagePath);
}

int TKRManager::GetViewIndexFromName(const QString& name, bool accordingRepository) {
    int result = -1;
    for (int i = 0; i < kViewCount; ++i)
        if (TranslateDataString(ViewName(i)) == name || ViewName(i) == name) {
            result = i + 1;
            break;
        }
    // Renumbering follows the search: the second view turns from 2 into 5 and the third from 3
    // into 4, while 1 and the -1 of an unknown name pass through.
    if (accordingRepository && result == 2)
        return 5;
    if (accordingRepository && result == 3)
        return 4;
    return result;
}

// Starts with every view allowed and keeps a view only while each part offers it. Offers of {yes,
// yes, no} and {yes, no, yes} leave {yes, no, no}; a set without parts or holes leaves all views
// open.
TViewArray TKRManager::AvailableViews() const {
    TViewArray views;
    views.fill(true);
    const auto narrow = [&views](const Element& element) {
        const TViewArray offered = element.HasView();
        for (std::size_t k = 0; k < views.size(); ++k)
            views[k] = views[k] && offered[k];
    };
    for (int i = 0; i < ElementCount(); ++i)
        if (GetElement(i)->GetInstanceHolder())
            narrow(*GetElement(i));
    for (const ExternalElement* hole : {FirstAperture(), SecondAperture()})
        if (hole)
            narrow(*hole);
    return views;
}

QString TKRManager::GetTKRLocation(bool inEditMode) {
    if (!FPivot || !FTKRLocationInfo)
        return {};
    int view = svFront;
    // The name lookup counts from 1 and the location from svFront, hence the minus one. An unknown
    // name gives -1 - 1 = -2, which max() raises to the front view; a 3D document keeps the front
    // view without a lookup.
    if (!is3D())
        view = std::max(GetViewIndexFromName(FView2D, false) - 1, int(svFront));
    return FTKRLocationInfo->GenerateTKRLocation(*FPivot, TKROID(), FPacketWidth, FThreadDiameter, FThreadStep,
                                                 FSecondThreadStep, inEditMode, TKRCode, view);
}

bool TKRManager::ConfigIsChanged() {
    // Both texts pass through GetUnPosLocation, so whatever it leaves out cannot make the set
    // count as changed.
    return TKRLocations::GetUnPosLocation(SavedLocation) != TKRLocations::GetUnPosLocation(GetTKRLocation(false));
}

bool TKRManager::IsPosLocation(const QString& location) {
    if (!FTKRLocationInfo)
        return false;
    // This is not a pure query: the text is loaded into the location object the whole manager
    // shares, replacing what was loaded before.
    FTKRLocationInfo->SetTKRLocation(location);
    return FTKRLocationInfo->IsPosLocation();
}

bool TKRManager::ParametrizeLocation(QString& location) {
    return FTKRLocationInfo && FTKRLocationInfo->ParametrizeLocation(location, FReceivedLocation);
}

// Rebuilds the set in steps: load the text, set the view, place the parts, apply the parameters,
// then check the fit. False comes back when a part's node is not found or when RestoreByPosParams
// finds no usable value.
bool TKRManager::RestoreOnTKRLocation(const QString& location) {
    if (!FTKRLocationInfo || !FSISystemState)
        return false;
    FReceivedLocation = location;
    TKRLocations& info = *FTKRLocationInfo;
    info.SetTKRLocation(location);
    TKRCode = info.TKRCode();
    if (!is3D())
        SetTKRView2D(ViewName(info.TKRView()));
    int holes = 0;
    for (int k = 0; k < info.PartCount(); ++k) {
        auto* node = dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(info.PartOIDs(k)));
        if (!node)
            return false;
        AbstractPartNode* added = nullptr;
        // Must be worked out before holes++ below, or the first hole would no longer be
        // recognised. That hole skips FillParamsFromLocation; RestoreByPosParams applies the
        // location's prefilter to it instead.
        const bool firstHole = info.PartKinds(k) && holes == 0;
        if (info.PartKinds(k))
            added = AddAperture(node, holes++);
        else
            added = AddElement(node, info.PartPositions(k) ? pOnPacket : pUnderPacket);
        if (added && !firstHole)
            Content::FillParamsFromLocation(added, *FSISystemState, info.PartLocations(k));
    }
    const bool result = RestoreByPosParams(location);
    // Runs after parts and parameters are in place, even when no parameter was restored, and with
    // true so that lengths may change to suit the finished set.
    RecalcCompatibility(true);
    return result;
}

// Applies the numbers of a location to a set whose parts are already placed. For width, steps and
// diameter, a positive Pos value wins over the saved one: PosPackWidth 12 with PackWidth 10 gives
// 12, and PosPackWidth 0 gives 10.
bool TKRManager::RestoreByPosParams(const QString& location) {
    if (!FTKRLocationInfo || !FPivot)
        return false;
    TKRLocations& info = *FTKRLocationInfo;
    info.SetTKRLocation(location);
    // A location with none of these values above zero leaves the set's parameters as they are.
    if (!(info.PosPackWidth() > 0 || info.PosScrLength() > 0 || info.PosApertureDiam() > 0 || info.PosThreadStep() > 0 ||
          info.PosSecondThreadStep() > 0 || info.PackWidth() > 0 || info.ThreadDiameter() > 0 || info.ThreadStep() > 0 ||
          info.SecondThreadStep() > 0))
        return false;
    if (!info.PreFilter().isEmpty())
        ApplyAperturePrefilter(info.PreFilter(), FirstAperture());
    // A packet the host measured takes the shortest pivot that fits it; a set read back keeps the pivot's length it
    // was saved with (a length too short for the packet is still made longer by the check of the set).
    const double width = info.PosPackWidth() > 0 ? info.PosPackWidth() : info.PackWidth();
    // An unchanged width skips the reset as well, so the pivot keeps its present length.
    if (width != FPacketWidth) {
        if (info.PosPackWidth() > 0)
            FPivot->ResetLength();
        SetTKRPackWidth(width);
    }
    SetTKRThreadStep(info.PosThreadStep() > 0 ? info.PosThreadStep() : info.ThreadStep());
    SetTKRSecondThreadStep(info.PosSecondThreadStep() > 0 ? info.PosSecondThreadStep() : info.SecondThreadStep());
    const double posDiameter = info.PosThreadDiameter();
    SetTKRThreadDiameter(posDiameter > 0 ? posDiameter : info.ThreadDiameter());
    // Without a positive PosScrLength the length is set to 0, so one from an earlier location does
    // not carry over.
    SetPacketApertureLength(info.PosScrLength() > 0 ? info.PosScrLength() : 0);
    return true;
}

QString TKRManager::TestPartText(const InstanceHolder* holder) const {
    const Element* element = GetElementByIH(holder);
    if (!element)
        return QStringLiteral("Нет детали");
    const QString lineBreak = QStringLiteral("\n\r");
    QString text = QStringLiteral("Диаметр резьбы = ") + DotText(element->ThreadDiameter());
    const int type = element->ElementType();
    // The type test matters beside the cast: a pivot of another type, such as 14, shows its thread
    // diameter alone. The second thread's lines appear for a Stud.
    if (const auto* pivot = dynamic_cast<const Pivot*>(element); pivot && (type <= 3 || type == 13)) {
        text += lineBreak + QStringLiteral("Длина изделия    = ") + DotText(pivot->PivotLength());
        text += lineBreak + QStringLiteral("Длина резьбы     = ") + DotText(pivot->ThreadLength());
        text += lineBreak + QStringLiteral("Шаг резьбы       = ") + DotText(pivot->ThreadStep());
        if (const auto* stud = dynamic_cast<const Stud*>(pivot)) {
            text += lineBreak + QStringLiteral("Длина резьбы 2   = ") + DotText(stud->SecondThreadLength());
            text += lineBreak + QStringLiteral("Шаг резьбы 2     = ") + DotText(stud->SecondThreadStep());
        }
    } else if (const auto* external = dynamic_cast<const ExternalElement*>(element); external && (type == 4 || type == 5)) {
        text += lineBreak + QStringLiteral("Толщина элемента = ") + DotText(external->Width());
        if (const auto* nut = dynamic_cast<const Nut*>(external))
            text += lineBreak + QStringLiteral("Шаг резьбы       = ") + DotText(nut->ThreadStep());
    }
    return text;
}

}  // namespace quillon
