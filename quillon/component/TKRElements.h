#pragma once
// The elements of a fastener set (pivot, washers, nuts, packet, holes) with their compatibility flags, and
// the list of parameter tables a set changed.

#include "quillon/component/TKRConsts.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillon {

class AbstractPartNode;
class Attribute;
class InstanceHolder;
class ParamTable;
class SISystemState;

// The parameter tables whose selected row a fastener set changed since its last report, each once, in the
// order changed. Shared by the set and all its elements.
class TKRChangeList {
public:
    void Add(ParamTable* table);
    void Remove(ParamTable* table);
    void Clear() { tables_.clear(); }
    bool IsEmpty() const { return tables_.empty(); }
    const std::vector<ParamTable*>& Tables() const { return tables_; }

private:
    std::vector<ParamTable*> tables_;
};

// Compatibility flags of an element (a set bit is a problem).
enum TKRFlag : int {
    cfMaxLength = 1,      // the pivot reaches deeper than the blind threaded hole allows
    cfDiameter = 2,       // the element can't take the set's thread diameter
    cfStep = 4,           // ... the set's pitch
    cfSecondStep = 8,     // the stud can't take the second pitch
    cfHoleDepth = 32,     // a hole's depth can't take the packet width (2D documents)
    cfOnPivot = 64,       // the element does not fit on the pivot's length
    cfOnThread = 128,     // a nut or threaded packet lies off the pivot's thread
    cfNoBody = 512,       // no body in the current document kind
};
void IncludeFlag(int& flags, int bit);
void ExcludeFlag(int& flags, int bit);
bool HasFlag(int flags, int bit);

// Attribute types the elements find their dimensions by.
enum TKRAttrType : int {
    atPivotLength = 1,
    atWidth = 2,
    atPivotDiameter = 3,
    atThreadLength = 4,
    atThreadStep = 5,
    atSecondThreadLength = 6,
    atSecondThreadStep = 7,
    atDiameter = 8,
    atNutThreadStep = 9,
    atThreadType = 10,
    atThreadDirection = 11,
    atHoleThreadLength = 12,
    atHoleDepth = 13,
    atHoleDiameter = 16,
};

// Part types of the fastener sets: which element each becomes.
bool IsPivotPartType(int partType);       // 1, 2, 3, 13, 14
bool IsHolePartType(int partType);        // 9, 10, 11, 12, 15
bool IsWasherPartType(int partType);      // 5, 6, 21

// One element of a fastener set: its own copy of a catalog part class with the copy's instance holder; it reads
// and sets its dimensions through the holder's parameter tables by attribute type and keeps its compatibility
// flags, 2D view and level of detail.
class Element {
public:
    Element();
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Fired by GetDesignation; dropped by every rebinding.
    std::function<void(InstanceHolder* holder, const QString& designation)> OnChangeAttrs;

    virtual QString Detalization() const;
    virtual void SetDetalization(const QString& value);
    virtual int ElementType() const = 0;
    virtual bool Rotateble() const = 0;
    // Filters the column of the attribute type to the value and selects the first visible row; -1 resets the
    // filter (false). Without such an attribute: whether the derived value equals it.
    virtual bool SetParametr(int attrType, double value);
    virtual double GetParametr(int attrType) const;
    virtual double ThreadDiameter() const { return FThreadDiameter; }
    virtual void SetThreadDiameter(double value) = 0;

    // Binds the element to a copy of the part (nullptr: no part); the copy takes the source's selected rows.
    void PopulateFromNode(AbstractPartNode* node, SISystemState* state);
    void BindNode(AbstractPartNode* node, SISystemState* state);
    void ReleaseNode();
    // The holder of the element's node copy (read through the copy: a refetch may replace it); null without.
    InstanceHolder* GetInstanceHolder() const;
    // The element's own node copy, or null.
    AbstractPartNode* OwnNode() const { return node_.get(); }

