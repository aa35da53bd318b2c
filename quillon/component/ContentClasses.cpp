// The content model's operations on one class: fetching its typo-size data from the server, filling it from a
// location, the method and placement answers, and the class queries of the search.

#include "quillon/component/Content.h"

#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/Locations.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/RowSet.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "platform/bus/Invoke.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

namespace quillon {

namespace {

// Both numbers go to bus::call on the connection's server object; the other requests here use
// ServerConnect's own methods.
constexpr int kClassesByTypesMember = 316, kPartTypesMember = 318;
const QString kKTEPlacementPrefix = QStringLiteral("[ВАНТРЕЛ 3D][Placement] ");

// Null comes back both for a null node and for a node of another kind, so the result of
// GetNodeByOID can be passed in unchecked and tested once afterwards.
AbstractPartNode* partNodeOf(AbstractNode* node) {
    return dynamic_cast<AbstractPartNode*>(node);
}

// The throwing twin of partNodeOf, used inside try blocks that log the message and answer false.
AbstractPartNode& requirePartNode(AbstractNode* node) {
    AbstractPartNode* part = partNodeOf(node);
    if (!part)
        throw Error(QStringLiteral("The node is no part class"));
    return *part;
}

// GetExtraValuedParams, AddExtraValuedParam and valueOf call this outside any try block, so there
// the error reaches their caller.
InstanceHolder& requireHolder(AbstractPartNode& node) {
    if (!node.GetInstanceHolder())
        throw Error(QStringLiteral("Class \"%1\" has no typo-size").arg(node.OID()));
    return *node.GetInstanceHolder();
}

KeyArguments& requireKeyArguments(AbstractPartNode& node) {
    if (!node.GetKeyArguments())
        throw Error(QStringLiteral("Class \"%1\" has no key arguments").arg(node.OID()));
    return *node.GetKeyArguments();
}

// Table numbers also arrive through the callbacks of ReGetWholePartClass, so they are checked
// before they index the tables.
Ort& ortAt(KeyArguments& keys, int index) {
    if (index < 0 || index >= keys.Ortcount())
        throw Error(QStringLiteral("There is no key-argument table %1").arg(index));
    return keys.GetOrt(index);
}

// The designation of a standard document in a class name: from "ГОСТ" (else "ОСТ", else the start) up to a
// blank or "(", the first blank after some text kept once.
QString designationFromName(const QString& name) {
    // The longer word has to be tried first: "ОСТ" is also the tail of "ГОСТ", and searching for
    // it first would cut off the first letter.
    qsizetype at = name.indexOf(QStringLiteral("ГОСТ"));
    if (at < 0)
        at = name.indexOf(QStringLiteral("ОСТ"));
    if (at < 0)
        at = 0;
    QString designation;
    bool blankKept = false;
    for (; at < name.size(); ++at) {
        const QChar c = name.at(at);
        if (c == QLatin1Char('('))
            break;
        // "Болт ГОСТ 123-45 (А)" gives "ГОСТ 123-45": the blank after "ГОСТ" is kept and the next
        // one ends the text. Without either word "Болт М8 левый" gives "Болт М8". A blank at the
        // very start gives an empty designation.
        if (c == QLatin1Char(' ')) {
            if (blankKept || designation.isEmpty())
                break;
            blankKept = true;
        }
        designation += c;
    }
    return designation;
}

// Enters the location's values into the holder's attributes by kind.
void fillPositional(InstanceHolder& holder, const QString& location) {
    // Values are matched by place alone. "X[10;;20]" sets attribute 1 to 10, leaves attribute 2 as
    // it is and sets attribute 3 to 20. A location without "[" changes nothing.
    const qsizetype open = location.indexOf(QLatin1Char('['));
    if (open < 0)
        return;
    qsizetype at = open + 1;
    for (int k = 1; at <= location.size(); ++k) {
        qsizetype end = at;
        while (end < location.size() && location.at(end) != QLatin1Char(';') && location.at(end) != QLatin1Char(']'))
            ++end;
        const QString value = location.mid(at, end - at);
        // An empty value or the positioning mark sets nothing but still uses up its number, as k
        // goes on counting; otherwise the later values would slip onto the wrong attributes.
        if (!value.isEmpty() && value != QLatin1String("_PositioningParam")) {
            Attribute* attribute = holder.GetAttrByIndex(k);
            if (!attribute)
                return;
            attribute->SetValue(value);
        }
        if (end >= location.size())
            return;
        // A "]" ends the list only at the end of the text or before "{". Elsewhere it separates
        // values just as ";" does, so "[M8]6]{" yields "M8" and then "6".
        const bool listEnd = location.at(end) == QLatin1Char(']');
        at = end + 1;
        if (listEnd && (at >= location.size() || location.at(at) == QLatin1Char('{')))
            return;
    }
}

// Each column's value is looked up by table and column name and given to the first attribute that
// carries both names. Unlike the two other fill functions, this one sets what NamedValue answers
// without testing it for empty.
void fillNamed(const KeyArguments& keys, InstanceHolder& holder, const QString& location) {
    for (int t = 0; t < keys.Ortcount(); ++t) {
        const Ort& ort = keys.GetOrt(t);
        // A table whose first column stays out of the small location is not read back.
        if (ort.ColCount() > 0 && (ort.GetColTypeCode(0) & kColFlagOutOfSmallLocation))
            continue;
        for (int c = 0; c < ort.ColCount(); ++c) {
            const QString value = NamedValue(location, ort.Name(), ort.GetColName(c));
            for (int i = 0; i < holder.AttrCount(); ++i) {
                Attribute& attribute = holder.GetAttribute(i);
                if (attribute.OrtName() == ort.Name() && attribute.InternalName() == ort.GetColName(c)) {
                    attribute.SetValue(value);
                    break;
                }
            }
        }
    }
}

// Here the attributes lead and the location is searched for each one's code. A code with an empty
// answer leaves the attribute's present value alone.
void fillCoded(InstanceHolder& holder, const QString& location) {
    for (int i = 0; i < holder.AttrCount(); ++i) {
        Attribute& attribute = holder.GetAttribute(i);
        const QString value = CodedValue(location, attribute.AttrCode());
        if (!value.isEmpty())
            attribute.SetValue(value);
    }
}

// The free values a location gives, as "table^%&column^%&value^%&" groups.
QString freeValuesOf(const KeyArguments& keys, const QString& location, int kind) {
    // Value 15 for column 2 of table 0 becomes "0^%&2^%&15^%&". Both numbers count from 0, and the
    // first callback in ReGetWholePartClass turns such a pair back into the column's index.
    const QString mark = QStringLiteral("^%&");
    QString text;
    for (int t = 0; t < keys.Ortcount(); ++t) {
        const Ort& ort = keys.GetOrt(t);
        for (int c = 0; c < ort.ColCount(); ++c) {
            if (!(ort.GetColTypeCode(c) & kColFlagFreeValue))
                continue;
            QString value;
            // Positional locations know no names, so the column's index, held as text, is
            // converted to a number to find the value.
            if (kind == 1 || kind == 2)
                value = PositionalValue(location, StrToInt(ort.GetColIndex(c)));
            else if (kind == 3)
                value = NamedValue(location, ort.Name(), ort.GetColName(c));
            else if (kind == 4)
                value = CodedValue(location, ort.GetColID(c));
            // A missed value makes no group at all. If no group is made, the text stays empty and
            // FillParamsFromLocation goes on without a new fetch.
            if (value != QLatin1String(kValueMissed))
                text += QString::number(t) + mark + QString::number(c) + mark + value + mark;
        }
    }
    return text;
}

}  // namespace

// --- Instantiation -------------------------------------------------------------------------------------------

bool Content::InstantizeNode(AbstractNode* absN, SISystemState& state, bool force) {
    AbstractPartNode* node = partNodeOf(absN);
    if (!node)
        return false;
    // The present holder is reused without a request as long as document and prefilter still fit;
    // force skips this test and fetches everything again.
    if (const InstanceHolder* holder = node->GetInstanceHolder(); holder && !force) {
        // A KTE class is placed by the host whatever the prefilter says; only the document kind counts.
        const bool stale = holder->DocID() != state.DocumentID ||
                           (node->NodeType() != ntKTEClass && holder->Prefilter() != PreFilter());
        if (!stale)
            return true;
    }
    SystemLogEvent(QStringLiteral("Instantation: ") + node->InternalName() + QStringLiteral("   Prefilter=") + PreFilter());
    if (!GetPartClass(node, state))
        return false;
    // The order matters: GetPartClass has just built the holder whose locations and key values
    // these three requests read, and the first one to answer false stops the rest.
    // GetExtraValuedParams catches nothing, so a failure in it leaves this method as an exception.
    return GetDerived(node, state) && GetExtraValuedParams(*node, state) && GetAttrTypes(node, state);
}

bool Content::GetPartClass(AbstractNode* absN, SISystemState& state) {
    AbstractPartNode* node = partNodeOf(absN);
    if (!node)
        return false;
    // Read once, so that the request and the holder built from its answer carry the same
    // prefilter. InstantizeNode later compares that value to decide whether the holder is stale.
    const QString prefilter = PreFilter();
    try {
        const PartClassAnswer answer = Content::ConnectionOf(state).GetPartClass(
            node->OID(), node->MethodCodeFor(state.DocumentID), CategoriesFilter(), prefilter);
        // Fresh, empty derived data replaces the old even if the class then turns out not to be
        // found.
        if (answer.derivedNames)
            node->SetDerivedData(std::make_unique<DerivedData>());
        // Key arguments and holder are still untouched here, so a class that is not found keeps
        // those it had.
        if (!answer.found)
            return false;
        // The tables are collected apart and handed over in one step; if adding one throws, the
        // node still has its former key arguments.
        auto keys = std::make_unique<KeyArguments>();
        for (const KeyArgumentTable& table : answer.keyArguments)
            keys->AddOrt(table.name, table.tableString);
        node->SetKeyArguments(std::move(keys));
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN GetPartClass(") + node->OID() + QStringLiteral("): ") + MessageOf(error));
        return false;
    }
    // The old holder belongs to the replaced key arguments, so it goes before the new one is
    // built. If building fails, the node is left with no holder, and callers have to test for
    // that.
    node->SetInstanceHolder(nullptr);
    try {
        node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &state, prefilter));
    } catch (const std::exception&) {
        SystemLogWarning(QStringLiteral("ERROR IN CreateInstHolder: ") + node->OID() + QStringLiteral("  Prefilter: ") + prefilter);
        return false;
    }
    return true;
}

