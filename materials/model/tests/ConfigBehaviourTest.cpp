/*
 * Tests the parts of the model that depend on stored settings and on hooks: configuration keys,
 * user filters, routines, follow-up lists, searches by code, pair assemblies, editor windows and
 * access categories. The tests make objects in the fixture's system, change them and check both
 * the answers and the side effects. Side effects are caught by handlers that write to local lists,
 * which are cleared between steps so that a comparison sees one step alone. Several tests need a
 * configuration marked as current before visibility can change.
 */
#include "materials/model/ModelHelpers.h"
#include "materials/model/tests/ModelTestFixture.h"
#include "platform/testing/ProgrammingErrors.h"

#include <functional>
#include <utility>

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelConfigTest : public ModelBehaviourFixture {};

TEST_F(ModelConfigTest, TemplateSettingsLiveInChildKeys) {
    auto* report = make<TReportTemplate>();
    EXPECT_EQ(report->reportType(), 0);
    EXPECT_EQ(report->parts().Count(), 0);  // reading creates nothing
    // A switch without a key counts as on; of the texts tried below, only "0" turns it off.
    EXPECT_TRUE(report->onlyAbilited());
    report->setReportType(3);
    // The setter keeps the number as text in a child key. The next line reads through that key, so
    // its absence must stop the test here.
    ASSERT_TRUE(report->GetKey(QStringLiteral("ReportType")));
    EXPECT_EQ(report->GetKey(QStringLiteral("ReportType"))->data(), u"3");
    EXPECT_EQ(report->reportType(), 3);
    report->OpenKey(QStringLiteral("OnlyAbilited"))->setData(QStringLiteral("0"));
    EXPECT_FALSE(report->onlyAbilited());
    report->GetKey(QStringLiteral("OnlyAbilited"))->setData(QStringLiteral("yes"));
    EXPECT_TRUE(report->onlyAbilited());
    report->setTitle(QStringLiteral("Отчёт"));
    EXPECT_EQ(report->title(), u"Отчёт");
    report->OpenKey(QStringLiteral("ViewType"))->setData(QStringLiteral("x"));
    EXPECT_EQ(report->viewType(), 0);
}

TEST_F(ModelConfigTest, StaleGroupKeysAreDeletedOnRead) {
    auto* kept = make<TMaterialGroup>();
    auto* gone = make<TMaterialGroup>();
    auto* report = make<TReportTemplate>();
    TConfigKey* groups = report->OpenKey(QStringLiteral("groups"));
    groups->OpenKey(kept->objectID());
    groups->OpenKey(gone->objectID());
    const QString goneId = gone->objectID();
    gone->deleteObject();
    // Reading the list does the cleaning: a child key whose identifier finds no object is deleted,
    // so the key checks below must come after this read.
    ASSERT_EQ(report->groups().Count(), 1);
    EXPECT_EQ(report->groups()[0], kept);
    EXPECT_EQ(groups->data(), u"groups");
    EXPECT_EQ(groups->GetKey(goneId), nullptr);
    EXPECT_TRUE(groups->GetKey(kept->objectID()));
}

TEST_F(ModelConfigTest, GetKeyFindsExactlyTheIdEvenWithQuotes) {
    auto* key = make<TConfigKey>();
    // The quote and the backslash could end or alter a search text if pasted in raw. The key must
    // be found by its exact characters.
    TConfigKey* quoted = key->OpenKey(QStringLiteral("a'b\\c"));
    key->OpenKey(QStringLiteral("a"));
    EXPECT_EQ(key->GetKey(QStringLiteral("a'b\\c")), quoted);
    // OpenKey returns the key that exists and does not add a second one with the same identifier.
    EXPECT_EQ(key->OpenKey(QStringLiteral("a'b\\c")), quoted);
    EXPECT_EQ(key->GetKey(QStringLiteral("A")), nullptr);
}

TEST_F(ModelConfigTest, UserConfigurationKeysAndFavouritesRoot) {
    auto* config = make<TUserConfig>();
    config->setID(QStringLiteral("{user}"));
    EXPECT_TRUE(config->filterObjectID().isEmpty());
    config->setFilterObjectID(QStringLiteral("V1"));
    // The property and the child key of the same name are one store, so either way of reading sees
    // the value.
    EXPECT_EQ(config->OpenKey(QStringLiteral("filterObjectID"))->data(), u"V1");
    EXPECT_EQ(config->filterObjectID(), u"V1");
    // The first call makes the root and gives it the configuration's ID as its objectID. Deleting
    // the configuration takes the root along, which the count at the end shows.
    TSelRoot* root = config->selRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->objectID(), u"{user}");
    EXPECT_TRUE(root->enabled());
    EXPECT_EQ(root->asRefObject(), nullptr);
    config->deleteObject();
    EXPECT_EQ(system->allInstances(*system->typeSystem().classInfo(u"SelRoot")).size(), 0u);
}

