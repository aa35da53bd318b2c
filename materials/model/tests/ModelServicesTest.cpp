// What the model does for each of its services while no subsystem above it installed one: the program's parts
// start in any order, and the model's own tests run without them.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/tests/ModelTestFixture.h"
#include "platform/testing/ProgrammingErrors.h"

#include <QStringList>

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

using ModelServicesDefaultsTest = ModelBehaviourFixture;

TEST_F(ModelServicesDefaultsTest, WithoutUnitsANumberStaysAsItWas) {
    auto* unit = make<TMeasurementUnit>();
    // The hooks are unset, so both directions hand the argument back; there is no failure to
    // report.
    EXPECT_DOUBLE_EQ(unit->ToBasicUnit(2.5), 2.5);
    EXPECT_DOUBLE_EQ(unit->FromBasicUnit(-7.25), -7.25);
}

TEST_F(ModelServicesDefaultsTest, WithoutLookupsKeysAndCodesAreFoundInMemory) {
    auto* material = make<TMaterial>();
    material->SetCode(QStringLiteral("M-17"));
    // The search takes the class name and the objectID together; with no lookup installed the
    // answer comes from the objects held in the system.
    EXPECT_EQ(FindObjectByKey(*system, QStringLiteral("Material"), material->objectID()), material);
    EXPECT_EQ(FindObjectByCode(*system, true, QStringLiteral("M-17")), material);
    EXPECT_EQ(FindObjectByCode(*system, true, QStringLiteral("M-18")), nullptr);
}

TEST_F(ModelServicesDefaultsTest, WithoutTheDesignationBuilderDesignationsAreEmptyAndTypoSizesCannotGetOne) {
    auto* instance = make<TSortamentEx>();
    instance->setName(QStringLiteral("Лист 2"));
    // The instance has a name, yet the derived name stays empty: without a builder nothing falls
    // back on the plain name.
    EXPECT_TRUE(instance->get(u"derivedName").toString().isEmpty());
    auto* material = make<TMaterial>();
    EXPECT_TRUE(material->get(u"designation").toString().isEmpty());
    EXPECT_TRUE(GetBitMap(material).isNull());
    auto* pattern = make<TDesignationPattern>();
    EXPECT_TRUE(pattern->GetShema().isEmpty());
    // The flag is raised by hand; recalculating must lower it even when no designation can be
    // built, or the work would stay due for ever.
    pattern->NeedRecalculateDesignations = true;
    pattern->RecalulateDesignations(true);
    EXPECT_FALSE(pattern->NeedRecalculateDesignations);
    // Reading a designation gives an empty text, but demanding a valid one has no answer here, so
    // it throws om::Error.
    EXPECT_THROW(make<TTypoSizeValue>()->EnsureValidDesignation(), om::Error);
}

TEST_F(ModelServicesDefaultsTest, WithoutAClassifierEngineCommandsAndCreationFailAndValuesPass) {
    auto* dispatcher = make<TClassificationDispatcher>();
    // With no engine, commands and creation answer false, while a value with nothing to check it
    // against passes and leaves the constraints text empty.
    EXPECT_FALSE(dispatcher->ExecuteCommand(QStringLiteral("SetFilterOff"), QString(), nullptr));
    EXPECT_FALSE(dispatcher->CanCreateObject(QStringLiteral("ClassificationNode"), QString()));
    QString constraints;
    EXPECT_TRUE(dispatcher->ValidateValue(QString(), QStringLiteral("K"), QStringLiteral("12"), constraints));
    EXPECT_TRUE(constraints.isEmpty());
    // There is no result to compare: the call has to return without throwing.
    dispatcher->ApplyFilters();
}

TEST_F(ModelServicesDefaultsTest, WithoutTheCodifierCodesAreEmptyAndNoMandatoryPartIsMissing) {
    auto* object = make<TCodificationObject>();
    EXPECT_TRUE(object->code().isEmpty());
    EXPECT_TRUE(object->delimitedCode().isEmpty());
    EXPECT_FALSE(object->hasNilMandatoryCode());
}

TEST_F(ModelServicesDefaultsTest, WithoutThePresentationPicturesAreNoneTextsStayAndNoObjectHasAWindow) {
    auto* gost = make<TGOST>();
    auto* description = make<TDescription>();
    description->setStrings(QByteArray("{\\rtf1 Сталь}"));
    gost->setDescription(description);
    // No converter is there, so the RTF source comes back as stored, markup included.
    EXPECT_EQ(gost->descriptionAsString(), u"{\\rtf1 Сталь}");
    EXPECT_EQ(gost->imageIndex(), -1);
    EXPECT_EQ(TranslateModelText(*system, QStringLiteral("Материал")), u"Материал");
    auto* material = make<TMaterial>();
    EXPECT_FALSE(HasObjectWindow(material, true));
    EXPECT_FALSE(material->RunUpdate());
}

