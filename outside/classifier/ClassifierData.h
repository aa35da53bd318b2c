#pragma once
// The classification held by the stand-in classification library: groups (nodes), objects (leaves), property
// categories, property definitions, enumeration values and property values, read from an XML data file and
// written back through a temporary file that replaces it. The format is in README.md. Plain C++ without Qt, so
// that the library loads into any program.

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace outside::classifier {

struct TNode {
    std::string Key, Name, Parent;
};
struct TLeaf {
    std::string Key, Code, Designation, Parent, ClassId;
};
struct TCategory {
    std::string Key, Name;
    int Priority = 0;
};
struct TPropDef {
    std::string Key, Name, Code, Category;
    int Options = 0;
    int Type = 2;
    int Priority = 0;
    // Validation: a number between Min and Max (type 0, when set), a text of at most MaxLength characters (type 2,
    // when above 0); Constraints is the text the library answers for a refused value.
    bool HasMin = false, HasMax = false;
    double Min = 0, Max = 0;
    int MaxLength = 0;
    std::string Constraints;
};
struct TEnum {
    std::string Key, PropDef, Value;
};
// A value of a leaf (Owner a leaf key) or of a node (Owner a node key): a node's values are inherited by every
// leaf below it that has no value of its own for the definition.
struct TProp {
    std::string Key, Owner, PropDef, Value, Enum;
};
// A filter of a routine: while any filter is on, only leaves of the class ids of the filters that are on are listed.
struct TFilter {
    std::string Routine, Code, ClassId;
};

class TClassifierData {
public:
    // Reads the file; false (and `error`) when it cannot be read or is not a classification. The data stays empty.
    bool Load(const std::string& fileName, std::string& error);
    // Writes the data to `fileName` through a temporary file in the same folder that replaces it; false when
    // that fails (the file is then as it was).
    bool Save(const std::string& fileName) const;
    void Clear();

    std::vector<TNode> Nodes;
    std::vector<TLeaf> Leaves;
    std::vector<TCategory> Categories;
    std::vector<TPropDef> PropDefs;
    std::vector<TEnum> Enums;
    std::vector<TProp> Props;
    std::vector<TFilter> Filters;
    std::string Name;

    // ---- operations of the entry points ----
    std::vector<std::string> KeyList(const std::string& className) const;
    std::vector<std::string> Member(const std::string& className, const std::string& key, const std::string& role) const;
    bool Exists(const std::string& key) const;
    // A new node or leaf under the parent (a node key or empty for a root node); empty when refused.
    std::string Create(const std::string& className, const std::string& parent);
    bool CanCreate(const std::string& className, const std::string& parent) const;
    // Deletes a node with everything below it, or a leaf with its values.
    bool Delete(const std::string& className, const std::string& key);
    // A node's name, or a property value of a leaf (an inherited one becomes the leaf's own).
    bool SetValue(const std::string& className, const std::string& key, const std::string& value);
    // Whether the text is a valid value of the property; `constraints` the definition's text when it is not.
    bool Validate(const std::string& propKey, const std::string& text, std::string& constraints) const;
    // The leaf's designation with every "{CODE}" replaced by its value of the definition with that code.
    std::string Designation(const TLeaf& leaf) const;

    void SetRoutine(const std::string& code);
    void SetFilter(const std::string& code, bool on);
    const std::string& Routine() const { return routine_; }

    const TNode* FindNode(const std::string& key) const;
    const TLeaf* FindLeaf(const std::string& key) const;
    const TCategory* FindCategory(const std::string& key) const;
    const TPropDef* FindPropDef(const std::string& key) const;
    const TEnum* FindEnum(const std::string& key) const;
    // A stored value, or an inherited one under its key "<node value key>@<leaf key>" (filled into `scratch`).
    const TProp* FindProp(const std::string& key, TProp& scratch) const;
    // The values of a leaf: its own, then those inherited from the nearest node above it that has one, by
    // definition.
    std::vector<TProp> LeafProps(const std::string& leafKey) const;
    // The node a value is inherited from; empty for a leaf's own value.
    std::string InheritedFrom(const TProp& prop) const;

private:
    bool LeafListed(const TLeaf& leaf) const;
    // Positions by key, made when the data is read and on first use after a change of the lists (Reindex).
    void Reindex() const { indexed_ = false; }
    void EnsureIndex() const;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, size_t> nodeIndex_, leafIndex_, propIndex_, defIndex_;
    std::string NewKey(char prefix);
    std::string routine_;
    std::set<std::string> filtersOn_;
};

}  // namespace outside::classifier
