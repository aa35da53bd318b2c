/*
 * Holds one fastener set as a pivot (stud, eye bolt or bolt) that owns an ordered stack of nuts,
 * washers and one packet, while the packet holds up to two holes. Init builds the empty set and
 * has to run before parts are added, and Done tears it down. Parts loaded from nodes get the
 * manager's current thread and view values, and later parameter changes go through SetParametrs,
 * which pushes the differences to the pivot, the stack and the holes. Edits and parameter changes
 * lead to RecalcCompatibility, which refreshes the flags and calls the listeners. Positions count
 * the pivot as 0 and the stack from 1, whereas the pivot's own item indexes start at 0.
 */
#include "quillon/component/TKRManager.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/StringUtils.h"

namespace quillon {
namespace {

// Tests the class of the object, not the joining type, because applyParameters relies on the
// answer for its static_cast to Stud.
bool isStudPivot(const Element& pivot) {
    return dynamic_cast<const Stud*>(&pivot) != nullptr;
}

// The prefilter with the value of its placement length [L] (the packet's width) replaced.
QString withPlacementLength(const QString& prefilter, double length) {
    // Conditions are "name=value" texts parted by character 1. A piece without "=", such as the
    // closing character 2 of the default prefilter, passes through unchanged, and the join
    // restores the separators.
    QStringList conditions = prefilter.split(QChar(1));
    for (QString& condition : conditions) {
        const qsizetype equals = condition.indexOf(QLatin1Char('='));
        // The name ends at the first "=". With a length of 35, a condition ending in "[L]=20"
        // keeps its name and "=" and gets 35 as its value, while "[beta]=0" stays as it is.
        if (equals > 0 && condition.left(equals).endsWith(QLatin1String("[L]")))
            condition = condition.left(equals + 1) + DotText(length);
    }
    return conditions.join(QChar(1));
}

}  // namespace

TKRManager::TKRManager() = default;

TKRManager::~TKRManager() {
    Done();
}

bool TKRManager::is3D() const {
    return FDocType == QLatin1String("3DSolid");
}

// Starts an empty set for the joining type, destroying the pivot and stack of an earlier one.
// Current and old parameters both go to 0, so the next SetParametrs with real values sees them as
// changed. FView2D is not reset, and the received location survives only in edit mode.
void TKRManager::Init(SISystemState* state, TJoiningType joiningType, const QString& docType, bool inEditMode) {
    FSISystemState = state;
    FChangeList.Clear();
    FThreadDiameter = FThreadStep = FSecondThreadStep = FPacketWidth = 0;
    FOldThreadDiameter = FOldThreadStep = FOldSecondThreadStep = FOldPacketWidth = 0;
    NeedCoupling = false;
    DefPositioning = false;
    if (joiningType == jtStud || joiningType == jtStudAperture)
        FPivot = std::make_unique<Stud>();
    else if (joiningType == jtEyeBolt || joiningType == jtEyeBoltAperture)
        FPivot = std::make_unique<EyeBolt>();
    else
        FPivot = std::make_unique<Bolt>();
    FPivot->SetChangeList(&FChangeList);
    auto packet = std::make_unique<Packet>();
    // FPacket is a plain pointer to an object the pivot owns from the AddElement call on, so it
    // must be taken before the move and is valid only as long as that pivot and its packet live.
    FPacket = packet.get();
    FPacket->SetChangeList(&FChangeList);
    FPivot->AddElement(std::move(packet));
    FJoiningType = joiningType;
    FDocType = docType;
    TKRCode.clear();
    if (!inEditMode)
        FReceivedLocation.clear();
    FTKRLocationInfo = std::make_unique<TKRLocations>(state);
}

// Drops the packet pointer before the pivot that owns the packet. Repeated calls do no harm, so
// the destructor can run it after an explicit Done.
void TKRManager::Done() {
    FPacket = nullptr;
    FPivot.reset();
    FChangeList.Clear();
    FTKRLocationInfo.reset();
}

// A new joining type needs another pivot class, so the whole set is rebuilt: chosen parts are
// dropped, the thread values and packet width return to 0 and the received location is cleared.
// State, document type and 2D view carry over.
void TKRManager::SetTKRJoiningType(TJoiningType value) {
    if (value == FJoiningType)
        return;
    SISystemState* state = FSISystemState;
    const QString docType = FDocType;
    Done();
    Init(state, value, docType, false);
}

// A method code of "-" means the part has no body, and which of the two codes counts depends on
// whether the document is 3D.
bool TKRManager::hasBody(const AbstractPartNode& node) const {
    return is3D() ? node.MethodCode3D != QLatin1String("-") : node.MethodCode2D != QLatin1String("-");
}

// --- Stack editing -------------------------------------------------------------------------------------------

AbstractPartNode* TKRManager::AddElement(AbstractPartNode* node, TPosition position) {
    // The part type decides where a node goes: into the existing pivot, into a new stack element,
    // or into a hole of the packet. The result is the own node of the element that took it, or
    // null when the node was refused.
    if (!node || !FPivot)
        return nullptr;
    const bool body = hasBody(*node);
    const int partType = node->PartType;
    const int pivotType = FPivot->ElementType();
    if (partType == 3 || partType == 13 || partType == 1 || partType == 2 || partType == 14) {
        // A part must belong to the same family as the pivot built by Init. A part of type 13 fits
        // a pivot of type 3, but a part of type 1 is refused there, before anything has changed.
        if ((partType == 3 || partType == 13) && pivotType != 3 && pivotType != 13)
            return nullptr;
        if ((partType == 1 || partType == 2) && pivotType != 1 && pivotType != 2)
            return nullptr;
        FPivot->SetChangeList(&FChangeList);
        // The pivot object stays and is merely reloaded, so the stack it owns survives a change of
        // part. The manager's thread values are pushed again afterwards because they belong to the
        // set, not to the node.
        FPivot->PopulateFromNode(node, FSISystemState);
        FPivot->SetThreadDiameter(FThreadDiameter);
        FPivot->SetThreadStep(FThreadStep);
        if (auto* stud = dynamic_cast<Stud*>(FPivot.get()))
            stud->SetSecondThreadStep(FSecondThreadStep);
        // ElementType is read again here, after the node was loaded. With a second pitch of 1.5
        // the coefficient is 4.5, and for type 3 it is 0. applyParameters uses the same rule, so
        // the two must be changed together.
        if (IsStudJoint(FJoiningType))
            FPacket->SetWidthCoeff(FPivot->ElementType() == 3 ? 0 : 3 * FSecondThreadStep);
        if (!is3D())
            FPivot->SetView(FView2D);
        FPivot->SetHasBody(body);
        RecalcCompatibility(true);
        return FPivot->OwnNode();
    }
    if (partType == 4 || IsWasherPartType(partType)) {
        std::unique_ptr<ExternalElement> element;
        if (partType == 4)
            element = std::make_unique<Nut>(FSISystemState);
        else
            element = std::make_unique<Washer>(FSISystemState);
        // The plain pointer is kept because ownership moves into the stack below, while the
        // element is still needed for SetHasBody and the result.
        ExternalElement* added = element.get();
        added->SetChangeList(&FChangeList);
        added->PopulateFromNode(node, FSISystemState);
        added->SetThreadDiameter(FThreadDiameter);
        if (auto* nut = dynamic_cast<Nut*>(added))
            nut->SetThreadStep(FThreadStep);
        if (!is3D())
            added->SetView(FView2D);
        // A part not meant for under the packet is inserted at the packet's current index, looked
        // up at this moment because earlier insertions may have shifted it.
        if (position == pUnderPacket)
            FPivot->AddElement(std::move(element));
        else
            FPivot->InsertElement(std::move(element), FPivot->GetItemIndex(FPacket));
        added->SetHasBody(body);
        RecalcCompatibility(true);
        return added->OwnNode();
    }
    // A hole is accepted only in a joint with apertures; otherwise the result stays null. Under
    // the packet means the second hole, and other positions mean the first.
    AbstractPartNode* result = nullptr;
    if (IsApertureJoint(FJoiningType) && IsHolePartType(partType))
        result = AddAperture(node, position == pUnderPacket ? 1 : 0);
    RecalcCompatibility(true);
    return result;
}

// Fills the two placeholder words of the template. A packet width of 20 gives [L] the value 20 and
// [beta] the value 0, each condition closed by character 1 and the whole by character 2. The
// placeholder words must not occur elsewhere in the template, since ReplaceAll would change them
// too.
QString TKRManager::DefaultAperturePrefilter() const {
    QString prefilter = QStringLiteral("[ВАНТРЕЛ 3D][Placement][L]=length") + QChar(1) +
                        QStringLiteral("[ВАНТРЕЛ 3D][Placement][beta]=angle") + QChar(1) + QChar(2);
    prefilter = ReplaceAll(prefilter, QStringLiteral("length"), DotText(FPacketWidth));
    return ReplaceAll(prefilter, QStringLiteral("angle"), QStringLiteral("0"));
}

// Builds a hole from the node and puts it in the packet: index 0 sets the first hole, other values
// the second. A part type outside the two groups below gives null and leaves the packet as it was.
AbstractPartNode* TKRManager::AddAperture(AbstractPartNode* node, int index) {
    if (!node || !FPacket)
        return nullptr;
    const int partType = node->PartType;
    std::unique_ptr<ExternalElement> aperture;
    if (partType == 9 || partType == 11)
        aperture = std::make_unique<Aperture>(FSISystemState);
    else if (partType == 10 || partType == 12 || partType == 15)
        aperture = std::make_unique<ThreadedAperture>(FSISystemState);
    else
        return nullptr;
    const bool body = hasBody(*node);
    ExternalElement* added = aperture.get();
    added->SetChangeList(&FChangeList);
    added->PopulateFromNode(node, FSISystemState);
    // Only the first hole of a 3D set is placed by a prefilter. Once a location text has been read
    // its prefilter is used, even an empty one, in which case the hole stays as first loaded; the
    // default is for sets without a text.
    if (index == 0 && is3D()) {
        const QString prefilter = FTKRLocationInfo && !FTKRLocationInfo->TKRLocation().isEmpty()
                                      ? FTKRLocationInfo->PreFilter()
                                      : DefaultAperturePrefilter();
        ApplyAperturePrefilter(prefilter, added);
    }
    if (!is3D())
        added->SetView(FView2D);
    if (index == 0)
        FPacket->SetFirstAperture(std::move(aperture));
    else
        FPacket->SetSecondAperture(std::move(aperture));
    added->SetHasBody(body);
    RecalcCompatibility(true);
    return added->OwnNode();
}

// Looks at the values between "=" and character 1. The exact text "0" counts as a real value, so
// an angle of 0 passes, but any other text that converts to 0, such as "0.0", makes the prefilter
// unfilled. A text without values counts as filled.
bool TKRManager::IsPrefilterFilled(const QString& prefilter) {
    for (const QStringView value : TextsAfterMarks(u"=", u"\u0001", prefilter))
        if (value.trimmed() != QLatin1String("0") && TextToFloat(value.toString()) == 0)
            return false;
    return true;
}

// Fetches the hole's node again under the prefilter and reloads the element from it. If a
// precondition fails or the node isn't a part node, the element keeps its present data.
void TKRManager::ApplyAperturePrefilter(const QString& prefilter, ExternalElement* element) {
    if (prefilter.isEmpty() || !IsPrefilterFilled(prefilter) || !element || !element->GetInstanceHolder() ||
        !FSISystemState)
        return;
    auto* node = dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(element->GetInstanceHolder()->NodeOID()));
    if (!node)
        return;
    // The prefilter is shared state of Content, so it must be set before the node is instantized
    // and is emptied at the end, so that later fetches don't run under this hole's placement.
    Content::SetPreFilter(prefilter);
    Content::InstantizeNode(node, *FSISystemState, true);
    element->PopulateFromNode(node, FSISystemState);
    element->SetPrefilter(prefilter);
    element->SetThreadDiameter(FThreadDiameter);
    Content::SetPreFilter(QString());
}

