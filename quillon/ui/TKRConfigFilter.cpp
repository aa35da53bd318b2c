// The parts filter of the fastener-set configurator: which classes of the chosen folder of the parts tree fit the
// set's thread and thickness. Classes that do not fit stay in the tree, drawn in silver.
#include "quillon/ui/TKRConfig.h"

#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SearchManager.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Errors.h"
#include "quillon/core/SystemLog.h"

#include <vector>

namespace quillon {

// The twelve scans of the parts filter: per part type, its rules (attribute type, comparison, which value).
namespace {
// Names the value of the set that a rule is compared with. The number itself is read from the
// model when a search is prepared, so the static rule table holds no values.
enum FilterValue { fvDiameter, fvStep, fvThickness, fvSecondStep };
struct FilterRule {
    int attrType;
    BoolCondition condition;
    FilterValue value;
};
// One search pass. Its rules are loaded into the engine together before a single StartScan, and a
// part type needing different rules gets a pass of its own.
struct FilterScan {
    int partType;
    std::vector<FilterRule> rules;
};
// The table is built on the first call and then shared. Stud types 3 and 13 are the only ones
// checked for a second step, nuts need diameter and step, and the washer list needs the diameter
// alone. Thickness is compared with bcMoreOrEq, while the other values must be equal.
const std::vector<FilterScan>& filterScans() {
    static const std::vector<FilterRule> stud = {{3, bcEq, fvDiameter}, {5, bcEq, fvStep}, {1, bcMoreOrEq, fvThickness},
                                                 {7, bcEq, fvSecondStep}};
    static const std::vector<FilterRule> bolt = {{3, bcEq, fvDiameter}, {5, bcEq, fvStep}, {1, bcMoreOrEq, fvThickness}};
    static const std::vector<FilterRule> nut = {{8, bcEq, fvDiameter}, {9, bcEq, fvStep}};
    static const std::vector<FilterRule> washer = {{8, bcEq, fvDiameter}};
    static const std::vector<FilterScan> scans = {{3, stud},   {13, stud},   {1, bolt},    {2, bolt},
                                                  {4, nut},    {10, nut},    {12, nut},    {5, washer},
                                                  {6, washer}, {21, washer}, {9, washer},  {11, washer}};
    return scans;
}
}  // namespace

void TKRConfigForm::tbFilterTreeClick() {
    TreeItem* folder = selectedPart_;
    if (!folder || !folder->Node || !fSISystemState)
        return;
    // The folder with this OID is not scanned and its classes keep their state. It is still
    // recorded as filtered below.
    if (folder->Node->OID() != QLatin1String("A86A9_C1D458E5C9A2462A")) {
        // Filtering works by exclusion: leaf classes directly under the folder are disabled first,
        // and the scans enable again those they find. Children that have children of their own are
        // left alone.
        for (int i = 0; i < folder->ChildCount(); ++i)
            if (TreeItem* child = folder->Child(i); child->Node && !child->HasChildren())
                child->Node->Enabled = false;
        emit PartsRepaint();
        // Search conditions take text, so the model's current numbers are converted here. The
        // default branch serves fvSecondStep.
        const auto text = [this](FilterValue value) {
            switch (value) {
            case fvDiameter: return QString::number(model_.TKRThreadDiameter());
            case fvStep: return QString::number(model_.TKRThreadStep());
            case fvThickness: return QString::number(model_.TKRPackWidth());
            default: return QString::number(model_.TKRSecondThreadStep());
            }
        };
        controls_.SetVisible(QStringLiteral("pbFilteringProgress"), true);
        FindConditer engine(state());
        engine.SetSCallBack(
            [this](int maximum, int position, bool&) {
                filterProgress_ = {position, maximum};
                emit FilterProgress(position, maximum);
            },
            [this](const QString&, const QString&, AbstractNode* node) {
                // One hit in any of the scans is enough to enable a class, so the order of the
                // scans does not affect the result. Repainting at each hit lets the tree fill in
                // while the search runs.
                if (node)
                    node->Enabled = true;
                emit PartsRepaint();
            });
        for (const FilterScan& scan : filterScans()) {
            // The vector owns the conditions and the engine receives plain pointers, so the vector
            // must outlive StartScan. ClearConditions runs before new ones are added, because the
            // objects of the previous pass were destroyed with its vector.
            std::vector<std::unique_ptr<FindCondition>> conditions;
            engine.ClearConditions();
            for (const FilterRule& rule : scan.rules) {
                conditions.push_back(std::make_unique<FindCondition>(
                    std::make_unique<SearchAttribute>(PartTypeId(scan.partType), satIndexAttr, AttrTypeId(rule.attrType)),
                    rule.condition, text(rule.value)));
                engine.AddCondition(conditions.back().get());
            }
            // A failed scan is logged and the loop goes on with the next part type. Classes that
            // only the failed scan would have found stay disabled.
            try {
                engine.StartScan(folder->Node->OID(), false, true);
            } catch (const std::exception& error) {
                SystemLogFatal(QStringLiteral("ERROR IN TfrTKRConfig.tbFilterTreeClick: ") + MessageOf(error));
            }
        }
        // Leaf parts that already have an instance holder get their filters set by
        // SetZvezdecToFilters first, and then each of their tables is generated again from that
        // state. Parts without a holder are passed over.
        for (int i = 0; i < folder->ChildCount(); ++i)
            if (TreeItem* child = folder->Child(i); child->Node && !child->HasChildren())
                if (auto* part = dynamic_cast<AbstractPartNode*>(child->Node); part && part->GetInstanceHolder()) {
                    part->GetInstanceHolder()->SetZvezdecToFilters();
                    for (int t = 0; t < part->GetInstanceHolder()->PTCount(); ++t)
                        part->GetInstanceHolder()->GetPT(t).GenerateTable();
                }
        controls_.SetVisible(QStringLiteral("pbFilteringProgress"), false);
    }
    // The parts code asks IsFiltered about the parent folder before it shows advice, so the folder
    // is noted here even when the scans were skipped.
    filtered_.insert(folder);
    emit PartsRepaint();
}

void TKRConfigForm::DischargeFilter() {
    filtered_.clear();
    // Nodes of the whole tree are enabled, not only those under filtered folders, so no list of
    // disabled classes has to be kept. Tables generated again during filtering are left as they
    // are.
    for (TreeItem* item : parts_.AllItems())
        if (item->Node)
            item->Node->Enabled = true;
    emit PartsRepaint();
}

}  // namespace quillon
