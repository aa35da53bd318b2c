/*
 * Describes the catalog's trees as data: a root expression, and for each kind of node the
 * expressions that list its children and the one that gives its text. Small builders assemble the
 * descriptions, and trees with the same layout share GroupTree or MemberTree. A part may name the
 * description its children use; Find looks one up by name, while ForClass chooses one from an
 * object's class chain. The expressions are plain strings here, so a misspelt member or
 * description name is not caught when this code is compiled.
 */
#include "materials/catalog/core/TreeDescriptions.h"

namespace materials {

// The pointer leads into Descriptions itself, so it must not be kept across a change to that list.
// Names are compared without regard to case, and the first match wins.
const TNodeDescription* TTreeDescription::Find(const QString& name) const {
    for (const TNodeDescription& d : Descriptions)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

TNodeDescription* TTreeDescription::FindMutable(const QString& name) {
    // The cast only takes off the const that Find added; this method is called on a tree that is
    // itself modifiable.
    return const_cast<TNodeDescription*>(Find(name));
}

const TNodeDescription* TTreeDescription::ForClass(const QStringList& classChain) const {
    // The whole chain is first tried for a description named like its class. In the GOST tree this
    // gives a Sortament object the "Sortament" node and not "SortamentTU", which has the same
    // context class.
    for (const QString& cls : classChain)
        for (const TNodeDescription& d : Descriptions)
            if (d.ContextClass.compare(cls, Qt::CaseInsensitive) == 0 && d.Name.compare(cls, Qt::CaseInsensitive) == 0)
                return &d;
    // Failing that, the context class alone decides, and the order of Descriptions matters. A
    // SortamentMaterial in the GOST tree gets "SortamentMaterialAsSortament", because it is added
    // before "SortamentMaterialAsMaterial".
    for (const QString& cls : classChain)
        for (const TNodeDescription& d : Descriptions)
            if (d.ContextClass.compare(cls, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// With true, a pair is listed by its own visible flag; with false, it is listed when at least one
// of its sortamentEx is visible, whatever its own flag says. Both forms order by the sortament's
// name.
QString MaterialChildExpression(bool filterDisabled) {
    return filterDisabled
               ? QStringLiteral("sortamentMaterial->select(visible)->orderby(sortament.name)")
               : QStringLiteral("sortamentMaterial->select(sortamentEx->select(visible)->notEmpty)->orderby(sortament.name)");
}

namespace {

TTreePart Part(const QString& expression, const QString& description = {}) {
    TTreePart p;
    p.Expression = expression;
    p.NodeDescription = description;
    return p;
}

TNodeDescription Node(const QString& name, const QString& contextClass, std::vector<TTreePart> parts,
                      const QString& text) {
    return TNodeDescription{name, contextClass, std::move(parts), text};
}

// The trees of groups open alike: the top groups, then each group's subgroups by name and its leaves by `leafOrder`.
TTreeDescription GroupTree(const QString& name, int kind, const QString& group, const QString& leaf,
                           const QString& leafOrder) {
    TTreeDescription t;
    t.Name = name;
    t.Kind = kind;
    // Groups without a parent are the roots; the nested ones are reached through the parts of the
    // group node below.
    t.RootExpression = group + QStringLiteral(".allInstances->select(partOf=nil)->select(visible)->orderby(name)");
    t.Descriptions.push_back(Node(group, group,
        {Part(QStringLiteral("parts->filterOnType(%1)->select(visible)->orderby(name)").arg(group)),
         Part(QStringLiteral("parts->filterOnType(%1)->select(visible)->orderby(%2)").arg(leaf, leafOrder))},
        QStringLiteral("name")));
    return t;
}

// Processings and shapes share one layout: groups, members, their sortaments and the sortaments' materials.
TTreeDescription MemberTree(const QString& name, int kind, const QString& group, const QString& member) {
    // GroupTree supplies the root and the group node; the three nodes added here carry the path on
    // from member to sortament to pair.
    TTreeDescription t = GroupTree(name, kind, group, member, QStringLiteral("name"));
    t.Descriptions.push_back(Node(member, member,
        {Part(QStringLiteral("sortament->select(visible)->orderby(nameAndDocument)"))}, QStringLiteral("displayValue")));
    t.Descriptions.push_back(Node(QStringLiteral("Sortament"), QStringLiteral("Sortament"),
        {Part(QStringLiteral("sortamentMaterial->select(visible)->orderby(material.nameAndDocument)"))},
        QStringLiteral("displayValue")));
    // A pair has no parts and so ends the branch. It shows its material, because the sortament is
    // already the node above it.
    t.Descriptions.push_back(Node(QStringLiteral("SortamentMaterial"), QStringLiteral("SortamentMaterial"), {},
                                  QStringLiteral("material.displayValue")));
    return t;
}

}  // namespace

TTreeDescription MaterialTreeDescription() {
    TTreeDescription t = GroupTree(QStringLiteral("btvMaterial"), tkMaterial, QStringLiteral("MaterialGroup"),
                                   QStringLiteral("Material"), QStringLiteral("displayValue"));
    TTreePart pairs = Part(MaterialChildExpression(true));
    // The flag must be set before the call to Node, since the braces there copy the part.
    pairs.OnlyVisibleElements = true;
    t.Descriptions.push_back(Node(QStringLiteral("Material"), QStringLiteral("Material"), {pairs},
                                  QStringLiteral("displayValue")));
    // Under a material the pair is shown by its sortament, the side that the parent does not
    // already tell. The sortament tree does the reverse.
    t.Descriptions.push_back(Node(QStringLiteral("SortamentMaterial"), QStringLiteral("SortamentMaterial"), {},
                                  QStringLiteral("sortament.displayValue")));
    return t;
}

TTreeDescription SortamentTreeDescription() {
    TTreeDescription t = GroupTree(QStringLiteral("btvSortament"), tkSortament, QStringLiteral("SortamentGroup"),
                                   QStringLiteral("Sortament"), QStringLiteral("displayValue"));
    // The mirror of the material tree: the same pairs, reached from the sortament and ordered by
    // their material.
    TTreePart pairs = Part(QStringLiteral("sortamentMaterial->select(visible)->orderby(material.displayValue)"));
    pairs.OnlyVisibleElements = true;
    t.Descriptions.push_back(Node(QStringLiteral("Sortament"), QStringLiteral("Sortament"), {pairs},
                                  QStringLiteral("displayValue")));
    t.Descriptions.push_back(Node(QStringLiteral("SortamentMaterial"), QStringLiteral("SortamentMaterial"), {},
                                  QStringLiteral("material.displayValue")));
    return t;
}

TTreeDescription ProcessingTreeDescription() {
    return MemberTree(QStringLiteral("btvProcessing"), tkProcessing, QStringLiteral("ProcessingGroup"),
                      QStringLiteral("Processing"));
}

TTreeDescription ShapeTreeDescription() {
    return MemberTree(QStringLiteral("btvShape"), tkShape, QStringLiteral("ShapeGroup"), QStringLiteral("Shape"));
}

TTreeDescription GostTreeDescription() {
    // The leaf stands for a document, and its name is read through the gost link, hence the
    // ordering by gost.name.
    TTreeDescription t = GroupTree(QStringLiteral("btvGOST"), tkGostMat, QStringLiteral("GostGroup"),
                                   QStringLiteral("Gost_Proxy"), QStringLiteral("gost.name"));
    // The three parts below belong to one proxy node, and OnlyForClass ties each to one class of
    // document: sortaments, materials, or the sortaments of the pairs. Each also names the
    // description for its children, which must match the name of a node added further down.
    TTreePart sorts = Part(QStringLiteral("sortament->select(visible)->orderby(displayValue)"), QStringLiteral("Sortament"));
    sorts.OnlyForClass = QStringLiteral("GOST_SORT");
    TTreePart mats = Part(QStringLiteral("material->select(visible)->orderby(displayValue)"), QStringLiteral("Material"));
    mats.OnlyForClass = QStringLiteral("GOST_Mat");
    // Several pairs of one document can share a sortament; asSet keeps it once before the
    // ordering.
    TTreePart tus = Part(QStringLiteral("sortamentMaterial->select(visible).sortament->asSet->orderby(displayValue)"),
                         QStringLiteral("SortamentTU"));
    tus.OnlyForClass = QStringLiteral("GOST_TU");
    // The name and context class differ from each other and from the leaf type above only in
    // letter case, which the lookups ignore.
    t.Descriptions.push_back(Node(QStringLiteral("GOST_PROXY"), QStringLiteral("GOST_Proxy"), {sorts, mats, tus},
                                  QStringLiteral("gost.nameAndTitle")));
    t.Descriptions.push_back(Node(QStringLiteral("Sortament"), QStringLiteral("Sortament"),
        {Part(QStringLiteral("sortamentMaterial->select(visible)->orderby(material.nameAndDocument)"),
              QStringLiteral("SortamentMaterialAsMaterial"))},
        QStringLiteral("displayValue")));
    t.Descriptions.push_back(Node(QStringLiteral("Material"), QStringLiteral("Material"),
        {Part(MaterialChildExpression(true), QStringLiteral("SortamentMaterialAsSortament"))},
        QStringLiteral("displayValue")));
    // Below a sortament reached through such a document, only the pairs whose gost_TU is that
    // document should appear, so the plain "Sortament" node, which lists all visible pairs, cannot
    // serve here.
    TTreePart tuPairs = Part(
        QStringLiteral("sortamentMaterial->select((gost_TU=varGost_TU) and material.visible)->orderby(material.displayValue)"),
        QStringLiteral("SortamentMaterialAsMaterial"));
    // This is the one expression that reads varGost_TU and the one part marked so; the expression
    // and the flag have to change together.
    tuPairs.UsesGostTU = true;
    t.Descriptions.push_back(Node(QStringLiteral("SortamentTU"), QStringLiteral("Sortament"), {tuPairs},
                                  QStringLiteral("displayValue")));
    // Two descriptions serve the same class, so that a pair shows its sortament under a material
    // and its material under a sortament.
    t.Descriptions.push_back(Node(QStringLiteral("SortamentMaterialAsSortament"), QStringLiteral("SortamentMaterial"),
                                  {}, QStringLiteral("sortament.displayValue")));
    t.Descriptions.push_back(Node(QStringLiteral("SortamentMaterialAsMaterial"), QStringLiteral("SortamentMaterial"),
                                  {}, QStringLiteral("material.displayValue")));
    return t;
}

TTreeDescription LegacyTreeDescription() {
    TTreeDescription t;
    t.Name = QStringLiteral("btvLegacy");
    t.Kind = tkLegacy;
    // Written out in full because GroupTree does not fit: the parent link is partOfG, visibility
    // is visibleAsConnected, and subgroups and leaves come from two separate lists, partsG and
    // partsM.
    t.RootExpression =
        QStringLiteral("ClassificationNode.allInstances->select(partOfG=nil)->select(visibleAsConnected)->orderby(name)");
    t.Descriptions.push_back(Node(QStringLiteral("ClassificationNode"), QStringLiteral("ClassificationNode"),
        {Part(QStringLiteral("partsG->select(visibleAsConnected)->orderby(name)")),
         Part(QStringLiteral("partsM->select(visibleAsConnected)->orderby(designation)"))},
        QStringLiteral("name")));
    t.Descriptions.push_back(Node(QStringLiteral("ClassificationLeaf"), QStringLiteral("ClassificationLeaf"), {},
                                  QStringLiteral("designation")));
    return t;
}

TTreeDescription SupplierTreeDescription() {
    TTreeDescription t;
    t.Name = QStringLiteral("btvSuppliers");
    t.Kind = tkSupplier;
    // The layout is that of GroupTree, but without its select(visible) steps, so suppliers and
    // their groups are listed without a visibility test.
    t.RootExpression = QStringLiteral("SupplierGroup.allInstances->select(partOf=nil)->orderby(name)");
    t.Descriptions.push_back(Node(QStringLiteral("SupplierGroup"), QStringLiteral("SupplierGroup"),
        {Part(QStringLiteral("parts->filterOnType(SupplierGroup)->orderby(name)")),
         Part(QStringLiteral("parts->filterOnType(Supplier)->orderby(name)"))},
        QStringLiteral("name")));
    t.Descriptions.push_back(Node(QStringLiteral("Supplier"), QStringLiteral("Supplier"), {}, QStringLiteral("name")));
    return t;
}

}  // namespace materials
