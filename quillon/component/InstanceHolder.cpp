/*
 * Holds one instance of a part node: a parameter table per ort name, the attributes laid over the
 * tables' columns, and the location texts built from their values. Attributes stand in table
 * order, then column order, and SetAttrsFromPT and SetAttrValuesFromPT both rely on it. Data flows
 * both ways: selected rows give the attributes their values, and SetPTSelectedRowFromAttrs turns
 * values into filters to find the rows again. The locations also decide when derived data and
 * extra parameters have to be fetched anew.
 */
#include "quillon/component/InstanceHolder.h"

#include "quillon/component/ContentServices.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <algorithm>

namespace quillon {

namespace {

const QString kSolidDocument = QStringLiteral("3DSolid");

// A KTE class or fastener set held for a solid-model document is placed by the host: its big location carries
// the placement parameters.
bool isPlacedByHost(quint8 nodeType, const QString& docID) {
    return (nodeType == ntKTEClass || nodeType == ntTKR) && docID == kSolidDocument;
}

// Ends a value list: its last ";" becomes "]", or "]" is appended when it has none.
QString closeList(QString list) {
    // "M8;20;" becomes "M8;20]", and an empty list becomes "]", so a location has its closing
    // bracket in either case.
    if (list.endsWith(QLatin1Char(';')))
        list[list.size() - 1] = QLatin1Char(']');
    else
        list += QLatin1Char(']');
    return list;
}

// The name an attribute text of the server means: its last bracket group ("Длина [L]" gives "L"); a text
// without "[" or not ending with "]" means itself. Nested groups stay inside the one they are in.
QString lastBracketGroup(const QString& text) {
    if (!text.contains(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return text;
    // Goes backwards from just before the final "]", with depth counting the inner groups being
    // passed. "A [B [C]]" steps over "[C]" and gives "B [C]".
    int depth = 0;
    for (qsizetype i = text.size() - 2; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(']')) {
            ++depth;
        } else if (c == QLatin1Char('[')) {
            if (depth == 0)
                return text.mid(i + 1, text.size() - 2 - i);
            --depth;
        }
    }
    // Reached when the final "]" has no partner: "[L]]" gives "[L]".
    return text.left(text.size() - 1);
}

// A column or derived name without its first bracket group, trimmed: "[Размеры]Длина" gives "Длина".
QString withoutFirstGroup(QString name) {
    DeleteBetween(QStringLiteral("["), QStringLiteral("]"), name);
    return name.trimmed();
}

}  // namespace

// Without a session state the document counts as a solid model. The document kind is copied here,
// so a later SetState doesn't change which form BigLocation takes.
InstanceHolder::InstanceHolder(AbstractPartNode& node, SISystemState* state, const QString& prefilter)
    : FNodeOID(node.OID()),
      FNodeType(node.NodeType()),
      FSISystemState(state),
      FDocID(state ? state->DocumentID : kSolidDocument),
      fPrefilter(prefilter),
      FAbsNode(&node) {
    if (isPlacedByHost(FNodeType, FDocID))
        if (const auto* kte = dynamic_cast<const KTENode*>(&node))
            FNodePlacementParams = kte->PlacementParams;
    // One table per ort name, names ignoring letter case, in name order.
    QStringList names;
    if (const KeyArguments* keys = node.GetKeyArguments())
        for (int i = 0; i < keys->Ortcount(); ++i)
            names.append(keys->GetOrt(i).Name());
    // std::unique drops only neighbours, so the names are sorted first by the same case-blind
    // comparison. The sort is stable: of two spellings of one name, the one met first among the
    // keys remains.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
                names.end());
    for (const QString& name : names)
        FPT.push_back(std::make_unique<ParamTable>(node, name, state));
    SetAttrsFromPT();
}

InstanceHolder::~InstanceHolder() = default;

void InstanceHolder::SetState(SISystemState* state) {
    FSISystemState = state;
    for (const auto& table : FPT)
        table->SetState(state);
}

PartTypeId InstanceHolder::PartType() const {
    return FAbsNode->PartType;
}

ParamTable* InstanceHolder::GetPTByOrtName(const QString& name) const {
    for (const auto& table : FPT)
        if (table->OrtName() == name)
            return table.get();
    return nullptr;
}

ParamTable* InstanceHolder::GetPTbyOrtIndex(int ortIndex) const {
    for (const auto& table : FPT)
        for (int col = 0; col < table->ColCount(); ++col)
            if (table->GetColOrtIndex(col) == ortIndex)
                return table.get();
    return nullptr;
}

Attribute* InstanceHolder::GetAttrByIndex(int index) const {
    // Attribute indexes are kept as text, so the number is compared in its plain decimal form.
    const QString text = QString::number(index);
    for (const auto& attribute : FAttributes)
        if (attribute->Index() == text)
            return attribute.get();
    return nullptr;
}

// --- Attributes ----------------------------------------------------------------------------------------------

void InstanceHolder::SetAttrsFromPT() {
    std::size_t total = 0;
    for (const auto& table : FPT)
        total += std::size_t(table->ColCount());
    FAttributes.resize(total);
    std::size_t i = 0;
    for (const auto& table : FPT)
        for (int col = 0; col < table->ColCount(); ++col, ++i) {
            // An attribute that exists is updated in place, so pointers to it stay valid. The
            // slots resize has added are null and get a new object; when the tables have fewer
            // columns than before, resize has already destroyed the surplus ones.
            if (FAttributes[i])
                FAttributes[i]->SetDerProp2(*table, col);
            else
                FAttributes[i] = std::make_unique<Attribute>(*table, col);
        }
}

void InstanceHolder::SetAttrValuesFromPT() {
    std::size_t i = 0;
    for (const auto& table : FPT) {
        // A table without a selected row leaves its attributes' values alone, but the index still
        // moves past them, so the next table stays in step with its own attributes.
        const PTRow* selected = table->SelectedRow();
        for (int col = 0; col < table->ColCount() && i < FAttributes.size(); ++col, ++i)
            if (selected)
                FAttributes[i]->SetValue(selected->GetInternalValue(col));
    }
}

void InstanceHolder::SetZvezdecToFilters() {
    // Free columns are left out because their filter holds the attribute's value itself, as
    // SetPTSelectedRowFromAttrs uses it.
    for (const auto& table : FPT)
        for (int col = 0; col < table->ColCount(); ++col)
            if (!table->IsFreeColumn(col))
                table->SetFilter(col, QStringLiteral("*"));
}

bool InstanceHolder::SetPTSelectedRowFromAttrs() {
    // Taken before anything changes: the attributes are refreshed from the tables further down,
    // and the result is judged against this text.
    const QString incoming = BigLocation();
    SetZvezdecToFilters();
    for (const auto& table : FPT)
        table->GenerateTable();
    // Free values go in first, and only where they differ from the filter already set. The columns
    // with listed values follow in a second round.
    for (const auto& attribute : FAttributes) {
        ParamTable* table = attribute->OwnerPT();
        if (!table || !(attribute->Kind() & kColFlagFreeValue))
            continue;
        QString filter;
        table->GetFilterByColName(attribute->InternalName(), filter);
        if (filter != attribute->Value())
            table->SetFilterByColName(attribute->InternalName(), attribute->Value());
    }
    for (const auto& attribute : FAttributes)
        if (ParamTable* table = attribute->OwnerPT(); table && !(attribute->Kind() & kColFlagFreeValue))
            table->SetFilterByColName(attribute->InternalName(), attribute->Value());
    for (const auto& table : FPT) {
        table->GenerateTable();
        // The first visible row is taken even when several fit the filters.
        for (int row = 0; row < table->RowCount(); ++row)
            if (table->IsRowVisible(row)) {
                table->SetSelectedRow(&table->GetRow(row));
                break;
            }
    }
    SetAttrsFromPT();
    const QString selected = BigLocation();
    // A mismatch is logged and gives false, but the new selection stays; the earlier one isn't
    // brought back.
    if (selected == incoming)
        return true;
    SystemLogEvent(QStringLiteral("INCORRECT Location\r\nExpected: [%1]\r\nIncoming: [%2]").arg(selected, incoming));
    return false;
}

void InstanceHolder::SetAttrTypes(const QString& attrTypes) {
    // A record reads "a|Длина [L]|b|12||": the first and third fields are dropped, the second
    // gives the key "L", the fourth the type 12. Text after the last "||" is ignored.
    const QString recordEnd = QStringLiteral("||");
    const QString fieldEnd = QStringLiteral("|");
    QString rest = attrTypes;
    while (rest.contains(recordEnd)) {
        QString record = CutField(rest, recordEnd);
        CutField(record, fieldEnd);
        const QString attributeText = CutField(record, fieldEnd);
        CutField(record, fieldEnd);
        bool ok = false;
        int type = record.trimmed().toInt(&ok, 10);
        if (!ok) {
            SystemLogWarning(QStringLiteral("Incorrect AttrType: ") + FDesignation + QStringLiteral("  ") + record);
            // The attribute still gets this 0, and the indexer then leaves it out.
            type = 0;
        }
        const QString key = lastBracketGroup(attributeText);
        Attribute* found = nullptr;
        // The holder's own attributes go first; derived ones are asked only when none fits, since
        // getting them can cause a fetch.
        for (const auto& attribute : FAttributes)
            if (withoutFirstGroup(attribute->InternalName()) == key) {
                found = attribute.get();
                break;
            }
        if (!found) {
            const DerivedData& derived = GetDerivedData();
            for (int i = 0; i < derived.AttrCount() && !found; ++i)
                if (withoutFirstGroup(lastBracketGroup(derived.GetAttr(i).InternalName())) == key)
                    found = &derived.GetAttr(i);
        }
        if (found)
            found->SetType(static_cast<AttrTypeId>(type));
        else
            SystemLogWarning(QStringLiteral("Unspecified Attribute: (") + FAbsNode->InternalName() + QStringLiteral(")  ") +
                             attributeText);
    }
}

void InstanceHolder::SetPartType(const QString& partType) {
    // The type is stored on the node, not in the holder, and "NULL_VALUE" leaves it as it was.
    if (partType != QLatin1String("NULL_VALUE"))
        FAbsNode->PartType = static_cast<PartTypeId>(StrToInt(partType));
}

// --- Derived data and extra parameters -----------------------------------------------------------------------

DerivedData& InstanceHolder::GetDerivedData() {
    // An empty object is put in place first, so that there is a location to compare. Data for
    // another location is fetched again; without content services the data held is returned as it
    // is. The reference lasts until a later fetch replaces the node's data.
    if (!FAbsNode->GetDerivedData())
        FAbsNode->SetDerivedData(std::make_unique<DerivedData>());
    if (FAbsNode->GetDerivedData()->DerLocation() != BigLocation())
        if (ContentServices* services = CurrentContentServices())
            services->GetDerived(*FAbsNode, FSISystemState);
    // The fetch may have replaced the node's derived data.
    if (!FAbsNode->GetDerivedData())
        FAbsNode->SetDerivedData(std::make_unique<DerivedData>());
    return *FAbsNode->GetDerivedData();
}

ExtraValuedParams* InstanceHolder::GetExtraValuedParams() {
    // Compares the small location, so a change of placement parameters alone causes no fetch. The
    // result is null as long as no values have been set through SetExtraValuedParams.
    if (!FExtraValuedParams || FExtraValuedParams->Location != SmallLocation())
        if (ContentServices* services = CurrentContentServices())
            services->GetExtraValuedParams(*FAbsNode, FSISystemState);
    return FExtraValuedParams.get();
}

void InstanceHolder::SetExtraValuedParams(std::unique_ptr<ExtraValuedParams> params) {
    FExtraValuedParams = std::move(params);
}

// --- Locations -----------------------------------------------------------------------------------------------

int InstanceHolder::MaxIndex() const {
    // Stays -1 for a holder without attributes, which gives ValueList no slots and the bare list
    // "]".
    int maxIndex = -1;
    for (const auto& attribute : FAttributes)
        maxIndex = std::max(maxIndex, StrToInt(attribute->Index()));
    return maxIndex;
}

QString InstanceHolder::ValueList(bool smallForm) const {
    const int maxIndex = MaxIndex();
    // Attributes by index, in holder order within an index.
    std::vector<std::vector<const Attribute*>> byIndex(std::size_t(std::max(maxIndex + 1, 0)));
    for (const auto& attribute : FAttributes) {
        const int index = StrToInt(attribute->Index());
        // Places start at 1, so an attribute with a lower index appears in neither form.
        if (index >= 1)
            byIndex[std::size_t(index)].push_back(attribute.get());
    }
    QString list;
    for (int i = 1; i <= maxIndex; ++i) {
        const auto& here = byIndex[std::size_t(i)];
        // A gap keeps its place in the big form only. With M8 at index 1 and 20 at index 3 it
        // gives "M8;_PositioningParam;20]", the small form "M8;20]". The small form also drops the
        // values flagged as outside it.
        if (here.empty() && !smallForm)
            list += QLatin1String("_PositioningParam;");
        for (const Attribute* attribute : here)
            if (!smallForm || !(attribute->Kind() & kColFlagOutOfSmallLocation))
                list += attribute->Value() + QLatin1Char(';');
    }
    return closeList(list);
}

QString InstanceHolder::BigLocation() const {
    if (isPlacedByHost(FNodeType, FDocID))
        return QStringLiteral("KTE:") + FNodeOID + QLatin1Char('[') + ValueList(false) + QLatin1Char('{') +
               FNodePlacementParams + QLatin1Char('}');
    return QStringLiteral("PART:") + FNodeOID + QLatin1Char('[') + ValueList(false);
}

QString InstanceHolder::SmallLocation() const {
    // Uses "PART:" without placement parameters even for a node the host places, so instances that
    // differ only in placement share it.
    return QStringLiteral("PART:") + FNodeOID + QLatin1Char('[') + ValueList(true);
}

QString InstanceHolder::FavLocation() const {
    QString text = QStringLiteral("FAVLOC:") + FNodeOID + QLatin1Char('[');
    // An attribute L with the value 20 in the ort "Bolt" is written as "Bolt{L##@20##@}$$&".
    for (const auto& attribute : FAttributes)
        text += attribute->OrtName() + QLatin1Char('{') + attribute->InternalName() + QLatin1String("##@") +
                attribute->Value() + QLatin1String("##@}$$&");
    return text + QLatin1Char(']');
}

QString InstanceHolder::NewLocation() const {
    QString text = QStringLiteral("NEWLOC:") + FNodeOID + QLatin1Char('[');
    for (const auto& attribute : FAttributes)
        text += QLatin1Char('\n') + attribute->AttrCode() + QLatin1String("==") + attribute->Value() + QLatin1Char('\n');
    return text + QLatin1Char(']');
}

KeyValueList InstanceHolder::KeyValues() const {
    KeyValueList values;
    for (const auto& attribute : FAttributes)
        values.emplace_back(attribute->Index(), attribute->Value());
    return values;
}

// --- Questions -----------------------------------------------------------------------------------------------

QString InstanceHolder::AttributesCommaText() const {
    const QString lineEnd = QStringLiteral("\n\r");
    QString text;
    for (const auto& table : FPT) {
        text += QLatin1Char('[') + table->OrtName() + QLatin1Char(']') + lineEnd;
        // Without a selected row the columns are still listed, with empty values.
        const PTRow* selected = table->SelectedRow();
        for (int col = 0; col < table->ColCount(); ++col)
            text += QLatin1String("  ") + table->GetColName(col) + QLatin1String(" = ") +
                    (selected ? selected->GetInternalValue(col) : QString()) + lineEnd;
        text += lineEnd;
    }
    return text;
}

qint64 InstanceHolder::InstanceCount() const {
    // Each combination of rows is one instance: tables of 3 and 4 rows give 12. One empty table
    // makes it 0, and no tables at all give 1.
    qint64 count = 1;
    for (const auto& table : FPT)
        count *= table->RowCount();
    return count;
}

int InstanceHolder::HasWithout(const QString& ortPart, const QString& column, const QString& value) {
    // Only the first table whose name contains ortPart is asked. If it lacks the column the answer
    // is 0, and later tables aren't tried.
    for (const auto& table : FPT) {
        if (!table->OrtName().contains(ortPart))
            continue;
        // The catalog names a column after its attribute group too ("[Материал]Наименование"): the name
        // proper is what follows the group.
        int col = 0;
        while (col < table->ColCount() && withoutFirstGroup(table->GetColName(col)) != column)
            ++col;
        if (col == table->ColCount())
            return 0;
        // A probe: the value is set as the filter, and the answer is 1 when it reads back
        // unchanged. The filter isn't put back afterwards.
        table->SetFilter(col, value);
        return table->GetFilter(col) == value ? 1 : 0;
    }
    return 0;
}

int InstanceHolder::HasCovering() {
    // 1 means that the column took the value "Без покрытия", not that the instance has a covering
    // at the moment. HasMaterial answers in the same way.
    return HasWithout(QStringLiteral("Покрытия"), QStringLiteral("Вид покрытия"), QStringLiteral("Без покрытия"));
}

int InstanceHolder::HasMaterial() {
    return HasWithout(QStringLiteral("Материалы"), QStringLiteral("Наименование"), QStringLiteral("Без указания материала"));
}

}  // namespace quillon