bool Content::GetDerived(AbstractNode* absN, SISystemState& state) {
    // Declared outside the try block so that the catch can still clear the location when the
    // request throws.
    DerivedData* data = nullptr;
    try {
        AbstractPartNode& node = requirePartNode(absN);
        InstanceHolder& holder = requireHolder(node);
        if (!node.GetDerivedData())
            node.SetDerivedData(std::make_unique<DerivedData>());
        data = node.GetDerivedData();
        // The data is marked with its location before the request, so both the empty answer and
        // the exception path have to take the mark back.
        data->SetDerLocation(holder.BigLocation());
        bool finished = false;
        const auto records = Content::ConnectionOf(state).GetDerivedData(node.OID(), node.MethodCodeFor(state.DocumentID),
                                                                PreFilter(), holder.KeyValues(), finished);
        if (!records) {
            // Nothing came for this location: the next reader asks again.
            data->SetDerLocation(QString());
            return false;
        }
        for (std::size_t i = 0; i < records->size(); ++i) {
            const DerivedRecord& record = (*records)[i];
            // Existing attributes are overwritten by index and new ones appended only past the
            // end: with 3 attributes and 5 records, records 0 to 2 overwrite and 3 and 4 are
            // added. SetIndexAttrProps checks no range, so the attribute has to exist before it is
            // called.
            if (int(i) >= data->AttrCount())
                data->AddAttr(record.name);
            data->SetIndexAttrProps(int(i), record.name, record.code, record.value);
            // The designation is recognised by the record's name and copied to the holder as well,
            // besides its place in the derived data.
            if (record.name == QStringLiteral("Обозначение"))
                holder.SetDesignation(record.value);
        }
        // The records received have been entered by now whatever this flag says; false tells the
        // caller that the server did not report the request as finished.
        return finished;
    } catch (const std::exception& error) {
        if (data)
            data->SetDerLocation(QString());
        SystemLogFatal(QStringLiteral("ERROR IN -getDerivedData: ") + MessageOf(error));
        return false;
    }
}

