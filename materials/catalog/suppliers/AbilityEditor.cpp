/*
 * Switches materials on or off for use and sets the matching status on their assortment instances,
 * or deletes those instances, for an object picked in a catalog tree. ExecuteAbilityEditor shows
 * the dialog inside a modal edit of the catalog space. Pressing OK first collects the affected
 * materials and instances, then writes the choice to them, and then closes the dialog as accepted.
 * Collection depends on both the tree kind and the object's class. Group contents and the
 * instances of materials come from the database where one is attached, and new objects are
 * followed in memory.
 */
#include "materials/catalog/suppliers/AbilityEditor.h"

#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelServices.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <unordered_set>

namespace materials {

namespace {

constexpr TResourceString rsAbilityCaption{"Изменение применяемости материалов"};
// ExecuteAbilityEditor replaces %s with the object's display text, so a translation has to keep
// the placeholder or the title no longer names the object.
constexpr TResourceString rsAbilityCaptionOf{"Изменение применяемости материалов для \"%s\""};
constexpr TResourceString rsAbilityMaterials{"Для материалов"};
constexpr TResourceString rsAbilityOn{"Включить применяемость"};
constexpr TResourceString rsAbilityOff{"Выключить применяемость"};
constexpr TResourceString rsAbilityInstances{"Для экземпляров сортаментов"};
constexpr TResourceString rsAbilityAllowed{"Установить статус \"Разрешен к применению\""};
constexpr TResourceString rsAbilityRestricted{"Установить статус \"Ограниченно разрешен\""};
constexpr TResourceString rsAbilityForbidden{"Установить статус \"Запрещен к применению\""};
constexpr TResourceString rsAbilityDelete{"Удалить"};
// The ampersand marks the keyboard mnemonic, here Alt+K; a translation can move it, but it should
// stay distinct from those of the other two buttons.
constexpr TResourceString rsAbilityOk{"O&K"};
constexpr TResourceString rsAbilityClose{"&Закрыть"};
constexpr TResourceString rsAbilityHelp{"&Справка"};
const TResourceStringRegistration abilityEditorTexts{
    "UAbilityEditor",
    {&rsAbilityCaption, &rsAbilityCaptionOf, &rsAbilityMaterials, &rsAbilityOn, &rsAbilityOff, &rsAbilityInstances,
     &rsAbilityAllowed, &rsAbilityRestricted, &rsAbilityForbidden, &rsAbilityDelete, &rsAbilityOk, &rsAbilityClose,
     &rsAbilityHelp}};

constexpr int kAbilityEditorHelp = 918;

// An object space that holds the space's system and reads from a database.
TObjectSpace* AbilityDatabaseSpace(TCatalogSpace& space) {
    // Null tells the callers to work from memory; a space that belongs to another system counts as
    // none, because its database would not describe these objects.
    TObjectSpace* objectSpace = GetObjectSpace(&space.System());
    return objectSpace && objectSpace->GetSystem() == &space.System() && objectSpace->Persistence() ? objectSpace
                                                                                                      : nullptr;
}

// Null, deleted and repeated objects are dropped. The set has to accompany the same list through
// all calls, since the list itself is never searched for duplicates.
void AbilityAddUnique(std::vector<om::Object*>& list, std::unordered_set<om::Object*>& seen, om::Object* object) {
    if (object && !object->isDeleted() && seen.insert(object).second) list.push_back(object);
}

// The objects the expression reaches from each object of the list, each once, in order.
std::vector<om::Object*> AbilityFollow(TCatalogSpace& space, const std::vector<om::Object*>& list, const QString& expression) {
    std::vector<om::Object*> out;
    std::unordered_set<om::Object*> seen;
    for (om::Object* o : list)
        for (om::Object* reached : space.EvaluateList(expression, o)) AbilityAddUnique(out, seen, reached);
    return out;
}

// The leaves of the class below the group at any depth: from the database level by level when there is one (and
// the group is stored), else from memory.
std::vector<om::Object*> AbilityLeavesBelow(TCatalogSpace& space, om::Object* group, const QString& storedLeafClass,
                                     QStringView leafClass) {
    std::vector<om::Object*> found;
    if (TObjectSpace* objectSpace = AbilityDatabaseSpace(space); objectSpace && !group->isNew()) {
        // The stored class chooses what is fetched, and the filter below narrows it: documents are
        // fetched as GOST_Proxy and then kept only if they are, say, GOST_SORT. If the type system
        // does not know the stored class, nothing is fetched and the result is empty; there is no
        // fallback to memory.
        if (const om::ClassInfo* leaf = space.System().typeSystem().classInfo(storedLeafClass))
            TObjectSpaceTool(objectSpace).FetchChildren(group->classInfo(), *leaf, ffLeaves, true, group, found);
    } else {
        // A new group has no stored row to search from, so its members are evaluated in memory
        // even when a database is attached.
        found = space.EvaluateList(QStringLiteral("members"), group);
    }
    std::vector<om::Object*> out;
    std::unordered_set<om::Object*> seen;
    for (om::Object* o : found)
        if (o && o->isA(leafClass)) AbilityAddUnique(out, seen, o);
    return out;
}

// The instances of the materials: by the database's statement in blocks when there is one, else from memory.
std::vector<om::Object*> AbilityInstancesOf(TCatalogSpace& space, const std::vector<om::Object*>& materials) {
    if (TObjectSpace* objectSpace = AbilityDatabaseSpace(space)) {
        std::vector<om::Object*> stored, fresh, result;
        // The statement can find only what is stored, so new materials are set apart and followed
        // through their links in memory.
        for (om::Object* m : materials) (m->isNew() ? fresh : stored).push_back(m);
        // Their status is read with them: the change sets it.
        FetchSortamentExOf(*objectSpace, stored, result, QString(), nullptr, QStringLiteral("Material"),
                           QStringLiteral("OPTIONS"));
        if (!fresh.empty()) {
            // Seeding the set with the fetched instances keeps one that is also reachable from a
            // new material from entering the result twice.
            std::unordered_set<om::Object*> seen(result.begin(), result.end());
            for (om::Object* x : AbilityFollow(space, fresh, QStringLiteral("sortamentMaterial.sortamentEx")))
                AbilityAddUnique(result, seen, x);
        }
        return result;
    }
    return AbilityFollow(space, materials, QStringLiteral("sortamentMaterial.sortamentEx"));
}

}  // namespace

// Material trees go from materials to all of their instances. The other trees first gather
// SortamentMaterial pairs and derive both lists from them, so choosing one Sortament changes its
// materials but only the instances belonging to its own pairs, not those the same materials have
// in other assortments. A null or deleted object, an unhandled tree kind or an unexpected class
// gives two empty lists.
TAbilityObjects CollectAbilityObjects(TCatalogSpace& space, int treeKind, om::Object* object) {
    TAbilityObjects out;
    if (!object || object->isDeleted()) return out;
    std::vector<om::Object*> pairs;
    bool fromPairs = false;
    switch (treeKind) {
    case tkMaterial:
    case tkGostMat: {
        if (object->isA(u"MaterialGroup")) {
            out.Materials = AbilityLeavesBelow(space, object, QStringLiteral("Material"), u"Material");
        } else if (object->isA(u"Material")) {
            out.Materials = {object};
        } else if (treeKind == tkGostMat && (object->isA(u"GostGroup") || object->isA(u"GOST_Mat"))) {
            // A group expands to the GOST_Mat documents below it, while a single document stands
            // for itself; both then lead to materials through the same link.
            const std::vector<om::Object*> documents =
                object->isA(u"GostGroup") ? AbilityLeavesBelow(space, object, QStringLiteral("GOST_Proxy"), u"GOST_Mat")
                                          : std::vector<om::Object*>{object};
            out.Materials = AbilityFollow(space, documents, QStringLiteral("material"));
        }
        out.Instances = AbilityInstancesOf(space, out.Materials);
        // A pair picked in a material tree yields its own instances and leaves Materials empty, so
        // the material's flag stays as it was and its other pairs are untouched.
        if (out.Materials.empty() && object->isA(u"SortamentMaterial"))
            out.Instances = AbilityFollow(space, {object}, QStringLiteral("sortamentEx"));
        return out;
    }
    case tkGostSort:
    case tkGostTU: {
        const bool group = object->isA(u"GostGroup");
        // The two document trees differ in their path: GOST_SORT documents reach the pairs through
        // their sortament, GOST_TU documents link to the pairs directly. The tree kind is tested
        // as well because a GostGroup can appear in either and does not tell which documents to
        // look for.
        if (treeKind == tkGostSort && (group || object->isA(u"GOST_SORT"))) {
            const std::vector<om::Object*> documents =
                group ? AbilityLeavesBelow(space, object, QStringLiteral("GOST_Proxy"), u"GOST_SORT")
                      : std::vector<om::Object*>{object};
            pairs = AbilityFollow(space, documents, QStringLiteral("sortament.sortamentMaterial"));
        } else if (treeKind == tkGostTU && (group || object->isA(u"GOST_TU"))) {
            const std::vector<om::Object*> documents =
                group ? AbilityLeavesBelow(space, object, QStringLiteral("GOST_Proxy"), u"GOST_TU")
                      : std::vector<om::Object*>{object};
            pairs = AbilityFollow(space, documents, QStringLiteral("sortamentMaterial"));
        } else if (object->isA(u"Sortament")) {
            pairs = AbilityFollow(space, {object}, QStringLiteral("sortamentMaterial"));
        } else if (object->isA(u"SortamentMaterial")) {
            pairs = {object};
        }
        fromPairs = true;
        break;
    }
    case tkProcessing:
    case tkShape:
    case tkSortament: {
        if (object->isA(u"ProcessingGroup") || object->isA(u"ShapeGroup")) {
            // For these two classes the stored class and the filter class are the same, so one
            // name serves as both arguments.
            const QString leaf = object->isA(u"ProcessingGroup") ? QStringLiteral("Processing") : QStringLiteral("Shape");
            pairs = AbilityFollow(space, AbilityLeavesBelow(space, object, leaf, leaf), QStringLiteral("sortament.sortamentMaterial"));
        } else if (object->isA(u"Processing") || object->isA(u"Shape")) {
            pairs = AbilityFollow(space, {object}, QStringLiteral("sortament.sortamentMaterial"));
        } else if (object->isA(u"SortamentGroup")) {
            pairs = AbilityFollow(space, AbilityLeavesBelow(space, object, QStringLiteral("Sortament"), u"Sortament"),
                           QStringLiteral("sortamentMaterial"));
        } else if (object->isA(u"Sortament")) {
            pairs = AbilityFollow(space, {object}, QStringLiteral("sortamentMaterial"));
        } else if (object->isA(u"SortamentMaterial")) {
            pairs = {object};
        }
        fromPairs = true;
        break;
    }
    default: break;
    }
    // Following the links also removes repeats: two pairs of the same material with three
    // instances each give one material and six instances.
    if (fromPairs) {
        out.Materials = AbilityFollow(space, pairs, QStringLiteral("material"));
        out.Instances = AbilityFollow(space, pairs, QStringLiteral("sortamentEx"));
    }
    return out;
}

// Materials get ability 1 or 0. Instances get options 0 for allowed, 1 for restricted and 2 for
// forbidden, or are deleted. Deletion happens only when materials are switched off: with
// materialsOn true, aicDelete would write 0, just like aicAllowed. Empty lists are accepted and
// change nothing.
void ApplyAbilityChoice(const TAbilityObjects& objects, bool materialsOn, TAbilityInstanceChoice instances) {
    // What the change reads is read in blocks first, not one statement for each change: the one attribute it sets,
    // and whole instances where they are deleted (their links go with them).
    if (!objects.Materials.empty())
        FetchAttribute(objects.Materials.front()->objectSystem(), objects.Materials, QStringLiteral("ability"));
    if (!objects.Instances.empty()) {
        // The first object's system stands for the whole list, so all collected objects must
        // belong to one system.
        om::System& system = objects.Instances.front()->objectSystem();
        if (!materialsOn && instances == aicDelete) FetchObjects(system, objects.Instances);
        else FetchAttribute(system, objects.Instances, QStringLiteral("options"));
    }
    // Looked up once for each class, not for each of the many thousands of objects a change goes through.
    om::MemberIndex ability(u"ability"), options(u"options");
    // The announced count is an upper limit: 3 materials and 40 instances announce 43 changes,
    // though objects already deleted are skipped below.
    if (om::Object* any = !objects.Instances.empty() ? objects.Instances.front()
                          : !objects.Materials.empty() ? objects.Materials.front() : nullptr)
        any->objectSystem().expectChanges(objects.Materials.size() + objects.Instances.size());
    for (om::Object* material : objects.Materials)
        if (!material->isDeleted()) material->set(ability.in(*material), qint32(materialsOn ? 1 : 0));
    for (auto it = objects.Instances.rbegin(); it != objects.Instances.rend(); ++it) {
        om::Object* instance = *it;
        if (instance->isDeleted()) continue;
        if (materialsOn) {
            instance->set(options.in(*instance), qint32(instances == aicRestricted ? 1 : 0));
        } else if (instances == aicDelete) {
            // The pair has to be read and queued before deleteObject, because the instance's links
            // go with it and the pair could not be found afterwards.
            if (om::Object* pair = instance->get(u"sortamentMaterial").toObject())
                QueueFollowUp(TFollowUpList::Applicability, *pair);
            instance->deleteObject();
        } else {
            instance->set(options.in(*instance), qint32(2));
        }
    }
}

// The first radio group chooses which page of instance choices is shown. Nothing is collected or
// changed here; that waits for Confirm.
TfrmAbilityEditor::TfrmAbilityEditor(TCatalogSpace& space, int treeKind, om::Object* object, QWidget* parent)
    : TManagedForm(parent), space_(space), treeKind_(treeKind), object_(object) {
    setObjectName(QStringLiteral("frmAbilityEditor"));
    setWindowTitle(Tr(rsAbilityCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint);
    setMinimumSize(350, 250);
    resize(408, 285);
    SetHelpContextOf(this, kAbilityEditorHelp);
    auto* root = new QVBoxLayout(this);

    auto* rgMatAbility = new QGroupBox(Tr(rsAbilityMaterials), this);
    rgMatAbility->setObjectName(QStringLiteral("rgMatAbility"));
    auto* mat = new QVBoxLayout(rgMatAbility);
    rbOn_ = new QRadioButton(Tr(rsAbilityOn), rgMatAbility);
    rbOff_ = new QRadioButton(Tr(rsAbilityOff), rgMatAbility);
    rbOn_->setObjectName(QStringLiteral("rbAbilityOn"));
    rbOff_->setObjectName(QStringLiteral("rbAbilityOff"));
    rbOn_->setChecked(true);
    mat->addWidget(rbOn_);
    mat->addWidget(rbOff_);
    root->addWidget(rgMatAbility);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pcAbility"));
    // The buttons are passed as references to pointers, so each call fills two of the form's
    // members. Each box is the parent of its own pair, which makes the pairs exclusive
    // independently: a choice on the hidden page survives switching back and forth.
    auto page = [&](const char* name, QRadioButton*& first, const TResourceString& a, QRadioButton*& second,
                    const TResourceString& b) {
        auto* box = new QGroupBox(Tr(rsAbilityInstances), pages_);
        box->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(box);
        first = new QRadioButton(Tr(a), box);
        second = new QRadioButton(Tr(b), box);
        first->setChecked(true);
        layout->addWidget(first);
        layout->addWidget(second);
        pages_->addWidget(box);
    };
    // The order of these calls fixes the page indexes: 0 for materials on, 1 for materials off.
    // The first page added becomes current, which matches rbOn_ being checked at the start.
    page("rgSEAbilityYes", rbAllowed_, rsAbilityAllowed, rbRestricted_, rsAbilityRestricted);
    page("rgSEAbilityNo", rbForbidden_, rsAbilityForbidden, rbDelete_, rsAbilityDelete);
    root->addWidget(pages_);
    root->addStretch(1);
    // Listening to one button is enough, because the exclusive pair toggles rbOff_ in both
    // directions.
    connect(rbOff_, &QRadioButton::toggled, this, [this](bool off) { pages_->setCurrentIndex(off ? 1 : 0); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(rsAbilityOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* close = buttons->addButton(Tr(rsAbilityClose), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(Tr(rsAbilityHelp), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    // OK goes to Confirm rather than straight to accept, so the dialog closes as accepted only
    // after the changes have been written.
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(buttons);
}

bool TfrmAbilityEditor::MaterialsOn() const { return rbOn_->isChecked(); }

// The wanted button is checked instead of unchecking the other, since Qt does not let the checked
// button of an exclusive group be cleared directly.
void TfrmAbilityEditor::SetMaterialsOn(bool on) { (on ? rbOn_ : rbOff_)->setChecked(true); }

// Only the page belonging to the current material choice is read. If rbDelete_ was checked before
// switching back to on, the result is still aicAllowed or aicRestricted, never aicDelete.
TAbilityInstanceChoice TfrmAbilityEditor::InstanceChoice() const {
    if (MaterialsOn()) return rbRestricted_->isChecked() ? aicRestricted : aicAllowed;
    return rbDelete_->isChecked() ? aicDelete : aicForbidden;
}

// The choice's numeric value indexes the array, so the enumerators must run from 0 to 3 in this
// order: allowed, restricted, forbidden, delete. The material choice is not touched; call
// SetMaterialsOn too, or InstanceChoice keeps answering from the other page.
void TfrmAbilityEditor::SetInstanceChoice(TAbilityInstanceChoice choice) {
    QRadioButton* buttons[] = {rbAllowed_, rbRestricted_, rbForbidden_, rbDelete_};
    buttons[int(choice)]->setChecked(true);
}

void TfrmAbilityEditor::Confirm() {
    {
        // A failure leaves the window open with what was written so far in the open undo block: "&Закрыть" rolls
        // it back.
        TCursorScope cursor(Qt::BusyCursor);
        // Objects are collected when OK is pressed, not when the window opens, so the lists
        // reflect the catalog at that moment. The inner block ends the busy cursor before the
        // window closes.
        ApplyAbilityChoice(CollectAbilityObjects(space_, treeKind_, object_), MaterialsOn(), InstanceChoice());
    }
    accept();
}

// Returns false at once for a null object, without opening an edit. Otherwise the callback reports
// true only for an accepted dialog, so closing it any other way tells RunModalEdit that the edit
// was not confirmed.
bool ExecuteAbilityEditor(TCatalogSpace& space, int treeKind, om::Object* object) {
    if (!object) return false;
    TfrmAbilityEditor window(space, treeKind, object);
    window.setWindowTitle(Tr(rsAbilityCaptionOf).replace(QStringLiteral("%s"), TextOf(object, u"displayValue")));
    return space.RunModalEdit(Tr(rsAbilityCaption), [&] { return ExecModal(window) == QDialog::Accepted; });
}

}  // namespace materials
