#pragma once
// The typo-size model of one part class: its parameter tables, the attributes bound to their columns and the
// location strings written from the chosen values.

#include "quillon/component/Attribute.h"
#include "quillon/component/ServerConnect.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

class AbstractPartNode;
class DerivedData;
class ExtraValuedParams;
class ParamTable;
class SISystemState;

// The typo-size model of one part class once the server delivered its key arguments: one parameter table per
// ort name (in name order), one attribute bound to every table column (tables in order, then columns), the
// location strings of the current attribute values, and questions about material and coating columns.
//
// Location grammar (n = the largest attribute index; a value list ends by turning its last ";" into "]", or
// by appending "]" when it has none):
//   big     "PART:" OID "[" per index 1..n the values of that index each followed by ";" (or
//           "_PositioningParam;" for an index no attribute has) "]"; a KTE class or fastener set held for a
//           "3DSolid" document is "KTE:" ... "]" "{" placement parameters "}"
//   small   "PART:" OID "[" per index 1..n the values of attributes without kind flag 1, each with ";" "]"
//   FAVLOC  "FAVLOC:" OID "[" per attribute: ort "{" column "##@" value "##@" "}" "$$&" then "]"
//   NEWLOC  "NEWLOC:" OID "[" per attribute: LF code "==" value LF then "]"
class InstanceHolder {
public:
    // Builds the tables from the node's key arguments (Error from a table that can't be built) and binds the
    // attributes. The holder keeps the document kind of the session it was made for.
    InstanceHolder(AbstractPartNode& node, SISystemState* state, const QString& prefilter);
    ~InstanceHolder();
    InstanceHolder(const InstanceHolder&) = delete;
    InstanceHolder& operator=(const InstanceHolder&) = delete;

    AbstractPartNode& AbsNode() const { return *FAbsNode; }
    const QString& NodeOID() const { return FNodeOID; }
    quint8 NodeType() const { return FNodeType; }
    SISystemState* State() const { return FSISystemState; }
    // The session whose connection later fetches use (the content model hands a holder on when its session
    // goes); the document kind stays.
    void SetState(SISystemState* state);
    // The document kind the class was fetched for.
    const QString& DocID() const { return FDocID; }
    // The prefilter the class was fetched with.
    const QString& Prefilter() const { return fPrefilter; }
    void SetPrefilter(const QString& prefilter) { fPrefilter = prefilter; }
    // The designation of the current typo-size, as the derived data gave it.
    const QString& Designation() const { return FDesignation; }
    void SetDesignation(const QString& designation) { FDesignation = designation; }
    PartTypeId PartType() const;

    int PTCount() const { return int(FPT.size()); }
    ParamTable& GetPT(int index) const { return *FPT[std::size_t(index)]; }
    ParamTable* GetPTByOrtName(const QString& name) const;
    // The first table holding a column of that key-argument table (position among the node's orts).
    ParamTable* GetPTbyOrtIndex(int ortIndex) const;

    int AttrCount() const { return int(FAttributes.size()); }
    Attribute& GetAttribute(int index) const { return *FAttributes[std::size_t(index)]; }
    // The first attribute whose index is that number, or null.
    Attribute* GetAttrByIndex(int index) const;

    // The node's derived data, fetched again (through the content services) when it was computed for another
    // big location.
    DerivedData& GetDerivedData();
    // The extra-parameter values, fetched again when none are attached or they belong to another small
    // location; null when none could be had.
    ExtraValuedParams* GetExtraValuedParams();
    void SetExtraValuedParams(std::unique_ptr<ExtraValuedParams> params);

    // Location strings of the current attribute values (grammar above); an attribute index that is no integer
    // raises the conversion error.
    QString BigLocation() const;
    QString SmallLocation() const;
    QString FavLocation() const;
    QString NewLocation() const;
    // The key values a request sends for this typo-size: (attribute index, value) per attribute.
    KeyValueList KeyValues() const;

    // (Re)binds every attribute to its column; the values come from the selected rows.
    void SetAttrsFromPT();
    // Every attribute takes the selected row's value of its column.
    void SetAttrValuesFromPT();
    // Every column except free-value ones gets the filter "*".
    void SetZvezdecToFilters();
    // Selects in each table the first row that the attribute values describe (free values are entered and
    // fetched); true when the big location is then the one the values made, else the mismatch is logged.
    bool SetPTSelectedRowFromAttrs();
    // The attribute types of the server: records "f|attribute text|f|type||"; each attribute text names the
    // attribute by its last bracket group (a text without "[" or not ending with "]" names it whole), matched
    // with an attribute's name without its first bracket group, else with a derived attribute's.
    void SetAttrTypes(const QString& attrTypes);
    // The node's part type from the server's text, unless "NULL_VALUE" (a non-integer raises the conversion
    // error).
    void SetPartType(const QString& partType);

    // A readable dump: per table "[ort]" then "  column = value" lines, LF CR line ends.
    QString AttributesCommaText() const;
    // The number of typo-sizes: the product of the tables' row counts (1 without tables).
    qint64 InstanceCount() const;
    // Whether the class can be had without coating / without material: the first table whose name holds
    // "Покрытия" ("Материалы"), its first column named "Вид покрытия" ("Наименование") after its attribute
    // group, if any ("[Покрытие]Вид покрытия"), filtered to "Без покрытия" ("Без указания материала"); 1 when
    // that value is offered (the filter stays set), else 0.
    int HasCovering();
    int HasMaterial();

private:
    int MaxIndex() const;
    QString ValueList(bool smallForm) const;
    int HasWithout(const QString& ortPart, const QString& column, const QString& value);

    QString FNodeOID;
    quint8 FNodeType;
    SISystemState* FSISystemState;
    QString FDocID;
    QString FNodePlacementParams;
    QString FDesignation;
    QString fPrefilter;
    std::vector<std::unique_ptr<ParamTable>> FPT;
    std::unique_ptr<ExtraValuedParams> FExtraValuedParams;
    AbstractPartNode* FAbsNode;
    std::vector<std::unique_ptr<Attribute>> FAttributes;
};

}  // namespace quillon