// The location is read once, so the values are stored under the very location they were asked for.
// They are attached after a successful fill; if the request throws, the holder keeps its earlier
// values.
bool Content::GetExtraValuedParams(AbstractPartNode& node, SISystemState& state) {
    InstanceHolder& holder = requireHolder(node);
    const QString location = holder.SmallLocation();
    auto values = std::make_unique<ExtraValuedParams>();
    values->Fill(Content::ConnectionOf(state).GetExtraValuedParams(location));
    values->Location = location;
    holder.SetExtraValuedParams(std::move(values));
    return true;
}

// Two kinds of failure are kept apart: a failed request answers false, while trouble in applying a
// received answer is logged by the inner try and still counts as success.
bool Content::GetAttrTypes(AbstractNode* absN, SISystemState& state) {
    try {
        AbstractPartNode& node = requirePartNode(absN);
        InstanceHolder& holder = requireHolder(node);
        const AttrTypesAnswer answer = Content::ConnectionOf(state).GetAttrTypes(
            node.MethodCodeFor(state.DocumentID), node.OID(), PreFilter(), state.DocumentID, holder.KeyValues());
        try {
            if (!answer.partType.isEmpty())
                holder.SetPartType(answer.partType);
            // The strings are applied one after another, so an exception at one skips those after
            // it and keeps what was set before.
            for (const QString& types : answer.attrTypes)
                holder.SetAttrTypes(types);
        } catch (const std::exception& error) {
            SystemLogEvent(QStringLiteral("REQUEST GetSpecialHookParameters...ok...failed! ") + MessageOf(error));
        }
        return true;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN GetAttrTypes: ") + MessageOf(error));
        return false;
    }
}