// The favourites root is found by the configuration's ID whatever its first letter: an account of the host
// "MAIN-PC" or "PC7" is no "M"/"P" number key. The root made first is found again, and deleted with the user.
TEST_F(ModelConfigTest, FavouritesRootOfAnAccountStartingWithMOrP) {
    for (const char* id : {"MAIN-PC\\ivanov", "PC7\\petrov"}) {
        auto* config = make<TUserConfig>();
        config->setID(QString::fromLatin1(id));
        TSelRoot* root = nullptr;
        ASSERT_NO_THROW(root = config->selRoot()) << id;
        ASSERT_TRUE(root);
        EXPECT_EQ(root->objectID(), QString::fromLatin1(id));
        auto* again = make<TUserConfig>();
        again->setID(QString::fromLatin1(id));
        EXPECT_EQ(again->selRoot(), root) << id;
        again->deleteObject();
        config->deleteObject();
    }
    EXPECT_EQ(system->allInstances(*system->typeSystem().classInfo(u"SelRoot")).size(), 0u);
}

TEST_F(ModelConfigTest, QualifiedNamesOfAccessCategories) {
    auto* node = make<TAdmCategoryGroup>();
    node->setName(QStringLiteral("A"));
    auto* leaf = make<TAdmCategory>();
    leaf->setName(QStringLiteral("B"));
    leaf->setPartOf(node);
    EXPECT_EQ(node->qName(), u"A");
    // The name is built from the parent down, joined with a dot and a space; a node with no parent
    // gives its bare name.
    EXPECT_EQ(leaf->qName(), u"A. B");
    EXPECT_TRUE(leaf->enabled());
    EXPECT_TRUE(leaf->objectID().startsWith(u'V'));
    EXPECT_EQ(make<TAccessCategoryObject>()->status(), 1);
    EXPECT_EQ(make<THavingCategoryObject>()->status(), 0);
}

TEST_F(ModelConfigTest, SuppliersAndCoatingsFollowTheUsersSwitches) {
    auto* config = make<TUserConfig>();
    // Coatings read the switches of the current configuration, so one must be marked current
    // before the filter can act.
    config->setIsCurrent(true);
    auto* supplier = make<TSupplier>();
    EXPECT_TRUE(supplier->visible());
    auto* coating = make<TCoating>();
    auto* group = make<TCoatingGroup>();
    coating->setPartOf(group);
    EXPECT_TRUE(coating->visibleForMaterial());
    config->setFilterObjectOn(true);
    // The switch is on but nothing has been found to fit yet, so the coating hides, and the group
    // follows the only coating it has.
    EXPECT_FALSE(coating->visibleForMaterial());
    EXPECT_FALSE(group->visibleForMaterial());
    filters.coatingFitsFilter = [&](om::Object& c, const QString&, const QString&) { return &c == coating; };
    config->setFilterObjectID(QStringLiteral("V1"));
    config->setFilterPropDefID(QStringLiteral("V2"));
    EXPECT_TRUE(coating->visibleForMaterial());
    EXPECT_TRUE(group->visibleForMaterial());
}

TEST_F(ModelConfigTest, ActivatingARoutineLeavesItAloneActiveAndTellsTheDispatcher) {
    QStringList commands;
    // Each command is written down as name=value in order of arrival, so the comparison at the end
    // checks the order too.
    classifier.classifierCommand = [&](om::Object&, const QString& command, const QString& value, void*) {
        commands << command + u'=' + value;
        return true;
    };
    make<TClassificationDispatcher>();
    auto* library = make<TClassificationLibrary>();
    auto* first = library->routines().AddNew();
    first->setCode(QStringLiteral("R1"));
    auto* second = library->routines().AddNew();
    second->setCode(QStringLiteral("R2"));
    auto* filter = second->filters().AddNew();
    filter->setCode(QStringLiteral("F"));
    filter->setEnabled(true);
    first->setActive(true);
    // Whatever the first activation sent is dropped, so the list holds only what activating the
    // second routine sends.
    commands.clear();
    second->setActive(true);
    EXPECT_FALSE(first->active());
    EXPECT_TRUE(second->active());
    EXPECT_EQ(second->options(), 0x4000);
    // Activation starts the routine with its filter off: F was enabled before, and the command
    // that turns it off follows the one that makes R2 current.
    EXPECT_FALSE(filter->enabled());
    EXPECT_EQ(commands, QStringList({QStringLiteral("SetCurrentRoutine=R2"), QStringLiteral("SetFilterOff=F")}));
}

