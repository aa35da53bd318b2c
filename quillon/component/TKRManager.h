#pragma once
// The model of a fastener set while the user configures it: joint type, pivot, stack of elements, checks,
// warnings and the set's texts.

#include "quillon/component/TKRConsts.h"
#include "quillon/component/TKRElements.h"
#include "quillon/component/TKRLocations.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillon {

class AbstractNode;
class AbstractPartNode;
class InstanceHolder;
class ParamTable;
class SISystemState;

// Where a new stacked element goes: between the pivot's origin and the packet, or after the packet.
enum TPosition { pOnPacket = 0, pUnderPacket = 1 };

// The model of one fastener joint set while the user configures it: the joint type, the pivot (bolt, screw,
// stud or eye bolt), the stack of elements along it (washers, nuts and the packet standing for the clamped
// parts), the packet's two holes and the set's parameters (thread diameter, pitches, packet width, 2D view).
// After every change it checks how the elements fit and reports their flags; it writes the set's warnings,
// description, designation and location text, and rebuilds a set from a location text.
//
// Stack indexing: 0 is the pivot, i (1 <= i < ElementCount) the pivot's element at list position i-1.
class TKRManager {
public:
    TKRManager();
    ~TKRManager();
    TKRManager(const TKRManager&) = delete;
    TKRManager& operator=(const TKRManager&) = delete;

    // --- Life cycle and stack editing ------------------------------------------------------------------------
    // A new empty set (pivot and packet) of the joint type; the view and the events stay.
    void Init(SISystemState* state, TJoiningType joiningType, const QString& docType, bool inEditMode);
    void Done();
    // Adds a part as pivot, stacked element or hole; the element's own node, or null when the part is refused.
    AbstractPartNode* AddElement(AbstractPartNode* node, TPosition position);
    // A hole of the packet (index 0 the first, any other the second); null for a part that is no hole.
    AbstractPartNode* AddAperture(AbstractPartNode* node, int index);
    void RemoveElement(InstanceHolder* holder);
    void RemoveAperture(InstanceHolder* holder);
    // Moves the element one place towards / away from the pivot's origin; its list position after the move + 1
    // (0 when it is not in the stack), -1 on a failure.
    int MoveUp(InstanceHolder* holder);
    int MoveDown(InstanceHolder* holder);
    bool CanMoveUp(InstanceHolder* holder) const;
    bool CanMoveDown(InstanceHolder* holder) const;
    // The user picked another row: the set is checked again without changing lengths.
    void ChangeSelection() { RecalcCompatibility(false); }
    void RecalcCompatibility(bool needChangeLength);

    TJoiningType TKRJoiningType() const { return FJoiningType; }
    void SetTKRJoiningType(TJoiningType value);
    const QString& DocType() const { return FDocType; }
    SISystemState* State() const { return FSISystemState; }

    // --- Parameters ----------------------------------------------------------------------------------------
    void SetParametrs(const QString& view2D, double packetWidth, double threadDiameter, double threadStep,
                      double secondThreadStep, bool keepFilters);
    double TKRThreadDiameter() const { return FThreadDiameter; }
    void SetTKRThreadDiameter(double value);
    double TKRThreadStep() const { return FThreadStep; }
    void SetTKRThreadStep(double value);
    double TKRSecondThreadStep() const { return FSecondThreadStep; }
    void SetTKRSecondThreadStep(double value);
    double TKRPackWidth() const { return FPacketWidth; }
    void SetTKRPackWidth(double value);
    const QString& TKRView2D() const { return FView2D; }
    void SetTKRView2D(const QString& value);
    void SetDetalization(const QString& detalization);
    double PacketApertureLength() const;
    void SetPacketApertureLength(double value);
    int PivotLengthIndex() const;

    // --- Queries -------------------------------------------------------------------------------------------
    int ElementCount() const;
    int PacketIndex() const;
    Pivot* GetPivot() const { return FPivot.get(); }
    Packet* GetPacket() const { return FPacket; }
    ExternalElement* FirstAperture() const;
    ExternalElement* SecondAperture() const;
    Element* GetElement(int index) const;
    Element* GetElementByIH(const InstanceHolder* holder) const;
    int IndexOf(const Element* element) const;
    int IndexOf(const InstanceHolder* holder) const;
    int GetElementCompatibility(const InstanceHolder* holder) const;
    bool Compatible() const;
    bool InstantizeTKRNode(AbstractNode* node);
    TKRChangeList& ChangeList() { return FChangeList; }
    TKRLocations& TKRLocInfo() { return *FTKRLocationInfo; }

    // --- Texts, views and locations -------------------------------------------------------------------------
    QString GetElementWarningString(const InstanceHolder* holder) const;
    QString TKRDescription() const;
    QString TKRDesignation() const;
    QString TKROID() const;
    int TKRCommand() const;
    QString GetConfigImagePath() const;
    // 1-3 for the three views (by untranslated or translated name), -1 for another name; with
    // accordingRepository the server's numbering 1, 5, 4.
    static int GetViewIndexFromName(const QString& name, bool accordingRepository);
    TViewArray AvailableViews() const;
    QString GetTKRLocation(bool inEditMode);
    bool ConfigIsChanged();
    bool IsPosLocation(const QString& location);
    bool ParametrizeLocation(QString& location);
    bool RestoreOnTKRLocation(const QString& location);
    bool RestoreByPosParams(const QString& location);
    // The dimensions of an element as the diagnostic box shows them; "Нет детали" when none owns the holder.
    QString TestPartText(const InstanceHolder* holder) const;

    // The prefilter a first hole is placed with in a "3DSolid" document when no location gives one.
    QString DefaultAperturePrefilter() const;
    void ApplyAperturePrefilter(const QString& prefilter, ExternalElement* element);
    static bool IsPrefilterFilled(const QString& prefilter);

    // --- State kept for the frame --------------------------------------------------------------------------
    QString TKRCode;
    QString SavedLocation;
    bool NeedCoupling = false;
    bool DefPositioning = false;
    const QString& ReceivedLocation() const { return FReceivedLocation; }

    std::function<void(InstanceHolder* pivotHolder, int flags)> OnCheckCompatibility;
    std::function<void(ParamTable* table)> OnChangeSelectedRow;
    std::function<void()> OnChangeParameter;

private:
    void applyParameters();
    int moveElement(InstanceHolder* holder, bool towardsOrigin);
    bool isStacked(const InstanceHolder* holder) const;
    bool hasBody(const AbstractPartNode& node) const;
    bool is3D() const;

    SISystemState* FSISystemState = nullptr;
    TKRChangeList FChangeList;
    std::unique_ptr<Pivot> FPivot;
    Packet* FPacket = nullptr;
    double FThreadDiameter = 0;
    double FThreadStep = 0;
    double FSecondThreadStep = 0;
    double FPacketWidth = 0;
    QString FView2D;
    double FOldThreadDiameter = 0;
    double FOldThreadStep = 0;
    double FOldSecondThreadStep = 0;
    double FOldPacketWidth = 0;
    QString FOldView2D;
    TJoiningType FJoiningType = jtUnknown;
    std::unique_ptr<TKRLocations> FTKRLocationInfo;
    QString FDocType;
    QString FReceivedLocation;
};

}  // namespace quillon