// An unknown OID needs no test here: the null node makes requirePartNode throw inside the other
// overload, which logs it and answers false.
bool Content::GetAttrTypes(const QString& oid, SISystemState& state) {
    return GetAttrTypes(GetNodeByOID(oid), state);
}

// Fetches one key-argument table again for the free values now set in the parameter table's
// filters. The parameter table is not regenerated here, in contrast to ReGetWholePartClass.
bool Content::ReGetOrt(AbstractNode* absN, ParamTable& table, SISystemState& state, int ortNumber) {
    try {
        AbstractPartNode& node = requirePartNode(absN);
        Ort& ort = ortAt(requireKeyArguments(node), ortNumber);
        KeyValueList freeValues;
        for (int c = 0; c < ort.ColCount(); ++c) {
            if (!(ort.GetColTypeCode(c) & kColFlagFreeValue))
                continue;
            QString value;
            table.GetFilterByColName(ort.GetColName(c), value);
            // Each free column is sent, even when its filter text is empty, paired with the
            // column's index and not its place in the loop.
            freeValues.emplace_back(ort.GetColIndex(c), value);
        }
        const std::optional<QString> tableString =
            Content::ConnectionOf(state).ReGetPartClass(node.OID(), node.MethodCodeFor(state.DocumentID), CategoriesFilter(),
                                               QString::number(ortNumber), PreFilter(), freeValues);
        if (!tableString)
            return false;
        ort.ReSetTableString(*tableString);
        // The holder now rests on data fetched under the current prefilter; without this note
        // InstantizeNode would find it stale and replace it.
        if (InstanceHolder* holder = node.GetInstanceHolder())
            holder->SetPrefilter(PreFilter());
        return true;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN ReGetOrt: ") + MessageOf(error));
        return false;
    }
}

// Fetches the tables again for free values in the form freeValuesOf writes. The connection calls
// back twice over: once to translate a table and column number into the column's index, once to
// hand over a new table string.
bool Content::ReGetWholePartClass(AbstractNode* absN, SISystemState& state, const QString& freeValsCommaText) {
    try {
        AbstractPartNode& node = requirePartNode(absN);
        KeyArguments& keys = requireKeyArguments(node);
        InstanceHolder* holder = node.GetInstanceHolder();
        const bool all = Content::ConnectionOf(state).ReGetWholePartClass(
            node.OID(), node.MethodCodeFor(state.DocumentID), freeValsCommaText, PreFilter(),
            [&](int set, int column) {
                const Ort& ort = ortAt(keys, set);
                // Throwing from the callback abandons the whole request through the catch below.
                // Tables replaced before that keep their new contents.
                if (column < 0 || column >= ort.ColCount())
                    throw Error(QStringLiteral("There is no column %1 in key-argument table %2").arg(column).arg(set));
                return ort.GetColIndex(column);
            },
            [&](int set, const QString& tableString) {
                ortAt(keys, set).ReSetTableString(tableString);
                // The parameter table is built from the key-argument table, so it is regenerated
                // right after the new string is in place. A class without a holder, or a table
                // with no parameter table of its own, needs only the string.
                if (ParamTable* table = holder ? holder->GetPTbyOrtIndex(set) : nullptr)
                    table->FullReGenerateTable();
            });
        // Set even when the answer is incomplete, since whatever tables did arrive were fetched
        // under this prefilter.
        if (holder)
            holder->SetPrefilter(PreFilter());
        return all;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN ReGetWholePartClass: ") + MessageOf(error));
        return false;
    }
}

