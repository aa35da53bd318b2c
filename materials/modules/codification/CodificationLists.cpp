/*
 * Builds the description of the codification group tree from two switches, and gives a list model
 * the root its expression is evaluated on before reading it.
 */
#include "materials/modules/codification/CodificationLists.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/modules/codification/Codification.h"

namespace materials {

TTreeDescription CodificationGroupTreeDescription(bool orderByCode, bool onlyCodedRoots) {
    const QString order = orderByCode ? QStringLiteral("code + name") : QStringLiteral("name + code");
    TTreeDescription tree;
    tree.Name = QStringLiteral("btvCodification");
    tree.Kind = -1;
    // The coded filter goes before the ordering and touches the roots alone: with both switches
    // on, the roots read select(partOf=nil)->select(code<>'')->orderby(code + name), while members
    // without a code still appear below them.
    tree.RootExpression = QStringLiteral("CodificationGroup.allInstances->select(partOf=nil)%1->orderby(%2)")
                              .arg(onlyCodedRoots ? QStringLiteral("->select(code<>'')") : QString(), order);
    TNodeDescription group;
    group.Name = QStringLiteral("CodificationGroup");
    group.ContextClass = QStringLiteral("CodificationGroup");
    group.Parts.push_back({QStringLiteral("members->orderby(%1)").arg(order), QString(), QString(), false, false});
    group.Text = orderByCode ? QStringLiteral("code + ' - ' + name") : QStringLiteral("name + ' - ' + code");
    tree.Descriptions.push_back(group);
    return tree;
}

void ShowExtentList(TExpressionListModel& list, TCatalogSpace& space) {
    TCodificationTopic* topic = FindCodificationTopic(space.System(), ctMaterial);
    if (!topic) {
        // Reached when the material topic is not there yet; the topics are created and the lookup
        // repeated.
        EnsureCodificationTopics(space.System());
        topic = FindCodificationTopic(space.System(), ctMaterial);
    }
    list.SetRoot(topic);
    list.Refresh();
}

}  // namespace materials