// A list takes what its owner registered and queues nothing while its owner is not part of the program; a list its
// owner left out while registering others is a programming error, reported and queued nowhere.
TEST_F(ModelConfigTest, FollowUpListsTakeWhatTheirOwnerRegisteredAndAListNobodyRegisteredIsReported) {
    std::vector<om::Object*> designation, replaced;
    auto* item = make<TPropDefEnumItem>();
    FollowUpServices& lists = services.FollowUps();
    QueueFollowUp(TFollowUpList::Designation, *item);  // no list at all: the space keeps no follow-up work
    lists.Register(TFollowUpList::Designation, [&](om::Object& o) { designation.push_back(&o); });
    QueueFollowUp(TFollowUpList::Designation, *item);
    // Lists are judged by owner: Designation belongs to another one, so its registration does not
    // make Rename a mistake. Once Applicability is registered, the same call below is reported.
    QueueFollowUp(TFollowUpList::Rename, *item);  // the administration registered none: not part of the program
    std::vector<om::Object*> applicable;
    lists.Register(TFollowUpList::Applicability, [&](om::Object& o) { applicable.push_back(&o); });
    {
        suite::testing::CapturedProgrammingErrors reports;
        QueueFollowUp(TFollowUpList::Rename, *item);
        ASSERT_EQ(reports.texts.size(), 1);
        EXPECT_TRUE(reports.texts.front().contains(u"\"rename\" was not registered by its owner"))
            << reports.texts.front().toStdString();
    }
    EXPECT_TRUE(applicable.empty());
    lists.Unregister(TFollowUpList::Applicability);
    EXPECT_EQ(designation, std::vector<om::Object*>{item});
    // Registering a list again replaces its handler: the first vector stays at one entry and the
    // new one gets the next object.
    lists.Register(TFollowUpList::Designation, [&](om::Object& o) { replaced.push_back(&o); });
    QueueFollowUp(TFollowUpList::Designation, *item);
    EXPECT_EQ(designation.size(), 1u);
    EXPECT_EQ(replaced.size(), 1u);
    lists.Unregister(TFollowUpList::Designation);
    QueueFollowUp(TFollowUpList::Designation, *item);
    EXPECT_EQ(replaced.size(), 1u);
}

TEST_F(ModelConfigTest, FollowUpsOfDeletionsAndChanges) {
    QStringList queued;
    for (const TFollowUpList list : {TFollowUpList::Applicability, TFollowUpList::Composites, TFollowUpList::Rename,
                                     TFollowUpList::Designation, TFollowUpList::ReleaseCategories})
        services.FollowUps().Register(list, [&queued, list](om::Object& o) {
            // The list is captured by value, as the loop variable is gone when the handler runs;
            // an entry reads like applicability:MaterialGroup.
            queued << FollowUpListName(list) + u':' + o.classInfo().name;
        });
    auto* group = make<TMaterialGroup>();
    auto* material = make<TMaterial>();
    material->setPartOf(group);
    EXPECT_TRUE(queued.contains(u"applicability:MaterialGroup"));
    queued.clear();
    auto* sub = make<TMaterialGroup>();
    sub->setPartOf(group);
    EXPECT_TRUE(queued.contains(u"composites:MaterialGroup"));
    queued.clear();
    auto* size = make<TTypoSizeValue>();
    auto* item = make<TPropDefEnumItem>();
    auto* value = make<TPropValue>();
    value->setEnumItem(item);
    value->setPropHavingObject(size);
    // The links run from the value to the item and to the size: deleting the item queues the
    // object that holds the value.
    item->deleteObject();
    EXPECT_TRUE(queued.contains(u"designation:TypoSizeValue"));
    ProtectObjectID(QStringLiteral("VPROTECTED"));
    EXPECT_TRUE(IsUndeletableObjectID(QStringLiteral("VPROTECTED")));
    EXPECT_FALSE(IsUndeletableObjectID(QStringLiteral("VOTHER")));
}