// Reads a location back into the class's attributes and selects the matching rows. Kinds 1 and 2
// go by position, 3 by names, 4 by codes. Without both holder and key arguments the result is
// false.
bool Content::FillParamsFromLocation(AbstractNode* absN, SISystemState& state, const QString& location) {
    const int kind = LocationKind(location);
    SystemLogEvent(QStringLiteral("Filling Params From Location: ") + location);
    AbstractPartNode* node = partNodeOf(absN);
    bool result = false;
    if (node && node->GetInstanceHolder() && node->GetKeyArguments()) {
        const QString freeValues = freeValuesOf(*node->GetKeyArguments(), location, kind);
        // Free values shape the tables themselves, so those are fetched again before any attribute
        // is filled and before rows are selected from them. If that fails, some tables may already
        // be replaced, and the forced instantiation builds the class anew.
        if (!freeValues.isEmpty() && !ReGetWholePartClass(node, state, freeValues)) {
            InstantizeNode(node, state, true);
            SystemLogEvent(QStringLiteral("INCORRECT location (freevals error) (") + location + QLatin1Char(')'));
            return false;
        }
        // The fetch may have left the class without a holder.
        if (InstanceHolder* holder = node->GetInstanceHolder()) {
            if (kind == 1 || kind == 2)
                fillPositional(*holder, location);
            else if (kind == 3)
                fillNamed(*node->GetKeyArguments(), *holder, location);
            else if (kind == 4)
                fillCoded(*holder, location);
            // Selection works from the attributes, so it has to follow the filling; its answer is
            // the result of the whole method.
            result = holder->SetPTSelectedRowFromAttrs();
        }
    }
    SystemLogEvent(QStringLiteral("FPFL result: ") + (result ? QStringLiteral("True") : QStringLiteral("False")));
    return result;
}

// --- Method and placement ------------------------------------------------------------------------------------

bus::Reference Content::GetMethod(InstanceHolder& holder, SISystemState& state, const QString& fileFormat,
                                  std::exception_ptr* failure) {
    // Failure and success differ by the returned reference, which is empty on failure. A caller
    // that wants the reason passes a pointer, and the exception is stored there while it is still
    // the current one.
    try {
        const AbstractPartNode& node = holder.AbsNode();
        return Content::ConnectionOf(state).GetMethod(node.MethodCodeFor(state.DocumentID), node.OID(), PreFilter(), fileFormat,
                                             state, holder.KeyValues());
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN GetMethod: ") + MessageOf(error));
        if (failure)
            *failure = std::current_exception();
        return {};
    }
}

// Does not instantiate the class itself: the typo-size has to be there already, as its key values
// go into the request.
bus::Reference Content::GetMethod(const QString& oid, const QString& fileFormat, SISystemState& state) {
    AbstractPartNode* node = partNodeOf(GetNodeByOID(oid));
    if (!node)
        return {};
    if (!node->GetInstanceHolder()) {
        SystemLogFatal(QStringLiteral("ERROR IN GetMethod: class \"%1\" has no typo-size").arg(oid));
        return {};
    }
    return GetMethod(*node->GetInstanceHolder(), state, fileFormat);
}

int Content::GetPlacement(KTENode& node, SISystemState& state) {
    // -1 stands for "not asked yet". An answer is kept in the node, type 0 included, so later
    // calls send no request; after a failure the field is still -1 and the next call asks again.
    if (node.PlacementType != -1)
        return node.PlacementType;
    try {
        const PlacementAnswer answer = Content::ConnectionOf(state).GetPlacementForClass(node.OID(), node.MethodCode3D);
        if (answer.type != 0)
            node.PlacementName = answer.name;
        node.PlacementType = answer.type;
        node.PlacementParams = answer.params;
        return node.PlacementType;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN GetPlacement: ") + MessageOf(error));
        return -1;
    }
}

