#pragma once
// The catalog trees as data: each tree is a root list and, per node description, the child lists (in order) and
// the node text, all model expressions. The tree model evaluates them on demand.

#include <QString>
#include <QStringList>

#include <vector>

namespace om {
class Object;
}

namespace materials {

// Tree kinds of the main window's trees (the kinds of saved-object references).
enum TCatalogTreeKind : int {
    tkMaterial = 0,
    tkProcessing = 1,
    tkShape = 2,
    tkGostMat = 3,
    tkGostSort = 4,
    tkGostTU = 5,
    tkSortament = 6,
    tkLegacy = 7,
    tkSupplier = 28,  // the supplier tree of the supplier selection (fast find kind 28)
    tkCoatingAssembly = 18,
    tkExtObject = 20,
};

// One child list of a node description.
struct TTreePart {
    QString Expression;
    // The description of the children; empty: by the class of each child object.
    QString NodeDescription;
    // Evaluated only for objects of this class (a document proxy lists what its own kind of document holds).
    QString OnlyForClass;
    // The list of a sortament under a TU document: the variable varGost_TU is the TU document the node lies under.
    bool UsesGostTU = false;
    // Evaluated for visible elements only; an invisible element gets no children.
    bool OnlyVisibleElements = false;
};

struct TNodeDescription {
    QString Name;
    QString ContextClass;  // the model class the description applies to
    std::vector<TTreePart> Parts;
    QString Text;  // the node text expression
};

struct TTreeDescription {
    QString Name;   // "btvMaterial", ...
    int Kind = 0;   // tree kind (the tree's tag)
    QString RootExpression;
    // The object the root expression is evaluated on (self); none: the expression names its own extent.
    om::Object* RootObject = nullptr;
    bool RootOnlyVisible = false;
    std::vector<TNodeDescription> Descriptions;

    const TNodeDescription* Find(const QString& name) const;
    // The description of an object's class: the one of the class itself, else of its nearest ancestor.
    const TNodeDescription* ForClass(const QStringList& classChain) const;
    TNodeDescription* FindMutable(const QString& name);
};

// The children of a material: with the category filter off every visible pair, with it on only the pairs
// that have a visible instance.
QString MaterialChildExpression(bool filterDisabled);

TTreeDescription MaterialTreeDescription();
TTreeDescription SortamentTreeDescription();
TTreeDescription ProcessingTreeDescription();
TTreeDescription ShapeTreeDescription();
TTreeDescription GostTreeDescription();
TTreeDescription LegacyTreeDescription();
// The supplier groups with their subgroups and suppliers, all by name.
TTreeDescription SupplierTreeDescription();

}  // namespace materials
