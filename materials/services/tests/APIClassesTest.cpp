/*
 * Checks the set of catalog classes that the API may return: its default entries and flags,
 * copying, and the stack of current sets that IsAPIClassEnabled consults. That stack is shared by
 * the whole process, so the test that pushes a set also pops it before it ends. A table at the end
 * covers the captions shown for class names.
 */
#include "materials/services/APIClasses.h"

#include "materials/model/BusinessModel.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

TEST(ServicesAPIClasses, DefaultSetHasTheCatalogClassesWithTheirFlags) {
    TAPIElements set(BusinessTypeSystem().get());
    ASSERT_EQ(set.Count(), 27);
    EXPECT_EQ(set.GetItem(0)->GetName(), QStringLiteral("Material"));
    EXPECT_EQ(set.GetItem(26)->GetName(), QStringLiteral("Substitution"));
    EXPECT_EQ(set.CountWithFlags(kAPIFlagEnabled), 21);
    EXPECT_EQ(set.CountWithFlags(kAPIFlagCreatable), 27);
    // With several flags an entry must carry all of them: 27 entries are creatable but 21 are also
    // enabled, so the count is 21. The loop below shows that the enabled ones are entries 0 to 20.
    EXPECT_EQ(set.CountWithFlags(kAPIFlagListed | kAPIFlagEnabled | kAPIFlagCreatable), 21);
    for (int i = 0; i < set.Count(); ++i) {
        // Every entry names a class of the business model.
        EXPECT_NE(BusinessTypeSystem()->classInfo(set.GetItem(i)->BusinessClass()), nullptr)
            << set.GetItem(i)->BusinessClass().toStdString();
        EXPECT_EQ(set.GetItem(i)->GetEnabled(), i < 21);
    }
    // The name is matched without regard to case, and a name with no entry gives null.
    EXPECT_EQ(set.FindByName(QStringLiteral("sortamentex")), set.GetItem(8));
    EXPECT_EQ(set.FindByName(QStringLiteral("Supplier")), nullptr);
    EXPECT_EQ(set.FindByClass(QStringLiteral("GOST")), set.GetItem(21));
}

TEST(ServicesAPIClasses, CreateFromResetsTheFlags) {
    TAPIElements source(BusinessTypeSystem().get());
    // The source is left with one enabled entry, Shape, yet the copy has 21 again: the type
    // information is carried over, the flags are not.
    source.SetFlagAll(acfEnabled, false);
    source.FindByName(QStringLiteral("Shape"))->SetEnabled(true);
    auto copy = TAPIElements::CreateFrom(source);
    EXPECT_EQ(copy->TypeInfo(), source.TypeInfo());
    EXPECT_EQ(copy->CountWithFlags(kAPIFlagEnabled), 21);
}

TEST(ServicesAPIClasses, CurrentSetGovernsWhichClassesAreEnabled) {
    TAPIElements* base = GetCurrentAPIElements();
    EXPECT_EQ(base, GetDefaultAPIElements());
    EXPECT_TRUE(IsAPIClassEnabled(QStringLiteral("Material")));
    EXPECT_FALSE(IsAPIClassEnabled(QStringLiteral("PropValue")));

    // The test owns the selection, while the stack hands back a plain pointer to it, so the
    // selection has to outlive its time on the stack.
    auto selection = TAPIElements::CreateFrom(*base);
    selection->Push();
    selection->SetFlagAll(acfEnabled, false);
    for (const QString& name : {QStringLiteral("Material"), QStringLiteral("PropValue"), QStringLiteral("Supplier")})
        EXPECT_TRUE(IsAPIClassEnabled(name)) << name.toStdString();  // nothing enabled: every class may be returned
    // One enabled entry is enough to switch the filter on: Material, accepted a moment ago with
    // none enabled, is now refused.
    selection->FindByName(QStringLiteral("SortamentEx"))->SetEnabled(true);
    EXPECT_TRUE(IsAPIClassEnabled(QStringLiteral("SortamentEx")));
    EXPECT_FALSE(IsAPIClassEnabled(QStringLiteral("Material")));
    EXPECT_FALSE(IsAPIClassEnabled(QStringLiteral("Supplier")));  // no entry
    // Popping returns the set that was on top and makes the one below it current again.
    EXPECT_EQ(PopAPIElements(), selection.get());
    EXPECT_EQ(GetCurrentAPIElements(), base);
    EXPECT_EQ(PopAPIElements(), nullptr);  // the default set stays
}

struct CaptionCase {
    const char* cls;
    const char* caption;
};
class ServicesClassCaptionTable : public ::testing::TestWithParam<CaptionCase> {};

// PropValue and ReportTemplate show the fallback, the class name with a T in front; the other rows
// have captions of their own.
TEST_P(ServicesClassCaptionTable, Caption) {
    EXPECT_EQ(GetClassCaption(QString::fromUtf8(GetParam().cls)), QString::fromUtf8(GetParam().caption));
}
INSTANTIATE_TEST_SUITE_P(Table, ServicesClassCaptionTable, ::testing::Values(
    CaptionCase{"SortamentGroup", "Группа сортаментов"}, CaptionCase{"GOST_TU", "Документ на обработку"},
    CaptionCase{"GOST_Proxy", "Документ"}, CaptionCase{"CoatingEx", "Покрытие"},
    CaptionCase{"Supplier", "Производитель/поставщик"}, CaptionCase{"PropValue", "TPropValue"},
    CaptionCase{"ReportTemplate", "TReportTemplate"}),
    suite::testing::NameOf<&CaptionCase::cls>());

}  // namespace
