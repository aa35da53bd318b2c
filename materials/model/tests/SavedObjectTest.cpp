/*
 * Checks the text form of a reference to an object: a kind number, the objects on the way as
 * ";Class:key" parts, and the object itself after "^". The tests write it from live objects with
 * CreateFromObject, read it back with CreateFromText, and follow it with ResolveObjectReference,
 * which can also rewrite a stale text. Reading resolves the parts from left to right and stops at
 * the first that fails, so Items may hold only the beginning of the chain.
 */
#include "materials/foundation/Exception.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/model/tests/ModelTestFixture.h"

using namespace materials;
using materials::testing::ModelBehaviourFixture;

namespace {

class ModelSavedObjectTest : public ModelBehaviourFixture {};

TEST_F(ModelSavedObjectTest, MaterialInTheMaterialsTreeIsOnePart) {
    auto* material = make<TMaterial>();
    auto saved = TSavedObject::CreateFromObject(material, 0);
    ASSERT_EQ(saved->Items.size(), 1u);
    EXPECT_EQ(saved->GetAsText(), QStringLiteral("0^Material:") + material->objectID());
    auto back = TSavedObject::CreateFromText(*system, saved->GetAsText());
    EXPECT_EQ(back->Kind, 0);
    EXPECT_EQ(back->GetObject(), material);
    EXPECT_EQ(back->LastClass, &material->classInfo());
}

TEST_F(ModelSavedObjectTest, InstanceInTheSortamentsTreeAndItsTreeLink) {
    auto* material = make<TMaterial>();
    auto* sortament = make<TSortament>();
    material->sortament().Add(sortament);
    TSortamentMaterial* link = material->SortamentMaterial()[0];
    auto* instance = make<TSortamentEx>();
    instance->setSortamentMaterial(link);
    auto saved = TSavedObject::CreateFromObject(instance, 6);
    // The path runs from the sortament through the material to the instance, so the material is
    // item 1 below.
    EXPECT_EQ(saved->GetAsText(), QStringLiteral("6;Sortament:%1;Material:%2^SortamentEx:%3")
                                      .arg(sortament->objectID(), material->objectID(), instance->objectID()));
    saved->RepointToTreeLinks();
    // The material has given way to the link object that ties it to the sortament. The chain keeps
    // its length and order.
    EXPECT_EQ(saved->GetItem(1), link);
    // An ancestor's name is enough to find an item; the sortament comes first in the chain.
    EXPECT_EQ(saved->FindItemOfClass(u"NameAbleObject"), sortament);
}

TEST_F(ModelSavedObjectTest, ReadingStopsAtTheFirstMissingPart) {
    auto* material = make<TMaterial>();
    const QString text = QStringLiteral("0;Material:%1^Sortament:VMISSING").arg(material->objectID());
    auto saved = TSavedObject::CreateFromText(*system, text);
    ASSERT_EQ(saved->Items.size(), 1u);
    // The last part was not reached, so there is no last class, although the text names one.
    EXPECT_EQ(saved->LastClass, nullptr);
    // Text keeps what was read, while GetAsText writes only the resolved items. The material is
    // now the last of them and so moves from ";" to "^".
    EXPECT_EQ(saved->Text, text);
    EXPECT_EQ(saved->GetAsText(), QStringLiteral("0^Material:") + material->objectID());
}

// Reading a saved reference never fails: a part whose "M"/"P" key is no number (the lookup raises for it) is a
// part that cannot be resolved, and reading stops there.
TEST_F(ModelSavedObjectTest, AMalformedNumberKeyIsAnUnresolvablePart) {
    auto* material = make<TMaterial>();
    const QString text = QStringLiteral("0;Material:%1^Sortament:P12x").arg(material->objectID());
    std::unique_ptr<TSavedObject> saved;
    ASSERT_NO_THROW(saved = TSavedObject::CreateFromText(*system, text));
    ASSERT_EQ(saved->Items.size(), 1u);
    // What was resolved before the bad key is kept, and GetObject gives the last resolved item,
    // not the object the text was meant to name.
    EXPECT_EQ(saved->Items.front(), material);
    EXPECT_EQ(saved->GetObject(), material);
    // A variable, not a literal, because the call may replace the text it is given.
    QString reference = QStringLiteral("0^Material:Mnot-a-number");
    EXPECT_EQ(ResolveObjectReference(*system, reference), nullptr);
    // "M" without a number is no number key: an identifier that names nothing here.
    EXPECT_EQ(FindObjectByKey(*system, QStringLiteral("Material"), QStringLiteral("Mnot-a-number")), nullptr);
}

TEST_F(ModelSavedObjectTest, TextsWithoutPartsOrKind) {
    auto saved = TSavedObject::CreateFromText(*system, QStringLiteral("no separator"));
    // -1 stands for a kind that could not be read, whether the separator is missing or, as with
    // "x" below, the kind is no number.
    EXPECT_EQ(saved->Kind, -1);
    EXPECT_TRUE(saved->Items.empty());
    // An empty chain gives the empty text.
    EXPECT_EQ(saved->GetAsText(), u"");
    EXPECT_EQ(saved->GetObject(), nullptr);
    EXPECT_EQ(TSavedObject::CreateFromText(*system, QStringLiteral("x;Material:V1"))->Kind, -1);
    auto leaf = TSavedObject::CreateFromText(*system, QStringLiteral("7^ClassificationLeaf:EK_1"));
    // For this kind the class is taken from the text, although no object with this key was made
    // here.
    EXPECT_EQ(leaf->LastClass, system->typeSystem().classInfo(u"ClassificationLeaf"));
    auto member = TSavedObject::CreateFromText(*system, QStringLiteral("18;Material:VX^CoatingEx:VY"));
    // The very first part names no object, so nothing is kept and the second part is not tried.
    EXPECT_TRUE(member->Items.empty());
    EXPECT_EQ(TSavedObject::CreateFromObject(nullptr, 0)->GetAsText(), u"");
    // A kind that has no path for the object gives an empty chain, not an error.
    EXPECT_TRUE(TSavedObject::CreateFromObject(make<TMaterial>(), 19)->Items.empty());
}

TEST_F(ModelSavedObjectTest, MovedObjectIsFoundAndItsTextRepaired) {
    auto* oldGroup = make<TMaterialGroup>();
    auto* material = make<TMaterial>();
    material->setPartOf(oldGroup);
    auto* sortament = make<TSortament>();
    material->sortament().Add(sortament);
    // The stale text goes through a group that is no more.
    QString text = QStringLiteral("0;MaterialGroup:VGONE^Material:%1").arg(material->objectID());
    // The group in the text cannot be resolved, but the last part still names a living object and
    // is enough to find it.
    om::Object* found = ResolveObjectReference(*system, text);
    EXPECT_EQ(found, material);
    // The repaired text is the object's simpleLocation, where ";" and not "^" stands before the
    // last part, so it differs from what GetAsText writes for the same material.
    EXPECT_EQ(text, material->simpleLocation());
    EXPECT_EQ(text, QStringLiteral("0;Material:") + material->objectID());
    // A current text stays as it is.
    QString current = QStringLiteral("0^Material:") + material->objectID();
    EXPECT_EQ(ResolveObjectReference(*system, current), material);
    EXPECT_EQ(current, QStringLiteral("0^Material:") + material->objectID());
    QString missing = QStringLiteral("0^Material:VGONE");
    EXPECT_EQ(ResolveObjectReference(*system, missing), nullptr);
}

TEST_F(ModelSavedObjectTest, DisplayNameOfAMaterialAndOfAnInstance) {
    auto* material = make<TMaterial>();
    material->setName(QStringLiteral("Сталь 20"));
    // A material is shown with its document, an instance by its own name alone, even though its
    // link leads to a named material.
    EXPECT_EQ(TSavedObject::CreateFromObject(material, 0)->GetDisplayName(), material->nameAndDocument());
    auto* instance = make<TSortamentEx>();
    auto* link = make<TSortamentMaterial>();
    link->setMaterial(material);
    link->setSortament(make<TSortament>());
    instance->setSortamentMaterial(link);
    instance->setName(QStringLiteral("Круг 12"));
    EXPECT_EQ(TSavedObject::CreateFromObject(instance, 0)->GetDisplayName(), u"Круг 12");
}

}  // namespace