QString Content::GetPrefilterFormKTELocation(int command, const QString& location) {
    // The command's bits above the lowest eight decide: 512 to 767 shift down to 2 and get no
    // prefilter.
    if ((command >> 8) == 2)
        return {};
    QString text;
    ExtractBetween(QStringLiteral("{"), QStringLiteral("}"), location, text);
    // With CR for the carriage return and #1 for character 1, "[D][10]CR[L][20]CR" first becomes
    // "[D]=10]CR[L]=20]CR" and then "[D]=10#1[L]=20#1".
    text = ReplaceAll(text, QStringLiteral("]["), QStringLiteral("]="));
    text = ReplaceAll(text, QStringLiteral("]\r"), QString(QChar(1)));
    // The copy is stripped so that a text of nothing but carriage returns counts as empty, while
    // the text itself stays whole.
    if (QString(text).remove(QChar(13)).isEmpty())
        return {};
    QString prefilter = kKTEPlacementPrefix;
    for (qsizetype i = 0; i < text.size(); ++i) {
        prefilter += text.at(i);
        // The prefix has to stand before every condition, so it is repeated after each character 1
        // except one that ends the text. The example above gives prefix, "[D]=10", #1, prefix,
        // "[L]=20", #1 and finally character 2.
        if (text.at(i) == QChar(1) && i + 1 < text.size())
            prefilter += kKTEPlacementPrefix;
    }
    return prefilter + QChar(2);
}

// --- Class queries -------------------------------------------------------------------------------------------

bool Content::ClassHasInstancesWithConstraint(AbstractNode* absN, const QString& constraint, SISystemState& state,
                                              QString& location) {
    AbstractPartNode* node = partNodeOf(absN);
    if (!node)
        return false;
    // The constraint is tried on a scratch copy, so that the class keeps its own holder.
    const std::unique_ptr<AbstractPartNode> copy = node->CreateSimpleCopy();
    bool found = false;
    try {
        // The prefilter is shared state that GetPartClass reads for itself, so the constraint has
        // to be set before the call and cleared on every way out.
        SetPreFilter(constraint);
        found = GetPartClass(copy.get(), state);
        if (found) {
            // The copy surely has a holder here, as GetPartClass answers true only after setting
            // one.
            location = copy->GetInstanceHolder()->NewLocation();
            // Cleared before the real class is touched; otherwise its tables would be fetched
            // under the constraint. The location found on the copy then selects the same typo-size
            // in the full class.
            ClearPrefilter();
            InstantizeNode(node, state, false);
            FillParamsFromLocation(node, state, location);
        }
    } catch (...) {
        ClearPrefilter();
        throw;
    }
    ClearPrefilter();
    return found;
}

bool Content::GetDocDesignation(AbstractNode* absN, SISystemState& state, QString& searchingGost) {
    AbstractPartNode* node = partNodeOf(absN);
    if (!node)
        return false;
    QString designation;
    // The server's designation takes precedence over the one cut from the class name. A failed
    // instantiation is no error here, it just leaves the name as the source.
    if (InstantizeNode(node, state, false))
        if (const DerivedData* data = node->GetDerivedData())
            for (int i = 0; i < data->AttrCount(); ++i) {
                const Attribute& attribute = data->GetAttr(i);
                // The attribute is found by code, and one holding "NULL_VALUE" is passed over. An
                // empty value ends the loop too but leads to the name below.
                if (attribute.AttrCode() == QLatin1String("DocDesignation") && attribute.Value() != QLatin1String("NULL_VALUE")) {
                    designation = attribute.Value();
                    break;
                }
            }
    if (designation.isEmpty())
        designation = designationFromName(node->InternalName());
    searchingGost = designation;
    return !designation.isEmpty();
}

// Adds to the caller's set without clearing it, so several calls can be combined. Numbers outside
// 0 to 255 are skipped before they are used as bit positions.
void Content::GetPartTypesInFolders(const QString& foldersCommonIDs, SISystemState& state, PartTypesSet& types) {
    const QString answer = bus::call(Content::ConnectionOf(state).server(), kPartTypesMember, {foldersCommonIDs}).toString();
    for (const RowSetRow& row : ReadRowSet(answer)) {
        const int type = row.Int(0);
        if (type >= 0 && type <= 255)
            types.set(std::size_t(type));
    }
}

