#pragma once

// The typed view of the measurement-units catalogue: natures (MNature) with their nested sub-natures
// (MSubNature) and per nature one basic unit and any number of derived units. Every type wraps one
// element of the catalogue document and keeps the document alive; none holds data of its own, so every
// getter reads the document and every setter writes it. A wrapper of a missing element is null
// (operator bool is false): its getters give empty text, 0 and null children, its setters do nothing.

#include <QString>

#include <memory>
#include <stdexcept>

#include <pugixml.hpp>

namespace materials {

// Raised when a catalogue text cannot be read as a catalogue; what() is the text the user sees (UTF-8).
class EUnitsCatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One element of the catalogue document.
class TXMLUnitsNode {
public:
    TXMLUnitsNode() = default;
    TXMLUnitsNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
        : document_(std::move(document)), node_(node) {}

    explicit operator bool() const { return bool(node_); }
    pugi::xml_node Node() const { return node_; }
    const std::shared_ptr<pugi::xml_document>& Document() const { return document_; }

protected:
    QString Attribute(const char* name) const;
    void SetAttribute(const char* name, const QString& value);
    template <class T>
    T Child(const char* tag) const { return T(document_, node_.child(tag)); }

private:
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node node_;
};

// The items of one tag among the children of an element: count, item by index (0-based), add (appends),
// insert (before the index-th item), delete and clear. Items outside the range raise std::out_of_range.
template <class TItem>
class TXMLUnitsCollection : public TXMLUnitsNode {
public:
    using TXMLUnitsNode::TXMLUnitsNode;

    int Count() const;
    TItem Item(int index) const;
    TItem Add();
    TItem Insert(int index);
    void Delete(int index);
    void Clear();

protected:
    pugi::xml_node ItemNode(int index) const;
};

class TXMLBasicUnitType : public TXMLUnitsNode {
public:
    static constexpr const char* Tag = "BasicUnit";
    using TXMLUnitsNode::TXMLUnitsNode;

    QString ID() const { return Attribute("ID"); }
    QString Name() const { return Attribute("Name"); }
    QString Description() const { return Attribute("Description"); }
    QString Designation() const { return Attribute("Designation"); }
    QString OKEIIntDesignation() const { return Attribute("OKEIIntDesignation"); }
    // The code of the unit in the all-Russian classifier of units; 0 when missing or not an integer.
    int OKEICode() const;
    QString LetterCode() const { return Attribute("LetterCode"); }
    QString IntLetterCode() const { return Attribute("IntLetterCode"); }

    void SetID(const QString& value) { SetAttribute("ID", value); }
    void SetName(const QString& value) { SetAttribute("Name", value); }
    void SetDescription(const QString& value) { SetAttribute("Description", value); }
    void SetDesignation(const QString& value) { SetAttribute("Designation", value); }
    void SetOKEIIntDesignation(const QString& value) { SetAttribute("OKEIIntDesignation", value); }
    void SetOKEICode(int value);
    void SetLetterCode(const QString& value) { SetAttribute("LetterCode", value); }
    void SetIntLetterCode(const QString& value) { SetAttribute("IntLetterCode", value); }
};

class TXMLDerivedUnitType : public TXMLBasicUnitType {
public:
    static constexpr const char* Tag = "DerivedUnit";
    using TXMLBasicUnitType::TXMLBasicUnitType;

    // How many of this unit make one basic unit. Stored with a point whatever the program's separator;
    // a value that is no number raises EUnitsCatalogueError.
    double FromBasicFactor() const;
    QString FromBasicFormula() const { return Attribute("FromBasicFormula"); }
    QString ToBasicFormula() const { return Attribute("ToBasicFormula"); }

    void SetFromBasicFactor(double value);
    void SetFromBasicFormula(const QString& value) { SetAttribute("FromBasicFormula", value); }
    void SetToBasicFormula(const QString& value) { SetAttribute("ToBasicFormula", value); }
};

class TXMLDerivedUnitTypeList : public TXMLUnitsCollection<TXMLDerivedUnitType> {
public:
    using TXMLUnitsCollection::TXMLUnitsCollection;
};

class TXMLMUnitColType : public TXMLUnitsNode {
public:
    static constexpr const char* Tag = "MUnitCol";
    using TXMLUnitsNode::TXMLUnitsNode;

    TXMLBasicUnitType BasicUnit() const { return Child<TXMLBasicUnitType>(TXMLBasicUnitType::Tag); }
    // Lookups among the derived units only (the basic unit is not searched); the first match wins.
    TXMLDerivedUnitType FindDerivedUnitByID(const QString& id) const;
    TXMLDerivedUnitType FindDerivedUnitByName(const QString& name) const;
    TXMLDerivedUnitTypeList DerivedUnits() const { return TXMLDerivedUnitTypeList(Document(), Node()); }
};

class TXMLMSubNatureType;

class TXMLMSubNatureColType : public TXMLUnitsCollection<TXMLMSubNatureType> {
public:
    static constexpr const char* Tag = "MSubNatureCol";
    using TXMLUnitsCollection::TXMLUnitsCollection;

    // Among the items of this collection only, not the nested ones.
    TXMLMSubNatureType FindByID(const QString& id) const;
};

class TXMLMSubNatureType : public TXMLUnitsNode {
public:
    static constexpr const char* Tag = "MSubNature";
    using TXMLUnitsNode::TXMLUnitsNode;

    QString ID() const { return Attribute("ID"); }
    QString Name() const { return Attribute("Name"); }
    QString Description() const { return Attribute("Description"); }
    TXMLMSubNatureColType MSubNatureCol() const { return Child<TXMLMSubNatureColType>(TXMLMSubNatureColType::Tag); }

    void SetID(const QString& value) { SetAttribute("ID", value); }
    void SetName(const QString& value) { SetAttribute("Name", value); }
    void SetDescription(const QString& value) { SetAttribute("Description", value); }
};

class TXMLMNatureType : public TXMLUnitsNode {
public:
    static constexpr const char* Tag = "MNature";
    using TXMLUnitsNode::TXMLUnitsNode;

    QString ID() const { return Attribute("ID"); }
    QString Name() const { return Attribute("Name"); }
    QString Description() const { return Attribute("Description"); }
    TXMLMSubNatureColType MSubNatureCol() const { return Child<TXMLMSubNatureColType>(TXMLMSubNatureColType::Tag); }
    TXMLMUnitColType MUnitCol() const { return Child<TXMLMUnitColType>(TXMLMUnitColType::Tag); }

    void SetID(const QString& value) { SetAttribute("ID", value); }
    void SetName(const QString& value) { SetAttribute("Name", value); }
    void SetDescription(const QString& value) { SetAttribute("Description", value); }
};

class TXMLMNatureColType : public TXMLUnitsCollection<TXMLMNatureType> {
public:
    static constexpr const char* Tag = "MNatureCol";
    using TXMLUnitsCollection::TXMLUnitsCollection;

    // ID compares exactly; the name compares without its surrounding blanks and without regard to case.
    TXMLMNatureType FindByID(const QString& id) const;
    TXMLMNatureType FindByName(const QString& name) const;
};

// Reads a catalogue text into a new document and returns its document element. Raises
// EUnitsCatalogueError when the text is not well-formed XML or its document element is not MNatureCol.
TXMLMNatureColType MNatureColFromXML(const QString& xml);

}  // namespace materials