// A change queues by its member and its object's class: a link that moves applicability queues its new target, an
// enumeration item whatever changes in it, and any other change nothing.
TEST_F(ModelConfigTest, ChangesQueueTheFollowUpsOfTheirMemberAndClass) {
    QStringList queued;
    for (const TFollowUpList list :
         {TFollowUpList::Applicability, TFollowUpList::Composites, TFollowUpList::Rename, TFollowUpList::Designation})
        services.FollowUps().Register(list, [&queued, list](om::Object& o) {
            queued << FollowUpListName(list) + u':' + o.classInfo().name;
        });
    auto* material = make<TMaterial>();
    auto* sortament = make<TSortament>();
    auto* pair = make<TSortamentMaterial>();
    auto* item = make<TPropDefEnumItem>();
    // Each case pairs one change with the exact entries it must queue, in order. The cases share
    // their objects and run from top to bottom.
    const std::vector<std::pair<std::function<void()>, QStringList>> cases = {
        {[&] { material->setGost_Mat(make<TGOST_Mat>()); }, {QStringLiteral("applicability:GOST_Mat")}},
        {[&] { sortament->setGost_SORT(make<TGOST_SORT>()); }, {QStringLiteral("applicability:GOST_SORT")}},
        {[&] { sortament->setShape(make<TShape>()); }, {QStringLiteral("applicability:Shape")}},
        {[&] { sortament->setProcessing(make<TProcessing>()); }, {QStringLiteral("applicability:Processing")}},
        {[&] { pair->setGost_TU(make<TGOST_TU>()); }, {QStringLiteral("applicability:GOST_TU")}},
        {[&] { pair->setMaterial(material); }, {QStringLiteral("applicability:Material")}},
        {[&] { pair->setSortament(sortament); }, {QStringLiteral("applicability:Sortament")}},
        {[&] { material->setOptions(8); }, {}},
        {[&] { sortament->setName(QStringLiteral("Круг")); }, {}},
        {[&] { item->setItemValue(QStringLiteral("Первый")); }, {QStringLiteral("designation:PropDefEnumItem"), QStringLiteral("rename:PropDefEnumItem")}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The objects made inside a change come after this clearing, so the exact comparison also
        // shows that making them queues nothing.
        queued.clear();
        cases[i].first();
        EXPECT_EQ(queued, cases[i].second) << "case " << i;
    }
}

TEST_F(ModelConfigTest, CodesFindMaterialsAndInstances) {
    auto* material = make<TMaterial>();
    material->setCode(QStringLiteral("42"));
    auto* instance = make<TSortamentEx>();
    instance->setCode(QStringLiteral("42"));
    // The flag chooses the kind searched: true for materials, false for instances. Both hold 42
    // here, so a search that ignored the flag would fail one check.
    EXPECT_EQ(FindObjectByCode(*system, true, QStringLiteral("42")), material);
    EXPECT_EQ(FindObjectByCode(*system, false, QStringLiteral("42")), instance);
    EXPECT_EQ(FindObjectByCode(*system, false, QStringLiteral("  ")), nullptr);
    EXPECT_TRUE(IsCodeFree(*system, QStringLiteral("43")));
    EXPECT_FALSE(IsCodeFree(*system, QStringLiteral("42")));
}

}  // namespace

namespace {

TEST_F(ModelConfigTest, PairAssembliesAreFoundOrMadeAndTheirValuesCollected) {
    auto* app = make<TExtApp>();
    auto* first = make<TMaterial>();
    auto* second = make<TMaterial>();
    // The null entry is there to show that collecting empties the vector first.
    std::vector<TPropValue*> values{nullptr};
    CollectPairPropValues(app, first, second, values);
    EXPECT_TRUE(values.empty());
    // The last argument permits creation: with false a missing pair stays missing, with true it is
    // made with both materials as members.
    EXPECT_EQ(FindOrCreateExtAppAssembly(app, first, second, false), nullptr);
    TAssembly* pair = FindOrCreateExtAppAssembly(app, first, second, true);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->members().Count(), 2);
    EXPECT_EQ(FindOrCreateExtAppAssembly(app, first, second, false), pair);
    EXPECT_EQ(FindOrCreateExtAppAssembly(app, first, first, false), nullptr);  // twice needs two members
    auto* own = make<TPropValue>();
    own->setPropHavingObject(pair);
    auto* group = make<TMaterialGroup>();
    first->setPartOf(group);
    auto* inherited = make<TPropValue>();
    // The group stands in for the first material: its pair with the second one carries a value
    // that the material takes over.
    inherited->setPropHavingObject(FindOrCreateExtAppAssembly(app, group, second, true));
    CollectPairPropValues(app, first, second, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], own);
    // Tags tell the origin: 0 for a value of the pair itself, 999 for one taken from the group's
    // pair. The pair's own value comes first.
    EXPECT_EQ(values[0]->tag, 0);
    EXPECT_EQ(values[1], inherited);
    EXPECT_EQ(values[1]->tag, 999);
    // With neither an application nor a first material no pair is made, even when creation is
    // permitted.
    EXPECT_EQ(FindOrCreateExtAppAssembly(nullptr, nullptr, second, true), nullptr);
}