void Content::GetClassesForFC(PartTypeId searchPartType, const AttrTypesSet& searchAttrTypes, ClassList& classes,
                              SISystemState& state) {
    // Product name to 110 and the constraint pseudo-type are no attribute types the server indexes.
    QStringList types;
    // A set of 5, 101, 120 and 255 is sent as "5, 120". If just excluded types are set, the list
    // stays empty and the loaded nodes are searched instead.
    for (int type = 0; type < 256; ++type)
        if (searchAttrTypes.test(std::size_t(type)) && !(type >= 101 && type <= 110) && type != 255)
            types.append(QString::number(type));
    if (!types.isEmpty()) {
        const QString answer = bus::call(Content::ConnectionOf(state).server(), kClassesByTypesMember,
                                         {int(searchPartType), types.join(QStringLiteral(", "))})
                                   .toString();
        for (const RowSetRow& row : ReadRowSet(answer))
            classes.emplace_back(row.Text(1), GetNodeByOID(row.Text(1)));
        return;
    }
    // With no attribute type to ask for, the server is not needed: the loaded nodes are filtered
    // by part type, where 0 lets every type through. Both ways append to the list and keep what it
    // held.
    for (int i = 0; i < GetNodesCount(); ++i) {
        AbstractNode* node = GetNode(i);
        const auto* part = partNodeOf(node);
        if (part && (node->NodeType() == ntPartClass || node->NodeType() == ntKTEClass) &&
            (searchPartType == 0 || part->PartType == searchPartType))
            classes.emplace_back(node->OID(), node);
    }
}

QString Content::FindUserParts(const QString& folderOIDs, const QString& condition, SISystemState& state) {
    const QString answer = Content::ConnectionOf(state).FindUserParts(folderOIDs, condition);
    if (answer.isEmpty())
        return {};
    QString result;
    // Each row becomes its second column, character 1, its third column and a carriage return; the
    // first column is dropped.
    for (const RowSetRow& row : ReadRowSet(answer))
        result += row.Text(1) + QChar(1) + row.Text(2) + QChar(13);
    return result;
}

// --- Extra-parameter values ----------------------------------------------------------------------------------

bool Content::AddExtraValuedParam(const QString& classID, const QString& parName, const QString& parValue,
                                  SISystemState& state) {
    AbstractPartNode* node = partNodeOf(GetNodeByOID(classID));
    if (!node)
        return false;
    // Run for the holder, whose small location the value is filed under. The outcome is not
    // tested; if there is still no holder, requireHolder throws below.
    InstantizeNode(node, state, false);
    const ExtraParam* param = GetExtraParams(state).ParamByName(parName);
    if (!param)
        return false;
    ServerConnect& connection = Content::ConnectionOf(state);
    const InstanceHolder& holder = requireHolder(*node);
    connection.AddExtraValue(param->DBIndex, parValue, holder.SmallLocation());
    // The same small location is used for both requests, tying the value just added to the class's
    // parent folder. The holder's own list is not changed here; GetExtraValuedParams is what
    // refills it.
    connection.SetParentFolderForExtraParams(node->ParentOID(), holder.SmallLocation());
    return true;
}

namespace {

// Instantiation may replace the holder, so the list is fetched after it. The pointer returned
// belongs to that holder's list and is good only until the list or the holder is replaced.
ExtraValuedParam* valueOf(AbstractPartNode& node, const QString& parName, SISystemState& state) {
    Content::InstantizeNode(&node, state, false);
    ExtraValuedParams* values = requireHolder(node).GetExtraValuedParams();
    return values ? values->ParamByName(parName) : nullptr;
}

}  // namespace

bool Content::UpExtraValuedParam(const QString& classID, const QString& parName, const QString& parValue,
                                 SISystemState& state) {
    AbstractPartNode* node = partNodeOf(GetNodeByOID(classID));
    ExtraValuedParam* value = node ? valueOf(*node, parName, state) : nullptr;
    if (!value)
        return false;
    // The entry is changed in place, so the holder shows the new value without another fetch, and
    // its ParValInd tells the server which value to change.
    value->ParValue = parValue;
    Content::ConnectionOf(state).SetExtraValue(value->ParValInd, value->ParValue);
    return true;
}

// False means that the class or the value was not found; a failing request shows itself as an
// exception instead. The index sent comes from the holder's list, which valueOf has made sure of.
bool Content::DelExtraValuedParam(const QString& classID, const QString& parName, SISystemState& state) {
    AbstractPartNode* node = partNodeOf(GetNodeByOID(classID));
    const ExtraValuedParam* value = node ? valueOf(*node, parName, state) : nullptr;
    if (!value)
        return false;
    Content::ConnectionOf(state).DelExtraValue(value->ParValInd);
    return true;
}

}  // namespace quillon