void TKRManager::RemoveElement(InstanceHolder* holder) {
    if (!FPivot || !holder)
        return;
    // The pivot owns the stack and the packet, so removing its part only empties it by loading a
    // null node; the object and the stack remain.
    if (holder == FPivot->GetInstanceHolder()) {
        FPivot->PopulateFromNode(nullptr, FSISystemState);
    } else {
        const int partType = holder->PartType();
        if (partType == 4 || IsWasherPartType(partType)) {
            // IndexOf counts the pivot as 0, DeleteElement counts from the first stack element. In
            // a stack of washer, packet, nut the nut has index 3 and is deleted as 2.
            const int i = IndexOf(holder);
            if (i < 1)
                return;
            FPivot->DeleteElement(i - 1);
        } else if (IsHolePartType(partType)) {
            RemoveAperture(holder);
        }
    }
    RecalcCompatibility(true);
}

// Clears the hole with this holder; the other hole keeps its place, so a second hole doesn't
// become the first. Compatibility is left to the caller, as RemoveElement does.
void TKRManager::RemoveAperture(InstanceHolder* holder) {
    if (!FPacket || !holder)
        return;
    if (FPacket->FirstAperture() && FPacket->FirstAperture()->GetInstanceHolder() == holder)
        FPacket->SetFirstAperture(nullptr);
    else if (FPacket->SecondAperture() && FPacket->SecondAperture()->GetInstanceHolder() == holder)
        FPacket->SetSecondAperture(nullptr);
}

