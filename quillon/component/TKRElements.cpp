/*
 * Models the parts of a fastener joint, where each element works on its own copy of a catalogue
 * node and is changed through the parameter tables of that copy. A setter filters a column,
 * regenerates the table and selects a visible row; the attributes are then refreshed from the
 * selected rows. Success or failure is kept as bits in FCompatibility, and changed tables are
 * gathered in a change list that elements may share. A Pivot owns the stack of elements on it and
 * derives their positions from the widths, which the length and thread checks then use. A node has
 * to be bound before tables can be changed; without one the lookups give empty or zero results.
 */
#include "quillon/component/TKRElements.h"

#include "quillon/component/Attribute.h"
#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillon {
namespace {

// These names are compared with column names in the catalogue data, so they are keys and must not
// be translated.
const QString kViewColumn = QStringLiteral("Вид");
const QString kDetailColumn = QStringLiteral("Детализация");
const QString kStar = QStringLiteral("*");

// The search ignores case, but callers then set the filter in their own spelling, not in the
// table's.
bool possibleHas(ParamTable& table, int col, const QString& value) {
    return table.GetPossibleFilters(col).contains(value, Qt::CaseInsensitive);
}

// The column of a presentation table by its name, whole or as its last bracket word ("[Отображение]Вид").
int presentationColumn(const ParamTable& table, const QString& name) {
    for (int col = 0; col < table.ColCount(); ++col) {
        const QString& colName = table.GetColName(col);
        if (colName == name)
            return col;
        // Skipping empty parts drops the piece before a leading bracket, so "[A]B" gives A and B
        // and matches B, while "[A]" matches A.
        const QStringList words = colName.split(QRegularExpression(QStringLiteral("[\\[\\]]")), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.back() == name)
            return col;
    }
    return -1;
}

// The process-wide prefilter replaced by the element's for the time of a call.
class PrefilterScope {
public:
    // The old prefilter is saved in the initialiser list, before the body replaces it. Nested
    // scopes restore correctly because they end in reverse order.
    explicit PrefilterScope(const QString& prefilter) : saved_(Content::PreFilter()) { Content::SetPreFilter(prefilter); }
    ~PrefilterScope() { Content::SetPreFilter(saved_); }
    PrefilterScope(const PrefilterScope&) = delete;
    PrefilterScope& operator=(const PrefilterScope&) = delete;

private:
    QString saved_;
};

}  // namespace

// The list holds plain pointers and owns nothing, so a table has to be removed before it is
// destroyed; Element::ReleaseNode does that for its own tables. Null and repeated tables are
// ignored, and the order of first change is kept.
void TKRChangeList::Add(ParamTable* table) {
    if (table && std::find(tables_.begin(), tables_.end(), table) == tables_.end())
        tables_.push_back(table);
}