    Attribute* FindAttrByType(int attrType) const;
    Attribute* FindAttrByPTandCol(const ParamTable* table, int col) const;
    QString GetParametrFromDD(int attrType) const;
    QString GetParametrFromDD(const QString& attrCode) const;
    QString GetDesignation();
    bool SetFilter(int attrType, double value);
    // -2 without such an attribute, -1 for the filter "*", else the filter's number.
    double GetFilter(int attrType) const;
    bool SelectVisibleRow(ParamTable* table, int n, bool copyToAttrs);
    static int ColIndexByName(const ParamTable* table, const QString& name);

    int Compatibility() const { return FCompatibility; }
    void ResetCompatibility() { FCompatibility = 0; }
    void Rotate() { FOrient = !FOrient; }
    bool Orientation() const { return Rotateble() ? FOrient : true; }
    void SetHasBody(bool value);
    bool HasBody() const { return FHasBody; }
    double DistanceToOrigin() const { return FDistanceToOrigin; }
    void SetDistanceToOrigin(double value) { FDistanceToOrigin = value; }
    const QString& Prefilter() const { return FPrefilter; }
    void SetPrefilter(const QString& prefilter) { FPrefilter = prefilter; }
    void SetChangeList(TKRChangeList* list) { FChangeList = list; }
    TKRChangeList* ChangeList() const { return FChangeList; }
    // The table named "Отображение", else "Представления", else null.
    ParamTable* PresentationTable() const;

    QString View() const;
    void SetView(const QString& value);
    TViewArray HasView() const;
    bool SetDetalizationEx(const QString& first, const QString& second);

protected:
    // Flag `bit` after an operation: cleared when it succeeded, set when it failed.
    void flagOnSuccess(int bit, bool success);
    void joinChangeList(ParamTable* table);
    void setDefaultDetalization();
    QString selectedValue(const QString& column) const;
    bool filterPresentation(const QString& column, const QString& value);

    int FCompatibility = 0;
    double FThreadDiameter = 0;
    SISystemState* FSISystemState = nullptr;

private:
    bool FOrient = true;
    double FDistanceToOrigin = -1;
    bool FHasBody = false;
    QString FPrefilter;
    TKRChangeList* FChangeList = nullptr;
    std::unique_ptr<AbstractPartNode> node_;
};

// An element stacked on the pivot (nut, washer, packet) or a hole of the packet.
class ExternalElement : public Element {
public:
    explicit ExternalElement(SISystemState* state) { FSISystemState = state; }
    void SetThreadDiameter(double value) override;
    double Width() const;
    virtual void SetWidth(double value);
    bool OnPivot() const { return !HasFlag(FCompatibility, cfOnPivot); }
    void SetOnPivot(bool value) { flagOnSuccess(cfOnPivot, value); }
    bool OnThread() const { return !HasFlag(FCompatibility, cfOnThread); }
    void SetOnThread(bool value) { flagOnSuccess(cfOnThread, value); }
    bool IsPacket() const { return ElementType() == 7 || ElementType() == 8; }
    bool IsHole() const { return IsHolePartType(ElementType()); }
};

class Nut : public ExternalElement {
public:
    using ExternalElement::ExternalElement;
    int ElementType() const override { return 4; }
    bool Rotateble() const override { return true; }
    double ThreadStep() const { return GetParametr(atNutThreadStep); }
    void SetThreadStep(double value);
    double ThreadType() const { return GetParametr(atThreadType); }
    double ThreadDirection() const { return GetParametr(atThreadDirection); }

protected:
    double FThreadStep = 0;
};

class ThreadedAperture : public Nut {
public:
    using Nut::Nut;
    int ElementType() const override { return 10; }
    bool Rotateble() const override { return false; }
    double ThreadLength() const { return GetParametr(atHoleThreadLength); }
};

class Washer : public ExternalElement {
public:
    using ExternalElement::ExternalElement;
    int ElementType() const override { return 5; }
    bool Rotateble() const override { return true; }
};