TEST_F(ModelServicesDefaultsTest, WithoutOwnersFollowUpListsQueueNothingAndChangesGoToTheModelsHook) {
    auto* material = make<TMaterial>();
    // Nothing is registered yet, so queueing and forgetting do nothing and must not fail.
    QueueFollowUp(TFollowUpList::Applicability, *material);
    ForgetFollowUps(*material);
    QStringList queued;
    services.FollowUps().Register(TFollowUpList::Applicability, [&](om::Object& object) {
        queued << object.classInfo().name;
    });
    auto* group = make<TMaterialGroup>();
    queued.clear();  // creation defaults are changes too
    material->setPartOf(group);
    // The list is exact: the group that took the material in is queued once, and the material
    // itself is not.
    EXPECT_EQ(queued, QStringList{QStringLiteral("MaterialGroup")}) << "unset change hook: the model's own";
    services.FollowUps().Unregister(TFollowUpList::Applicability);
    QueueFollowUp(TFollowUpList::Applicability, *material);
    EXPECT_EQ(queued.size(), 1);
}

// The owner of lists that registered some of them left the others out by mistake: queueing into one is reported
// and queues nothing, wherever the queueing comes from; a list of an owner not in the program stays silent.
TEST_F(ModelServicesDefaultsTest, QueueingIntoAListItsOwnerLeftOutIsReported) {
    auto* material = make<TMaterial>();
    QStringList queued;
    services.FollowUps().Register(TFollowUpList::Applicability, [&](om::Object& object) {
        queued << object.classInfo().name;
    });
    suite::testing::CapturedProgrammingErrors reports;
    // Composites shares its owner with Applicability, which is registered, so the gap counts as a
    // mistake; the report names both list and owner.
    QueueFollowUp(TFollowUpList::Composites, *material);
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_TRUE(reports.texts.front().contains(QStringLiteral("\"composites\""))) << reports.texts.front().toStdString();
    EXPECT_TRUE(reports.texts.front().contains(QStringLiteral("administration"))) << reports.texts.front().toStdString();
    EXPECT_TRUE(queued.isEmpty());
    // Designation belongs to another owner with nothing registered, so the number of reports stays
    // at one.
    QueueFollowUp(TFollowUpList::Designation, *material);
    EXPECT_EQ(reports.texts.size(), 1) << "the properties registered none of their lists";
    QueueFollowUp(TFollowUpList::Applicability, *material);
    EXPECT_EQ(queued, QStringList{QStringLiteral("Material")});
    EXPECT_EQ(reports.texts.size(), 1);
}

TEST_F(ModelServicesDefaultsTest, WithoutFiltersNoCoatingFitsAndSuppliersReadTheirMembersInMemory) {
    auto* config = make<TUserConfig>();
    config->setIsCurrent(true);
    // The switch and both identifiers are set, so the coating is hidden only for want of a filter
    // service to say that it fits.
    config->setFilterObjectOn(true);
    config->setFilterObjectID(QStringLiteral("V1"));
    config->setFilterPropDefID(QStringLiteral("V2"));
    EXPECT_FALSE(make<TCoating>()->visibleForMaterial());
    EXPECT_TRUE(make<TSupplier>()->visible());
}

// Two object systems in one process each have their own services: what one installs the other never sees.
TEST(ModelServicesOfSystemsTest, EachSystemHasItsOwnServices) {
    const std::unique_ptr<om::System> first = CreateBusinessSystem();
    const std::unique_ptr<om::System> second = CreateBusinessSystem();
    TModelServices& services = ModelServicesOf(*first);
    EXPECT_EQ(&ModelServicesOf(*first), &services) << "made once, then found";
    EXPECT_NE(&ModelServicesOf(*second), &services);
    TStandInPresentation translated(services);
    translated.objectImageIndex = [](om::Object&) { return 7; };
    EXPECT_EQ(first->create<TGOST>()->imageIndex(), 7);
    EXPECT_EQ(second->create<TGOST>()->imageIndex(), -1);
    // Declared before the system that will point to it, because locals are destroyed in reverse
    // order and the services must outlive the system.
    TModelServices owners;  // an owner's, as an object space gives its system
    const std::unique_ptr<om::System> owned = CreateBusinessSystem();
    owned->setServices(&owners);
    EXPECT_EQ(&ModelServicesOf(*owned), &owners);
}

// Installed services serve until they go, in whatever order the installers go: what was installed over one that
// went hands on to what was below it.
TEST_F(ModelServicesDefaultsTest, InstalledServicesServeUntilTheyGoInAnyOrder) {
    auto* gost = make<TGOST>();
    // Made with new so that it can be deleted while the later one still stands; two locals would
    // always go in reverse order.
    auto* lower = new TStandInPresentation(services);
    lower->objectImageIndex = [](om::Object&) { return 1; };
    TStandInPresentation upper(services);
    // The newest installer is asked first, and an unset hook passes the question down: upper has
    // none yet, so lower answers 1.
    EXPECT_EQ(services.Presentation().ObjectImageIndex(*gost), 1) << "unset: handed on to the one below";
    upper.objectImageIndex = [](om::Object&) { return 2; };
    EXPECT_EQ(services.Presentation().ObjectImageIndex(*gost), 2);
    upper.objectImageIndex = nullptr;
    // Taking out the lower one must relink the upper to what lay beneath, or the next call would
    // reach a deleted object.
    delete lower;
    EXPECT_EQ(services.Presentation().ObjectImageIndex(*gost), -1) << "the model's own below what stays";
    EXPECT_EQ(TranslateModelText(*gost, QStringLiteral("Материал")), u"Материал");
}

}  // namespace