TEST_F(ModelConfigTest, EditorsOpenByClassAndSomeReportNoChange) {
    QStringList opened;
    // The registry of windows stands above the model: here the rows with a window answer one of their own.
    const QStringList rows{QStringLiteral("Material"), QStringLiteral("TypoSizeValue"), QStringLiteral("PropValue"),
                           QStringLiteral("AbsTreeNode")};
    // The fixture's hook is saved here and put back in the last line of the test, since the
    // replacement refers to local variables.
    const auto previous = std::exchange(
        presentation.objectWindow,
        [&](const om::Object&, const QString& row) -> std::function<bool(om::Object&, bool)> {
            if (!rows.contains(row)) return {};
            return [&](om::Object& o, bool update) {
                opened << o.classInfo().name + QChar(update ? u'+' : u'-');
                return true;
            };
        });
    EXPECT_TRUE(make<TMaterial>()->RunUpdate());
    // The typo-size window does open, as its entry in the list shows, yet the result is false
    // although the window answered true. For a property value updating opens nothing: no
    // PropValue+ is expected.
    EXPECT_FALSE(make<TTypoSizeValue>()->RunUpdate());
    EXPECT_FALSE(make<TPropValue>()->RunUpdate());
    make<TPropValue>()->RunInform();
    make<TArticle>()->RunInform();
    // Every group class falls under the row of tree nodes; a row without a window opens nothing.
    EXPECT_TRUE(make<TSupplierGroup>()->RunUpdate());
    EXPECT_FALSE(make<TSupplier>()->RunUpdate());
    EXPECT_TRUE(HasObjectWindow(make<TGostGroup>(), false));
    EXPECT_FALSE(HasObjectWindow(make<TSortament>(), true));
    EXPECT_FALSE(HasObjectWindow(make<TTypoSizeValue>(), false));  // no information window by the table
    EXPECT_EQ(opened, QStringList({QStringLiteral("Material+"), QStringLiteral("TypoSizeValue+"),
                                   QStringLiteral("PropValue-"), QStringLiteral("SupplierGroup+")}));
    // Without the registry's lookup no object has a window.
    presentation.objectWindow = nullptr;
    EXPECT_FALSE(HasObjectWindow(make<TMaterial>(), true));
    EXPECT_FALSE(make<TMaterial>()->RunUpdate());
    presentation.objectWindow = previous;
}

}  // namespace

namespace {

TEST_F(ModelConfigTest, DefinitionsAreSeenByTheirCategoriesAndDomainsNumbered) {
    auto* config = make<TUserConfig>();
    config->setIsCurrent(true);
    auto* propDef = make<TPropDef>();
    EXPECT_TRUE(propDef->visible());  // no category
    auto* category = make<TAdmCategory>();
    auto* holder = make<THavingCategoryObject>();
    // The category is tied to the definition through a holder object, and havingCategories gathers
    // it from there.
    holder->admCategory().Add(category);
    propDef->categoryAccessObject().Add(holder);
    ASSERT_EQ(propDef->havingCategories().Count(), 1);
    EXPECT_TRUE(propDef->visible());  // the user filters by no category
    // Checking a category switches the filtering on. This one is not the definition's, so the
    // definition disappears until its own category is checked.
    make<TAdmCategory>()->setChecked(true);
    EXPECT_FALSE(propDef->visible());  // the user filters and the definition's category is not checked
    category->setChecked(true);
    EXPECT_TRUE(propDef->visible());
    EXPECT_TRUE(make<TPropDefGroup>()->visible());

    auto* domain = make<TPropDefDomain>();
    // id() follows the objectID: two known identifiers give 2 and 1, the unknown one gives 0.
    domain->setObjectID(QStringLiteral("V6F7EA94BE08055419B20000420C60FC3"));
    EXPECT_EQ(domain->id(), 2);
    domain->setObjectID(QStringLiteral("V143670E2D21D50CBAF238F0684E13AC1"));
    EXPECT_EQ(domain->id(), 1);
    domain->setObjectID(QStringLiteral("VOTHER"));
    EXPECT_EQ(domain->id(), 0);
}

}  // namespace