void TKRChangeList::Remove(ParamTable* table) {
    tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

void IncludeFlag(int& flags, int bit) {
    flags |= bit;
}

void ExcludeFlag(int& flags, int bit) {
    flags &= ~bit;
}

bool HasFlag(int flags, int bit) {
    return (flags & bit) != 0;
}

bool IsPivotPartType(int partType) {
    return partType == 1 || partType == 2 || partType == 3 || partType == 13 || partType == 14;
}

bool IsHolePartType(int partType) {
    return (partType >= 9 && partType <= 12) || partType == 15;
}

bool IsWasherPartType(int partType) {
    return partType == 5 || partType == 6 || partType == 21;
}

// --- Element -------------------------------------------------------------------------------------------------

Element::Element() = default;

// Releasing takes this element's tables out of the change list, so an attached list has to outlive
// the element.
Element::~Element() {
    ReleaseNode();
}

// A set bit means that the check or setting failed. With bit 4, a failure turns flags 1 into 5 and
// a later success turns them back into 1; the other bits stay.
void Element::flagOnSuccess(int bit, bool success) {
    if (success)
        ExcludeFlag(FCompatibility, bit);
    else
        IncludeFlag(FCompatibility, bit);
}

void Element::joinChangeList(ParamTable* table) {
    if (FChangeList)
        FChangeList->Add(table);
}

void Element::SetHasBody(bool value) {
    FHasBody = value;
    flagOnSuccess(cfNoBody, value);
}

// Has to run before the node goes, because the holder and its tables are reached through the node.
void Element::ReleaseNode() {
    if (!node_)
        return;
    // The set's change list never keeps a table that goes with the copy.
    if (InstanceHolder* holder = GetInstanceHolder(); FChangeList && holder)
        for (int i = 0; i < holder->PTCount(); ++i)
            FChangeList->Remove(&holder->GetPT(i));
    // The callback is dropped with the node, so whoever wants it has to set it again after each
    // BindNode or PopulateFromNode.
    OnChangeAttrs = nullptr;
    node_.reset();
}

// Replaces the element's node with a copy, so that later filters and selections don't touch the
// caller's node. A null node leaves the element unbound. The node passed in must not be the
// element's own, since that one is released before the copying starts.
void Element::BindNode(AbstractPartNode* node, SISystemState* state) {
    ReleaseNode();
    if (!node)
        return;
    std::unique_ptr<AbstractPartNode> copy;
    if (node->NodeType() == ntKTEClass) {
        auto kte = std::make_unique<KTENode>(node->OID(), node->InternalName(), node->ParentOID(), node->NodeType());
        // The node type selects the class of the copy, but PlacementType can be taken over only if
        // the source really is a KTENode; otherwise the copy keeps its default.
        if (const auto* source = dynamic_cast<const KTENode*>(node))
            kte->PlacementType = source->PlacementType;
        copy = std::move(kte);
    } else {
        copy = std::make_unique<AbstractPartNode>(node->OID(), node->InternalName(), node->ParentOID(), node->NodeType());
    }
    CopyNodeProperties(*node, *copy);
    node_ = std::move(copy);
    // Without a state the copy isn't instantized here, and PopulateFromNode stops if that leaves
    // it without an instance holder.
    if (state)
        Content::InstantizeNode(node_.get(), *state, false);
}

InstanceHolder* Element::GetInstanceHolder() const {
    return node_ ? node_->GetInstanceHolder() : nullptr;
}

// The presentation table goes by either of two names; the second is tried when the first isn't
// there.
ParamTable* Element::PresentationTable() const {
    InstanceHolder* holder = GetInstanceHolder();
    if (!holder)
        return nullptr;
    if (ParamTable* table = holder->GetPTByOrtName(QStringLiteral("Отображение")))
        return table;
    return holder->GetPTByOrtName(QStringLiteral("Представления"));
}

// Binds a copy of the node and carries over the rows selected in the source. A null state keeps
// the session state remembered earlier, but BindNode still gets the null.
void Element::PopulateFromNode(AbstractPartNode* node, SISystemState* state) {
    if (state)
        FSISystemState = state;
    BindNode(node, state);
    InstanceHolder* holder = GetInstanceHolder();
    if (!node || !holder)
        return;
    if (InstanceHolder* source = node->GetInstanceHolder()) {
        // Tables and rows are paired by index, which relies on the copy having them in the same
        // order as the source. The smaller count bounds the loop in case the copy has fewer
        // tables.
        const int count = std::min(source->PTCount(), holder->PTCount());
        for (int i = 0; i < count; ++i) {
            ParamTable& from = source->GetPT(i);
            ParamTable& to = holder->GetPT(i);
            // Row pointers of the source mean nothing in the copy, so the selected row's index is
            // found first and the row at that index is selected.
            if (PTRow* selected = from.SelectedRow())
                for (int row = 0; row < from.RowCount() && row < to.RowCount(); ++row)
                    if (&from.GetRow(row) == selected) {
                        to.SetSelectedRow(&to.GetRow(row));
                        joinChangeList(&to);
                        break;
                    }
            // Covers a source without a selection, or one whose row index the copy doesn't have.
            // The attributes aren't refreshed here, because one call after the loop does it for
            // all tables.
            if (!to.SelectedRow())
                SelectVisibleRow(&to, 0, false);
        }
    }
    holder->SetAttrValuesFromPT();
    setDefaultDetalization();
}

// Chooses the detail level by part type: types 5 and 6 try the first name and fall back to the
// second, hole types take another and the rest the standard one. Without a holder the part type
// counts as 0, and the call ends without effect for lack of a table.
void Element::setDefaultDetalization() {
    const InstanceHolder* holder = GetInstanceHolder();
    const int partType = holder ? int(holder->PartType()) : 0;
    if (partType == 5 || partType == 6)
        SetDetalizationEx(QStringLiteral("Упрощенный"), QStringLiteral("Стандартный"));
    else if (IsHolePartType(partType))
        SetDetalization(QStringLiteral("Расширенный"));
    else
        SetDetalization(QStringLiteral("Стандартный"));
}

Attribute* Element::FindAttrByType(int attrType) const {
    const InstanceHolder* holder = GetInstanceHolder();
    if (!holder)
        return nullptr;
    for (int i = 0; i < holder->AttrCount(); ++i)
        if (holder->GetAttribute(i).AttrType() == attrType)
            return &holder->GetAttribute(i);
    return nullptr;
}

// Matches the table by address, so it has to be a table of this element's copy, not the equal one
// of the source node.
Attribute* Element::FindAttrByPTandCol(const ParamTable* table, int col) const {
    const InstanceHolder* holder = GetInstanceHolder();
    if (!holder)
        return nullptr;
    for (int i = 0; i < holder->AttrCount(); ++i) {
        Attribute& attribute = holder->GetAttribute(i);
        if (attribute.OwnerPT() == table && attribute.OwnerColInd() == col)
            return &attribute;
    }
    return nullptr;
}

// Derived data are the values that belong to no settable attribute as far as the callers here are
// concerned: SetParametr and GetParametr turn to them when FindAttrByType finds nothing.
QString Element::GetParametrFromDD(int attrType) const {
    InstanceHolder* holder = GetInstanceHolder();
    if (!holder)
        return {};
    const DerivedData& data = holder->GetDerivedData();
    for (int i = 0; i < data.AttrCount(); ++i)
        if (data.GetAttr(i).AttrType() == attrType)
            return data.GetAttr(i).Value();
    return {};
}

QString Element::GetParametrFromDD(const QString& attrCode) const {
    InstanceHolder* holder = GetInstanceHolder();
    if (!holder)
        return {};
    const DerivedData& data = holder->GetDerivedData();
    for (int i = 0; i < data.AttrCount(); ++i)
        if (data.GetAttr(i).AttrCode() == attrCode)
            return data.GetAttr(i).Value();
    return {};
}

// Reading the designation also notifies OnChangeAttrs, on each call and even if the text is
// unchanged or empty. The callback can get a null holder, and it must not lead back here without a
// stop of its own.
QString Element::GetDesignation() {
    const QString designation = GetParametrFromDD(QStringLiteral("Designation"));
    if (OnChangeAttrs)
        OnChangeAttrs(GetInstanceHolder(), designation);
    return designation;
}

bool Element::SetParametr(int attrType, double value) {
    // Keeps the element's prefilter in force through all the table calls below, on each way out of
    // the method.
    const PrefilterScope scope(FPrefilter);
    Attribute* attribute = FindAttrByType(attrType);
    // Without an attribute there is nothing to set, so the call succeeds if the derived value
    // already equals the wanted one. A missing derived value reads as 0 and therefore matches 0.
    if (!attribute)
        return TextToFloat(GetParametrFromDD(attrType)) == value;
    ParamTable* table = attribute->OwnerPT();
    if (!table)
        return false;
    const int col = attribute->OwnerColInd();
    // -1 opens the column again instead of choosing a value. The false return makes setters such
    // as SetThreadStep set their failure bit.
    if (value == -1) {
        table->SetFilter(col, kStar);
        table->GenerateTable();
        return false;
    }
    // A new diameter first opens the non-free columns, so that filters left from the old diameter,
    // such as a pitch, don't stay in force beside it. Other parameters therefore have to be set
    // after the diameter.
    if (attrType == atPivotDiameter || attrType == atDiameter) {
        for (int c = 0; c < table->ColCount(); ++c)
            if (!table->IsFreeColumn(c))
                table->SetFilter(c, kStar);
        table->GenerateTable();
    }
    // The table may spell decimals either way, so 8.5 is looked for as "8.5" and then as "8,5".
    // For a whole number both texts are the same.
    const QString dot = FloatToTextSep(QLatin1Char('.'), value);
    const QString comma = FloatToTextSep(QLatin1Char(','), value);
    const bool free = table->IsFreeColumn(col);
    const bool hasDot = !free && possibleHas(*table, col, dot);
    const bool hasComma = !free && !hasDot && possibleHas(*table, col, comma);
    if (!free && !hasDot && !hasComma)
        return false;
    table->SetFilter(col, free || hasDot ? dot : comma);
    table->GenerateTable();
    SelectVisibleRow(table, 0, true);
    bool result = true;
    // A free column has no list to check the value against, so the selected row is read back to
    // see whether it took the value.
    if (free) {
        const PTRow* row = table->SelectedRow();
        const QString selected = row ? row->GetInternalValue(col) : QString();
        result = selected == dot || selected == comma;
    }
    if (result)
        joinChangeList(table);
    return result;
}

// The attribute's value comes first and derived data second. A result of 0 can also mean that
// there is no holder, no such parameter or no number in the text.
double Element::GetParametr(int attrType) const {
    if (!GetInstanceHolder())
        return 0;
    if (const Attribute* attribute = FindAttrByType(attrType))
        return TextToFloat(attribute->Value());
    return TextToFloat(GetParametrFromDD(attrType));
}

// Narrows the table without selecting a row, refreshing attributes or joining the change list,
// unlike SetParametr. A value that isn't listed leaves the old filter in place. As there, -1 opens
// the column and gives false.
bool Element::SetFilter(int attrType, double value) {
    Attribute* attribute = FindAttrByType(attrType);
    if (!attribute || !attribute->OwnerPT())
        return false;
    ParamTable& table = *attribute->OwnerPT();
    const int col = attribute->OwnerColInd();
    if (value == -1) {
        table.SetFilter(col, kStar);
        table.GenerateTable();
        return false;
    }
    const QString dot = FloatToTextSep(QLatin1Char('.'), value);
    const QString comma = FloatToTextSep(QLatin1Char(','), value);
    QString text;
    if (possibleHas(table, col, dot))
        text = dot;
    else if (possibleHas(table, col, comma))
        text = comma;
    else
        return false;
    table.SetFilter(col, text);
    table.GenerateTable();
    return true;
}

// -2 means that there is no column to filter and -1 that the column is open, so -1 can be handed
// back to SetFilter to restore that state.
double Element::GetFilter(int attrType) const {
    const Attribute* attribute = FindAttrByType(attrType);
    if (!attribute || !attribute->OwnerPT())
        return -2;
    const QString& filter = attribute->OwnerPT()->GetFilter(attribute->OwnerColInd());
    if (filter == kStar)
        return -1;
    return TextToFloat(filter);
}

// Here n counts visible rows from 0: if rows 3, 5 and 8 are visible, n = 1 selects row 5. When
// fewer rows are visible the method gives false and the old selection stays.
bool Element::SelectVisibleRow(ParamTable* table, int n, bool copyToAttrs) {
    InstanceHolder* holder = GetInstanceHolder();
    if (!holder || !table || n < 0 || n >= table->RowCount())
        return false;
    int visible = 0;
    for (int row = 0; row < table->RowCount(); ++row) {
        if (!table->IsRowVisible(row))
            continue;
        if (visible++ == n) {
            table->SetSelectedRow(&table->GetRow(row));
            if (copyToAttrs)
                holder->SetAttrValuesFromPT();
            return true;
        }
    }
    return false;
}

int Element::ColIndexByName(const ParamTable* table, const QString& name) {
    return table ? table->ColumnByName(name) : -1;
}

// Reads the selected row, not the filter, so the answer holds even after SetDetalization has
// opened its column again.
QString Element::selectedValue(const QString& column) const {
    ParamTable* PresentationPT = PresentationTable();
    if (!PresentationPT)
        return {};
    const int col = presentationColumn(*PresentationPT, column);
    const PTRow* row = PresentationPT->SelectedRow();
    return col >= 0 && row ? row->GetInternalValue(col) : QString();
}

QString Element::View() const {
    return selectedValue(kViewColumn);
}

// Filters the presentation column to one of its values and selects the first row left; false when the table,
// the column or the value is missing.
bool Element::filterPresentation(const QString& column, const QString& value) {
    ParamTable* table = PresentationTable();
    if (!table)
        return false;
    const int col = presentationColumn(*table, column);
    if (col < 0 || !possibleHas(*table, col, value))
        return false;
    table->SetFilter(col, value);
    table->GenerateTable();
    SelectVisibleRow(table, 0, true);
    return true;
}

void Element::SetView(const QString& value) {
    if (!filterPresentation(kViewColumn, value))
        return;
    // The row selected for the new view may have any detail level, so the default one is chosen
    // again. The view filter stays set, which keeps that choice within the view.
    setDefaultDetalization();
    joinChangeList(PresentationTable());
}

QString Element::Detalization() const {
    return selectedValue(kDetailColumn);
}

void Element::SetDetalization(const QString& value) {
    if (!filterPresentation(kDetailColumn, value))
        return;
    // No null check is needed: filterPresentation has just succeeded, so the table and the column
    // exist.
    ParamTable* table = PresentationTable();
    // The filter served to pick the row. Opening the column again keeps the other detail levels
    // from being hidden at the next change.
    table->SetFilter(presentationColumn(*table, kDetailColumn), kStar);
    table->GenerateTable();
    joinChangeList(table);
}

// SetDetalization reports nothing, so success is judged by reading the selected row back. An empty
// second text means no fallback.
bool Element::SetDetalizationEx(const QString& first, const QString& second) {
    SetDetalization(first);
    if (Detalization() == first)
        return true;
    if (second.isEmpty())
        return false;
    SetDetalization(second);
    return Detalization() == second;
}

TViewArray Element::HasView() const {
    ParamTable* PresentationPT = PresentationTable();
    // Starts all false, and the loop fills the first kViewCount places; the places after them stay
    // false.
    TViewArray views{};
    if (!PresentationPT)
        return views;
    const int col = presentationColumn(*PresentationPT, kViewColumn);
    if (col < 0)
        return views;
    for (int view = 0; view < kViewCount; ++view)
        views[std::size_t(view)] = possibleHas(*PresentationPT, col, ViewName(view));
    return views;
}

// --- External elements ---------------------------------------------------------------------------------------

void ExternalElement::SetThreadDiameter(double value) {
    // FThreadDiameter keeps the last accepted value: a refused one sets the bit but doesn't
    // replace it.
    const bool success = SetParametr(atDiameter, value);
    flagOnSuccess(cfDiameter, success);
    if (success)
        FThreadDiameter = value;
}

double ExternalElement::Width() const {
    return GetParametr(IsHole() ? atHoleDepth : atWidth);
}

void ExternalElement::SetWidth(double value) {
    // Parts other than holes take their width from the row selected for them, so setting it does
    // nothing.
    if (IsHole()) {
        const bool success = SetParametr(atHoleDepth, value);
        // In a "3DSolid" document a depth that couldn't be set isn't flagged. Without a session
        // state the failure counts.
        flagOnSuccess(cfHoleDepth, success || (FSISystemState && FSISystemState->DocumentID == QLatin1String("3DSolid")));
    }
}

void Nut::SetThreadStep(double value) {
    const bool success = SetParametr(atNutThreadStep, value);
    flagOnSuccess(cfStep, success);
    if (success)
        FThreadStep = value;
}

void Aperture::SetThreadDiameter(double value) {
    // A hole without a diameter attribute is set by its clearance hole instead. FThreadDiameter
    // still gets the thread's diameter, not the hole's, so that it can be compared with the other
    // elements.
    if (FindAttrByType(atDiameter)) {
        ExternalElement::SetThreadDiameter(value);
        return;
    }
    const bool success = SetParametr(atHoleDiameter, ClearanceHoleDiameter(value));
    flagOnSuccess(cfDiameter, success);
    if (success)
        FThreadDiameter = value;
}

// --- Packet --------------------------------------------------------------------------------------------------

bool Packet::SetParametr(int attrType, double value) {
    // The packet has no table of its own for these values: it keeps the width and passes settings
    // on to its holes. The width goes to the first hole alone, the thread step to threaded holes
    // alone, and other types are ignored.
    if (attrType == atWidth)
        FWidth = value;
    for (ExternalElement* hole : {FFirstAperture.get(), FSecondAperture.get()}) {
        if (!hole)
            continue;
        if (attrType == atDiameter)
            hole->SetThreadDiameter(value);
        else if (attrType == atNutThreadStep) {
            if (auto* threaded = dynamic_cast<ThreadedAperture*>(hole))
                threaded->SetThreadStep(value);
        } else if (attrType == atWidth && hole == FFirstAperture.get())
            hole->SetWidth(value);
    }
    // True even if a hole refused the value; the refusal shows in that hole's own flags.
    return true;
}

double Packet::GetParametr(int attrType) const {
    switch (attrType) {
    case atWidth: return FWidth;
    case atDiameter: return FThreadDiameter;
    case atNutThreadStep: return FThreadStep;
    default: return 0;
    }
}

void Packet::SetDetalization(const QString& value) {
    // Kept as well as passed on, so that a hole put in later gets the same detail level.
    FDetalization = value;
    if (FFirstAperture)
        FFirstAperture->SetDetalization(value);
    if (FSecondAperture)
        FSecondAperture->SetDetalization(value);
}

void Packet::SetWidth(double value) {
    SetParametr(atWidth, value);
}

// Takes ownership, frees the previous hole and brings the new one to the packet's current values.
// A null pointer removes the hole and clears FHasThread.
void Packet::SetFirstAperture(std::unique_ptr<ExternalElement> aperture) {
    FHasThread = false;
    FFirstAperture = std::move(aperture);
    if (!FFirstAperture)
        return;
    // The diameter goes before the step, because setting a diameter can open the other columns and
    // would undo a step set earlier.
    FFirstAperture->SetThreadDiameter(FThreadDiameter);
    if (auto* threaded = dynamic_cast<ThreadedAperture*>(FFirstAperture.get())) {
        threaded->SetThreadStep(FThreadStep);
        FHasThread = true;
    }
    FFirstAperture->SetDetalization(FDetalization);
    FFirstAperture->SetWidth(FWidth);
}

void Packet::SetSecondAperture(std::unique_ptr<ExternalElement> aperture) {
    // Unlike the first hole, this one gets no width and doesn't affect FHasThread. Its own depth
    // is what MaxLengthCoeff reads.
    FSecondAperture = std::move(aperture);
    if (!FSecondAperture)
        return;
    FSecondAperture->SetThreadDiameter(FThreadDiameter);
    if (auto* threaded = dynamic_cast<ThreadedAperture*>(FSecondAperture.get()))
        threaded->SetThreadStep(FThreadStep);
    FSecondAperture->SetDetalization(FDetalization);
}

// How far the pivot may reach beyond the packet, as IsPivotInMaxLength uses it: the second hole's
// thread length if it has one other than 0, else its width, which for a hole is its depth. Without
// a second hole the packet's stored value is used.
double Packet::MaxLengthCoeff() const {
    if (!FSecondAperture)
        return FMaxLengthCoeff;
    if (const auto* threaded = dynamic_cast<const ThreadedAperture*>(FSecondAperture.get()))
        if (const double length = threaded->ThreadLength(); length != 0)
            return length;
    return FSecondAperture->Width();
}

// --- Pivot ---------------------------------------------------------------------------------------------------

void Pivot::SetThreadDiameter(double value) {
    const bool success = SetParametr(atPivotDiameter, value);
    flagOnSuccess(cfDiameter, success);
    if (success)
        FThreadDiameter = value;
}

void Pivot::SetThreadStep(double value) {
    flagOnSuccess(cfStep, SetParametr(atThreadStep, value));
}

// The stack runs outward from the origin, so the new element lies behind all the others. It must
// not be null, since GetElementPosition dereferences each entry up to the one asked for.
int Pivot::AddElement(std::unique_ptr<ExternalElement> element) {
    stack_.push_back(std::move(element));
    return int(stack_.size()) - 1;
}

// The index has to name an existing place; at or past the end nothing is inserted and the element
// is freed with the parameter. AddElement is the way to append.
void Pivot::InsertElement(std::unique_ptr<ExternalElement> element, int index) {
    if (index >= 0 && index < int(stack_.size()))
        stack_.insert(stack_.begin() + index, std::move(element));
}

// Frees the element, so pointers to it from GetElement become invalid, and the indexes of those
// behind it drop by one.
void Pivot::DeleteElement(int index) {
    if (index >= 0 && index < int(stack_.size()))
        stack_.erase(stack_.begin() + index);
}

int Pivot::GetItemIndex(const Element* element) const {
    for (std::size_t i = 0; i < stack_.size(); ++i)
        if (stack_[i].get() == element)
            return int(i);
    return -1;
}

ExternalElement* Pivot::GetElement(int index) const {
    return index >= 0 && index < int(stack_.size()) ? stack_[std::size_t(index)].get() : nullptr;
}

// Gives the element's index after the move: unchanged if it is already first, -1 if it isn't on
// this pivot. Distances to the origin are not updated until GetElementPosition runs for the
// elements concerned.
int Pivot::MoveBackward(ExternalElement* element) {
    const int index = GetItemIndex(element);
    if (index <= 0)
        return index;
    std::swap(stack_[std::size_t(index)], stack_[std::size_t(index - 1)]);
    return index - 1;
}

int Pivot::MoveForward(ExternalElement* element) {
    const int index = GetItemIndex(element);
    if (index < 0 || index >= int(stack_.size()) - 1)
        return index;
    std::swap(stack_[std::size_t(index)], stack_[std::size_t(index + 1)]);
    return index + 1;
}

bool Pivot::GetElementPosition(int index, double& start, double& finish) {
    if (index < 0 || index >= int(stack_.size()))
        return false;
    // A packet takes up its width plus its coefficient. With widths 2, 10 and 3, the second being
    // a packet with coefficient 1, index 1 lies from 2 to 13 and index 2 from 13 to 16.
    const auto extent = [](const ExternalElement& element) {
        double width = element.Width();
        if (const auto* packet = dynamic_cast<const Packet*>(&element))
            width += packet->WidthCoeff();
        return width;
    };
    finish = 0;
    for (int i = 0; i <= index; ++i)
        finish += extent(*stack_[std::size_t(i)]);
    start = finish - extent(*stack_[std::size_t(index)]);
    // The query also stores the start in the element, which is why the method isn't const.
    stack_[std::size_t(index)]->SetDistanceToOrigin(start);
    return true;
}

// Checks that the element ends within the pivot's length and, if asked, moves to a longer pivot
// when it doesn't. An unknown index gives false and changes no flag.
bool Pivot::IsElemOnPivot(int index, bool needChangeLength) {
    bool result = false;
    double start = 0;
    double finish = 0;
    const bool known = GetElementPosition(index, start, finish);
    if (GetInstanceHolder() && known) {
        result = finish <= PivotLength();
        if (!result && needChangeLength)
            result = FitLength(finish);
        // Enables just the lengths that reach the element's end: for an end at 23, length 20 is
        // disabled while 25 and 30 are enabled. This runs after FitLength and replaces the marks
        // that it made.
        if (const Attribute* length = FindAttrByType(atPivotLength); length && length->OwnerPT()) {
            ParamTable& table = *length->OwnerPT();
            for (int row = 0; row < table.RowCount(); ++row)
                table.GetRow(row).Enabled = TextToFloat(table.GetRow(row).GetInternalValue(length->OwnerColInd())) >= finish;
        }
    }
    ExternalElement* element = GetElement(index);
    if (!element)
        return result;
    // The result for a packet is a property of the joint and goes into the pivot's own flags,
    // while other elements keep theirs.
    if (element->IsPacket())
        flagOnSuccess(cfOnPivot, result);
    else
        element->SetOnPivot(result);
    return result;
}

bool Pivot::IsElemOnThread(int index) {
    ExternalElement* element = GetElement(index);
    if (!element)
        return false;
    bool result = true;
    const int type = element->ElementType();
    // Just these two element types have to sit on the thread; the others pass without a look at
    // the zones.
    if (type == 4 || type == 8) {
        result = false;
        double start = 0;
        double finish = 0;
        if (GetInstanceHolder() && GetElementPosition(index, start, finish)) {
            const ThreadZones zones = GetThreadZones();
            // The whole element has to lie in one zone. With a thread from 30 to 50, an element
            // from 35 to 42 passes and one from 28 to 35 doesn't.
            result = (start >= zones.start1 && finish <= zones.end1) || (start >= zones.start2 && finish <= zones.end2);
        }
    }
    if (element->IsPacket())
        flagOnSuccess(cfOnThread, result);
    else
        element->SetOnThread(result);
    return result;
}

// Checks that the pivot isn't too long for what lies behind the first packet. Type 13, a missing
// packet and a limit of 0 or less pass at once and leave cfMaxLength as it was; a missing holder
// clears it.
bool Pivot::IsPivotInMaxLength() {
    const int type = ElementType();
    if (type == 13)
        return true;
    if (!GetInstanceHolder()) {
        ExcludeFlag(FCompatibility, cfMaxLength);
        return true;
    }
    int packetIndex = -1;
    for (int i = 0; i < ElementsCount(); ++i)
        if (GetElement(i)->IsPacket()) {
            packetIndex = i;
            break;
        }
    if (packetIndex < 0)
        return true;
    const auto* packet = static_cast<const Packet*>(GetElement(packetIndex));
    const double maxLength = packet->MaxLengthCoeff();
    if (maxLength <= 0)
        return true;
    double start = 0;
    double finish = 0;
    bool result = true;
    if (GetElementPosition(packetIndex, start, finish)) {
        // The cast relies on type 3 being reported by Stud. For a stud, the second thread has to
        // fit within the limit, and the pivot's total length plays no part.
        if (type == 3)
            result = maxLength >= static_cast<const Stud*>(this)->SecondThreadLength();
        else
            result = !(PivotLength() > maxLength + (finish - packet->WidthCoeff()));
    }
    flagOnSuccess(cfMaxLength, result);
    return result;
}

// Selects the shortest listed length that is at least the required one: from 20, 25 and 30, a need
// of 23 gives 25. If none is long enough it returns before changing the table.
bool Pivot::FitLength(double required) {
    const Attribute* length = FindAttrByType(atPivotLength);
    if (!length || !length->OwnerPT())
        return false;
    ParamTable& table = *length->OwnerPT();
    const int col = length->OwnerColInd();
    QStringList values = table.GetPossibleFilters(col);
    // The open-filter mark isn't a length and would read as 0.
    values.removeAll(kStar);
    // Sorted as numbers, since as text "100" would come before "20".
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return TextToFloat(a) < TextToFloat(b); });
    QString chosen;
    for (const QString& value : values)
        if (TextToFloat(value) >= required) {
            chosen = value;
            break;
        }
    if (chosen.isEmpty())
        return false;
    // Opens the length column, so that a filter on the old length doesn't hide the row looked for.
    table.SetFilter(col, kStar);
    table.GenerateTable();
    bool found = false;
    for (int row = 0; row < table.RowCount(); ++row) {
        if (table.IsRowVisible(row) && table.GetRow(row).GetInternalValue(col) == chosen) {
            table.SetSelectedRow(&table.GetRow(row));
            joinChangeList(&table);
            GetInstanceHolder()->SetAttrValuesFromPT();
            FLengthIndex = row;
            found = true;
            break;
        }
        // Rows passed on the way to the chosen one are disabled. This goes by row position, not by
        // length.
        table.GetRow(row).Enabled = false;
    }
    // The loop stops at the chosen row, so rows behind it may still be disabled from an earlier
    // call and are enabled here.
    if (FLengthIndex >= 0)
        for (int row = FLengthIndex; row < table.RowCount(); ++row)
            table.GetRow(row).Enabled = true;
    return found;
}

ThreadZones Bolt::GetThreadZones() const {
    const double length = PivotLength();
    // One thread, at the far end: length 50 with 20 of thread gives 30 to 50. The -1 pair is a
    // zone that no element can lie in, since positions start at 0.
    return {length - ThreadLength(), length, -1, -1};
}

int Stud::ElementType() const {
    // Part type 13 is passed on as the element type, which exempts such a stud from the check in
    // IsPivotInMaxLength.
    return GetInstanceHolder() && GetInstanceHolder()->PartType() == 13 ? 13 : 3;
}

ThreadZones Stud::GetThreadZones() const {
    const double length = PivotLength();
    // The second thread starts at the origin: length 80 with threads of 30 and 16 gives the zones
    // 50 to 80 and 0 to 16.
    return {length - ThreadLength(), length, 0, SecondThreadLength()};
}

void Stud::SetSecondThreadStep(double value) {
    // Has its own bit, so a failure on one thread isn't cleared by success on the other.
    flagOnSuccess(cfSecondStep, SetParametr(atSecondThreadStep, value));
}

}  // namespace quillon