class Aperture : public ExternalElement {
public:
    using ExternalElement::ExternalElement;
    int ElementType() const override { return 9; }
    bool Rotateble() const override { return false; }
    void SetThreadDiameter(double value) override;
};

// The clamped parts: no part of its own; it carries the hole of the stop end (first) and of the screw-in end
// (second) and passes diameter, pitch, width and level of detail on to them.
class Packet : public Nut {
public:
    Packet() : Nut(nullptr) {}
    int ElementType() const override { return FHasThread ? 8 : 7; }
    bool Rotateble() const override { return false; }
    bool SetParametr(int attrType, double value) override;
    double GetParametr(int attrType) const override;
    QString Detalization() const override { return FDetalization; }
    void SetDetalization(const QString& value) override;
    void SetWidth(double value) override;

    bool HasThread() const { return FHasThread; }
    ExternalElement* FirstAperture() const { return FFirstAperture.get(); }
    ExternalElement* SecondAperture() const { return FSecondAperture.get(); }
    void SetFirstAperture(std::unique_ptr<ExternalElement> aperture);
    void SetSecondAperture(std::unique_ptr<ExternalElement> aperture);
    double WidthCoeff() const { return FWidthCoeff; }
    void SetWidthCoeff(double value) { FWidthCoeff = value; }
    double MaxLengthCoeff() const;
    void SetMaxLengthCoeff(double value) { FMaxLengthCoeff = value; }

private:
    double FWidth = 0;
    bool FHasThread = false;
    std::unique_ptr<ExternalElement> FFirstAperture;
    std::unique_ptr<ExternalElement> FSecondAperture;
    double FWidthCoeff = 0;
    double FMaxLengthCoeff = 0;
    QString FDetalization;
};

// Thread zones of a pivot from its origin; -1 in both places of a zone: no such zone.
struct ThreadZones {
    double start1 = -1;
    double end1 = -1;
    double start2 = -1;
    double end2 = -1;
};

// The bolt, screw, stud or eye bolt of a set; it owns the stack of elements along it, from its origin.
class Pivot : public Element {
public:
    bool Rotateble() const override { return false; }
    void SetThreadDiameter(double value) override;
    virtual ThreadZones GetThreadZones() const = 0;

    int ElementsCount() const { return int(stack_.size()); }
    int AddElement(std::unique_ptr<ExternalElement> element);
    void InsertElement(std::unique_ptr<ExternalElement> element, int index);
    void DeleteElement(int index);
    int MoveBackward(ExternalElement* element);
    int MoveForward(ExternalElement* element);
    int GetItemIndex(const Element* element) const;
    ExternalElement* GetElement(int index) const;
    bool GetElementPosition(int index, double& start, double& finish);
    bool IsElemOnPivot(int index, bool needChangeLength);
    bool IsElemOnThread(int index);
    bool IsPivotInMaxLength();
    bool FitLength(double required);
    bool ResetLength() { return FitLength(0); }

    int LengthIndex() const { return FLengthIndex; }
    double PivotLength() const { return GetParametr(atPivotLength); }
    double ThreadLength() const { return GetParametr(atThreadLength); }
    double ThreadStep() const { return GetParametr(atThreadStep); }
    void SetThreadStep(double value);
    double ThreadType() const { return GetParametr(atThreadType); }
    double ThreadDirection() const { return GetParametr(atThreadDirection); }

private:
    int FLengthIndex = -1;
    std::vector<std::unique_ptr<ExternalElement>> stack_;
};

class Bolt : public Pivot {
public:
    int ElementType() const override { return 1; }
    ThreadZones GetThreadZones() const override;
};

class EyeBolt : public Bolt {
public:
    int ElementType() const override { return 14; }
};

class Stud : public Pivot {
public:
    int ElementType() const override;
    ThreadZones GetThreadZones() const override;
    double SecondThreadLength() const { return GetParametr(atSecondThreadLength); }
    double SecondThreadStep() const { return GetParametr(atSecondThreadStep); }
    void SetSecondThreadStep(double value);
};

}  // namespace quillon