// Returns the element's new position with the pivot counted as 0. The result is 0 when the holder
// belongs to no external element, and -1 when a standard exception was raised on the way. A hole
// isn't in the stack, so it isn't moved.
int TKRManager::moveElement(InstanceHolder* holder, bool towardsOrigin) {
    try {
        auto* element = dynamic_cast<ExternalElement*>(GetElementByIH(holder));
        if (element && FPivot->GetItemIndex(element) >= 0) {
            if (towardsOrigin)
                FPivot->MoveBackward(element);
            else
                FPivot->MoveForward(element);
        }
        RecalcCompatibility(true);
        return element ? FPivot->GetItemIndex(element) + 1 : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

int TKRManager::MoveUp(InstanceHolder* holder) {
    return moveElement(holder, true);
}

int TKRManager::MoveDown(InstanceHolder* holder) {
    return moveElement(holder, false);
}

// Answers by exclusion: a holder that is neither the pivot's nor a hole's counts as stacked. The
// packet's holes need the explicit test because they hang on the packet and have no position of
// their own.
bool TKRManager::isStacked(const InstanceHolder* holder) const {
    if (!holder || !FPivot || holder == FPivot->GetInstanceHolder())
        return false;
    for (const ExternalElement* hole : {FirstAperture(), SecondAperture()})
        if (hole && hole->GetInstanceHolder() == holder)
            return false;
    return true;
}

// In a stud joint the first stack position is kept from being displaced, so an element at index 2
// can't move up there, while in other joints it can.
bool TKRManager::CanMoveUp(InstanceHolder* holder) const {
    return isStacked(holder) && IndexOf(holder) > (IsStudJoint(FJoiningType) ? 2 : 1);
}

// For bolts and studs the whole stack is open, and in the other joints the last place is reserved.
// With three stack elements, index 2 can move down in a bolt joint (2 < 3) but not in a screw
// joint (2 < 2 fails).
bool TKRManager::CanMoveDown(InstanceHolder* holder) const {
    const bool wholeStack = FJoiningType == jtBolt || FJoiningType == jtBoltAperture || FJoiningType == jtStud ||
                            FJoiningType == jtStudAperture;
    return isStacked(holder) && IndexOf(holder) < FPivot->ElementsCount() - (wholeStack ? 0 : 1);
}

// Checks the stack against the pivot in a first pass and against the thread in a second, and
// collects the flags only after both checks have run on an element. Without a pivot nothing is
// checked or reported.
void TKRManager::RecalcCompatibility(bool needChangeLength) {
    if (!FPivot)
        return;
    for (int k = 0; k < FPivot->ElementsCount(); ++k)
        FPivot->IsElemOnPivot(k, needChangeLength);
    int flags = 0;
    for (int k = 0; k < FPivot->ElementsCount(); ++k) {
        FPivot->IsElemOnThread(k);
        ExternalElement* element = FPivot->GetElement(k);
        flags |= element->Compatibility();
        element->GetDesignation();
    }
    // The holes are outside the pivot's stack, so the loops above miss them and their flags have
    // to be added here.
    for (ExternalElement* hole : {FirstAperture(), SecondAperture()})
        if (hole) {
            flags |= hole->Compatibility();
            hole->GetDesignation();
        }
    FPivot->GetDesignation();
    // The range test depends on the order of the TJoiningType values: a new value placed between
    // these two gets the length check as well.
    if (FJoiningType >= jtScrew && FJoiningType <= jtEyeBoltAperture)
        FPivot->IsPivotInMaxLength();
    // The pivot's own flags are read last, after its length check, and joined with those of the
    // stack and holes.
    if (OnCheckCompatibility)
        OnCheckCompatibility(FPivot->GetInstanceHolder(), flags | FPivot->Compatibility());
    if (OnChangeSelectedRow && !FChangeList.IsEmpty()) {
        // The tables are copied and the list cleared before the calls, so changes recorded by a
        // handler stay for the next recalculation and can't disturb this loop. Without a handler
        // the list is left to grow until one is set or the set is rebuilt.
        const std::vector<ParamTable*> tables = FChangeList.Tables();
        FChangeList.Clear();
        for (ParamTable* table : tables)
            OnChangeSelectedRow(table);
    }
}

// --- Parameters ----------------------------------------------------------------------------------------------

void TKRManager::SetParametrs(const QString& view2D, double packetWidth, double threadDiameter, double threadStep,
                              double secondThreadStep, bool keepFilters) {
    // The old values are what applyParameters compares with, so they must be saved before the new
    // ones are stored. They are renewed on each call, even one that changes nothing.
    FOldThreadDiameter = FThreadDiameter;
    FOldThreadStep = FThreadStep;
    FOldSecondThreadStep = FSecondThreadStep;
    FOldPacketWidth = FPacketWidth;
    FOldView2D = FView2D;
    FView2D = view2D;
    FPacketWidth = packetWidth;
    FThreadDiameter = threadDiameter;
    FThreadStep = threadStep;
    FSecondThreadStep = secondThreadStep;
    if (FThreadDiameter != FOldThreadDiameter || FThreadStep != FOldThreadStep ||
        FSecondThreadStep != FOldSecondThreadStep || FPacketWidth != FOldPacketWidth || FView2D != FOldView2D)
        applyParameters();
    // This runs after applyParameters, which may have put pitch filters to -1 or replaced a pitch.
    // The comparison therefore uses the pitch in force now, and the filter is set again only for a
    // pitch that is the same as before the call.
    if (keepFilters && FPivot) {
        if (FThreadStep == FOldThreadStep)
            FPivot->SetFilter(atThreadStep, FThreadStep);
        if (isStudPivot(*FPivot) && FSecondThreadStep == FOldSecondThreadStep)
            FPivot->SetFilter(atSecondThreadStep, FSecondThreadStep);
        for (int i = 0; i < FPivot->ElementsCount(); ++i) {
            ExternalElement* element = FPivot->GetElement(i);
            if (element->ElementType() == 4 && FThreadStep == FOldThreadStep)
                element->SetFilter(atNutThreadStep, FThreadStep);
        }
    }
}

// Pushes the differences between the old and current values to the pivot, the packet, its holes
// and the rest of the stack. It may correct the pitches itself, so the fields can differ
// afterwards from what the caller passed.
void TKRManager::applyParameters() {
    if (!FPivot)
        return;
    const bool stud = isStudPivot(*FPivot);
    bool diameterChanged = false;
    if (FThreadDiameter != FOldThreadDiameter) {
        FPivot->SetThreadDiameter(FThreadDiameter);
        QStringList first;
        QStringList second;
        // A pitch that the new diameter doesn't offer is replaced by the last one in its list:
        // with 1 and 1.5 on offer, a pitch of 2 becomes 1.5. The match is made on text, so both
        // sides must be written the way DotText writes numbers.
        GetStepsForDiameter(DotText(FThreadDiameter), &first, &second);
        if (!first.contains(DotText(FThreadStep)))
            FThreadStep = TextToFloat(first.back());
        if (!second.contains(DotText(FSecondThreadStep)))
            FSecondThreadStep = TextToFloat(second.back());
        diameterChanged = true;
    }
    // Worked out after the correction above, so a pitch replaced because of the diameter counts as
    // changed too.
    const bool stepChanged = FThreadStep != FOldThreadStep;
    const bool secondChanged = FSecondThreadStep != FOldSecondThreadStep;
    // The filter of the other pitch is put to -1 before the pitches are set, and the changed pitch
    // is set first. The next block does the same the other way round for studs, and it has the
    // last word when both run.
    if (stepChanged || diameterChanged) {
        FPivot->SetFilter(atSecondThreadStep, -1);
        FPivot->SetThreadStep(FThreadStep);
        if (auto* s = dynamic_cast<Stud*>(FPivot.get()))
            s->SetSecondThreadStep(FSecondThreadStep);
    }
    if (stud && (secondChanged || diameterChanged)) {
        FPivot->SetFilter(atThreadStep, -1);
        static_cast<Stud*>(FPivot.get())->SetSecondThreadStep(FSecondThreadStep);
        FPivot->SetThreadStep(FThreadStep);
    }
    // The coefficient is three pitches for joints other than bolts: a first pitch of 1.25 gives
    // 3.75. Studs use the second pitch instead, or 0 when the pivot is of type 3.
    if ((stepChanged || secondChanged) && FPacket) {
        if (FJoiningType == jtBolt || FJoiningType == jtBoltAperture)
            FPacket->SetWidthCoeff(0);
        else if (IsStudJoint(FJoiningType))
            FPacket->SetWidthCoeff(FPivot->ElementType() == 3 ? 0 : 3 * FSecondThreadStep);
        else
            FPacket->SetWidthCoeff(3 * FThreadStep);
    }
    const bool viewChanged = FView2D != FOldView2D;
    if (viewChanged)
        FPivot->SetView(FView2D);
    for (int i = 0; i < FPivot->ElementsCount(); ++i) {
        ExternalElement* element = FPivot->GetElement(i);
        if (FThreadDiameter != FOldThreadDiameter)
            element->SetThreadDiameter(FThreadDiameter);
        if (element->IsPacket()) {
            auto* packet = static_cast<Packet*>(element);
            if (FPacketWidth != FOldPacketWidth) {
                // The first hole was placed with the packet's width as its length; the server gives a hole fetched
                // under the old length the old depth again, whatever depth is asked for.
                if (ExternalElement* hole = packet->FirstAperture(); hole && !hole->Prefilter().isEmpty())
                    hole->SetPrefilter(withPlacementLength(hole->Prefilter(), FPacketWidth));
                // An eye bolt joint gives its packet no width, though FPacketWidth keeps the value
                // and the hole's placement length above still uses it.
                packet->SetWidth(IsEyeBoltJoint(FJoiningType) ? 0 : FPacketWidth);
            }
            // When both pitches of a stud changed, the packet takes the second one; the first
            // pitch reaches it only if neither the second pitch nor the diameter changed.
            if (stud && (secondChanged || diameterChanged))
                packet->SetThreadStep(FSecondThreadStep);
            else if (stepChanged || diameterChanged)
                packet->SetThreadStep(FThreadStep);
            if (viewChanged)
                for (ExternalElement* hole : {packet->FirstAperture(), packet->SecondAperture()})
                    if (hole)
                        hole->SetView(FView2D);
            continue;
        }
        // Type 4 elements in the stack are created as Nut in AddElement, which is what makes the
        // cast valid.
        if (element->ElementType() == 4 && (stepChanged || diameterChanged))
            static_cast<Nut*>(element)->SetThreadStep(FThreadStep);
        if (viewChanged)
            element->SetView(FView2D);
    }
    // Listeners hear of the new parameters before compatibility is recalculated and reported.
    if (OnChangeParameter)
        OnChangeParameter();
    RecalcCompatibility(true);
}

// Like the four setters after it, this passes the other current values on and does nothing for an
// equal value. A new diameter may also replace one or both pitches.
void TKRManager::SetTKRThreadDiameter(double value) {
    if (value != FThreadDiameter)
        SetParametrs(FView2D, FPacketWidth, value, FThreadStep, FSecondThreadStep, false);
}

void TKRManager::SetTKRThreadStep(double value) {
    if (value != FThreadStep)
        SetParametrs(FView2D, FPacketWidth, FThreadDiameter, value, FSecondThreadStep, false);
}

void TKRManager::SetTKRSecondThreadStep(double value) {
    if (value != FSecondThreadStep)
        SetParametrs(FView2D, FPacketWidth, FThreadDiameter, FThreadStep, value, false);
}

void TKRManager::SetTKRPackWidth(double value) {
    if (value != FPacketWidth)
        SetParametrs(FView2D, value, FThreadDiameter, FThreadStep, FSecondThreadStep, false);
}

void TKRManager::SetTKRView2D(const QString& value) {
    if (value != FView2D)
        SetParametrs(value, FPacketWidth, FThreadDiameter, FThreadStep, FSecondThreadStep, false);
}

void TKRManager::SetDetalization(const QString& detalization) {
    if (!FPivot)
        return;
    FPivot->SetDetalization(detalization);
    for (int i = 0; i < FPivot->ElementsCount(); ++i)
        FPivot->GetElement(i)->SetDetalization(detalization);
}

double TKRManager::PacketApertureLength() const {
    return FPacket ? FPacket->MaxLengthCoeff() : 0;
}

void TKRManager::SetPacketApertureLength(double value) {
    if (FPacket)
        FPacket->SetMaxLengthCoeff(value);
}

// The result is -1 as long as no part is loaded in the pivot.
int TKRManager::PivotLengthIndex() const {
    return FPivot && FPivot->GetInstanceHolder() ? FPivot->LengthIndex() : -1;
}

// --- Queries -------------------------------------------------------------------------------------------------

int TKRManager::ElementCount() const {
    // Counts the pivot and its stack, packet included, but not the holes: washer, packet and nut
    // give 4.
    return FPivot ? FPivot->ElementsCount() + 1 : 0;
}

// 0 can stand for "no packet" because that position belongs to the pivot.
int TKRManager::PacketIndex() const {
    return FPivot && FPacket ? FPivot->GetItemIndex(FPacket) + 1 : 0;
}

ExternalElement* TKRManager::FirstAperture() const {
    return FPacket ? FPacket->FirstAperture() : nullptr;
}

ExternalElement* TKRManager::SecondAperture() const {
    return FPacket ? FPacket->SecondAperture() : nullptr;
}

Element* TKRManager::GetElement(int index) const {
    if (!FPivot || index < 0 || index >= ElementCount())
        return nullptr;
    return index == 0 ? static_cast<Element*>(FPivot.get()) : FPivot->GetElement(index - 1);
}

// Finds holes as well, unlike IndexOf, which gives -1 for them because they have no position in
// the stack.
Element* TKRManager::GetElementByIH(const InstanceHolder* holder) const {
    if (!holder || !FPivot)
        return nullptr;
    for (int i = 0; i < ElementCount(); ++i)
        if (GetElement(i)->GetInstanceHolder() == holder)
            return GetElement(i);
    for (ExternalElement* hole : {FirstAperture(), SecondAperture()})
        if (hole && hole->GetInstanceHolder() == holder)
            return hole;
    return nullptr;
}

int TKRManager::IndexOf(const Element* element) const {
    if (!element || !FPivot)
        return -1;
    if (element == FPivot.get())
        return 0;
    const int type = element->ElementType();
    if ((type >= 4 && type <= 8) || type == 21) {
        const int position = FPivot->GetItemIndex(element);
        return position < 0 ? -1 : position + 1;
    }
    return -1;
}

int TKRManager::IndexOf(const InstanceHolder* holder) const {
    if (!holder)
        return -1;
    for (int i = 0; i < ElementCount(); ++i)
        if (GetElement(i)->GetInstanceHolder() == holder)
            return i;
    return -1;
}

// An unknown holder gives 0, the same answer as an element without conflicts.
int TKRManager::GetElementCompatibility(const InstanceHolder* holder) const {
    const Element* element = GetElementByIH(holder);
    return element ? element->Compatibility() : 0;
}

// Reads the flags left by the last recalculation and computes nothing new. As long as the pivot
// has no part the set counts as compatible, whatever the stack holds.
bool TKRManager::Compatible() const {
    if (!FPivot || !FPivot->GetInstanceHolder())
        return true;
    if (FPivot->Compatibility() != 0)
        return false;
    for (int i = 0; i < FPivot->ElementsCount(); ++i)
        if (FPivot->GetElement(i)->Compatibility() != 0)
            return false;
    for (const ExternalElement* hole : {FirstAperture(), SecondAperture()})
        if (hole && hole->Compatibility() != 0)
            return false;
    return true;
}

bool TKRManager::InstantizeTKRNode(AbstractNode* node) {
    return FSISystemState && Content::InstantizeNode(node, *FSISystemState, false);
}

}  // namespace quillon
