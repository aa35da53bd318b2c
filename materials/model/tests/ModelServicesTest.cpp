// What the model does for each of its services while no subsystem above it installed one: the program's parts
// start in any order, and the model's own tests run without them.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/tests/ModelTestFixture.h"

#include <QStringList>

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelServicesDefaultsTest : public ModelBehaviourFixture {
protected:
    ModelServicesDefaultsTest() { ModelServicesSnapshot().Restore(); }
};

TEST_F(ModelServicesDefaultsTest, WithoutUnitsANumberStaysAsItWas) {
    auto* unit = make<TMeasurementUnit>();
    EXPECT_DOUBLE_EQ(unit->ToBasicUnit(2.5), 2.5);
    EXPECT_DOUBLE_EQ(unit->FromBasicUnit(-7.25), -7.25);
}

TEST_F(ModelServicesDefaultsTest, WithoutLookupsKeysAndCodesAreFoundInMemory) {
    auto* material = make<TMaterial>();
    material->SetCode(QStringLiteral("M-17"));
    EXPECT_EQ(FindObjectByKey(*system, QStringLiteral("Material"), material->objectID()), material);
    EXPECT_EQ(FindObjectByCode(*system, true, QStringLiteral("M-17")), material);
    EXPECT_EQ(FindObjectByCode(*system, true, QStringLiteral("M-18")), nullptr);
}

TEST_F(ModelServicesDefaultsTest, WithoutTheDesignationBuilderDesignationsAreEmptyAndTypoSizesCannotGetOne) {
    auto* instance = make<TSortamentEx>();
    instance->setName(QStringLiteral("Лист 2"));
    EXPECT_TRUE(instance->get(u"derivedName").toString().isEmpty());
    auto* material = make<TMaterial>();
    EXPECT_TRUE(material->get(u"designation").toString().isEmpty());
    EXPECT_TRUE(GetBitMap(material).isNull());
    auto* pattern = make<TDesignationPattern>();
    EXPECT_TRUE(pattern->GetShema().isEmpty());
    pattern->NeedRecalculateDesignations = true;
    pattern->RecalulateDesignations(true);
    EXPECT_FALSE(pattern->NeedRecalculateDesignations);
    EXPECT_THROW(make<TTypoSizeValue>()->EnsureValidDesignation(), om::Error);
}

TEST_F(ModelServicesDefaultsTest, WithoutAClassifierEngineCommandsAndCreationFailAndValuesPass) {
    auto* dispatcher = make<TClassificationDispatcher>();
    EXPECT_FALSE(dispatcher->ExecuteCommand(QStringLiteral("SetFilterOff"), QString(), nullptr));
    EXPECT_FALSE(dispatcher->CanCreateObject(QStringLiteral("ClassificationNode"), QString()));
    QString constraints;
    EXPECT_TRUE(dispatcher->ValidateValue(QString(), QStringLiteral("K"), QStringLiteral("12"), constraints));
    EXPECT_TRUE(constraints.isEmpty());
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
    EXPECT_EQ(gost->descriptionAsString(), u"{\\rtf1 Сталь}");
    EXPECT_EQ(gost->imageIndex(), -1);
    EXPECT_EQ(TranslateModelText(QStringLiteral("Материал")), u"Материал");
    auto* material = make<TMaterial>();
    EXPECT_FALSE(HasObjectWindow(material, true));
    EXPECT_FALSE(material->RunUpdate());
}

TEST_F(ModelServicesDefaultsTest, WithoutOwnersFollowUpListsQueueNothingAndChangesGoToTheModelsHook) {
    auto* material = make<TMaterial>();
    QueueFollowUp(QStringLiteral("applicability"), *material);
    ForgetFollowUps(*material);
    QStringList queued;
    RegisterFollowUpList(QStringLiteral("applicability"), [&](om::Object& object) {
        queued << object.classInfo().name;
    });
    auto* group = make<TMaterialGroup>();
    queued.clear();  // creation defaults are changes too
    material->setPartOf(group);
    EXPECT_EQ(queued, QStringList{QStringLiteral("MaterialGroup")}) << "unset change hook: the model's own";
    UnregisterFollowUpList(QStringLiteral("applicability"));
    QueueFollowUp(QStringLiteral("applicability"), *material);
    EXPECT_EQ(queued.size(), 1);
}

TEST_F(ModelServicesDefaultsTest, WithoutFiltersNoCoatingFitsAndSuppliersReadTheirMembersInMemory) {
    auto* config = make<TUserConfig>();
    config->setIsCurrent(true);
    config->setFilterObjectOn(true);
    config->setFilterObjectID(QStringLiteral("V1"));
    config->setFilterPropDefID(QStringLiteral("V2"));
    EXPECT_FALSE(make<TCoating>()->visibleForMaterial());
    EXPECT_TRUE(make<TSupplier>()->visible());
}

TEST_F(ModelServicesDefaultsTest, ASnapshotGivesBackEveryConcernAsItWas) {
    const ModelServicesSnapshot empty = ModelServicesSnapshot::Take();
    UnitConversionServices::Installed().toBasicUnit = [](om::Object&, double, double& r) { return r = 1, true; };
    ObjectLookupServices::Installed().findIdByCode = [](om::System&, const QString&, const QString&) { return 1; };
    DesignationServices::Installed().buildDesignation = [](om::Object&, int) { return QStringLiteral("x"); };
    ClassifierServices::Installed().classifierApplyFilters = [](om::Object&) {};
    CodificationServices::Installed().hasNilMandatoryCode = [](om::Object&) { return true; };
    DeletionServices::Installed().deleteTreeObjectWithCheck = [](om::Object&, bool) { return true; };
    PresentationServices::Installed().translate = [](const QString&) { return QStringLiteral("y"); };
    RegisterFollowUpList(QStringLiteral("rename"), [](om::Object&) {});
    ConfigurationFilterServices::Installed().supplierVisible = [](om::Object&) { return false; };
    const ModelServicesSnapshot installed = ModelServicesSnapshot::Take();
    empty.Restore();
    EXPECT_FALSE(UnitConversionServices::Installed().toBasicUnit);
    EXPECT_FALSE(ObjectLookupServices::Installed().findIdByCode);
    EXPECT_FALSE(DesignationServices::Installed().buildDesignation);
    EXPECT_FALSE(ClassifierServices::Installed().classifierApplyFilters);
    EXPECT_FALSE(CodificationServices::Installed().hasNilMandatoryCode);
    EXPECT_FALSE(DeletionServices::Installed().deleteTreeObjectWithCheck);
    EXPECT_FALSE(PresentationServices::Installed().translate);
    EXPECT_TRUE(FollowUpServices::Installed().followUpLists.empty());
    EXPECT_FALSE(ConfigurationFilterServices::Installed().supplierVisible);
    installed.Restore();
    EXPECT_EQ(TranslateModelText(QStringLiteral("Материал")), u"y");
    EXPECT_TRUE(FollowUpServices::Installed().followUpLists.count(QStringLiteral("rename")));
    EXPECT_FALSE(make<TSupplier>()->visible());
}

}  // namespace
