// "pairproperties" as another program asks it over the session bus, on SQLite and PostgreSQL: the values of a pair
// of materials, those inherited from the pairs of their groups, and the options that leave them out.

#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

class PairPropertiesRequestTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        joints = s.create<TPropDefGroup>();
        joints->setName(QStringLiteral("Склейка"));
        app = s.create<TExtApp>();
        app->setObjectID(joints->objectID());
        app->setName(joints->name());
        app->setOptions(1);
        strength = NumberProp(QStringLiteral("A"));
        strength->setPartOf(joints);
        gap = NumberProp(QStringLiteral("B"));
        gap->setPartOf(joints);
        dry = Context(QStringLiteral("Сухо"));
        wet = Context(QStringLiteral("Влажно"));
        metals = Group(QStringLiteral("Металлы"));
        steels = Group(QStringLiteral("Стали"), metals);
        coloured = Group(QStringLiteral("Цветные"), metals);
        steel = Material(QStringLiteral("Сталь 20"), steels);
        brass = Material(QStringLiteral("Латунь Л63"), coloured);
        Number(Pair(steel, brass), strength, 1)->setContext(dry);
        Number(Pair(steels, coloured), strength, 2)->setContext(dry);
        Number(Pair(coloured, steels), gap, 3)->setContext(wet);  // the pair of the groups, either order
        Save();
    }
    TContext* Context(const QString& name) {
        auto* context = System().create<TContext>();
        context->setName(name);
        return context;
    }
    TAssembly* Pair(TPropHavingObject* a, TPropHavingObject* b) { return FindOrCreateExtAppAssembly(app, a, b, true); }

    // The answered values as "code=value|inherited", in answer order.
    QStringList Answer(const QString& group, int options, om::Object* first, om::Object* second,
                       const QString& prop = {}, int* code = nullptr) {
        QString message;
        std::initializer_list<std::pair<QString, QVariant>> withProp = {
            Text("PropDefGroup", group), Text("PropDef", prop), Text("Object1.ClassID", first->classInfo().name),
            Key("Object1.ObjectID", first), Text("Object2.ClassID", second->classInfo().name),
            Key("Object2.ObjectID", second), {QStringLiteral("Options"), options}};
        const int error = Request(QStringLiteral("PairProperties"), withProp, &message);
        if (code) *code = error;
        lastMessage = message;
        QStringList lines;
        const bo::AttributePtr properties = query->Response()->Attributes()->Find(QStringLiteral("Properties"));
        if (!properties) return lines;
        for (const bo::AttributePtr& entry : properties->Attributes()->items()) {
            const bo::AttributeCollection& a = *entry->Attributes();
            lines << entry->AsString() + u'=' + a.Find(QStringLiteral("Value"))->AsString() + u'|' +
                         a.Find(QStringLiteral("Inherited"))->AsString();
        }
        return lines;
    }
    QString Ref(om::Object* object) { return object->classInfo().name + u':' + KeyOf(object); }

    QString lastMessage;
    TPropDefGroup* joints = nullptr;
    TExtApp* app = nullptr;
    TPropDef* strength = nullptr;
    TPropDef* gap = nullptr;
    TContext* dry = nullptr;
    TContext* wet = nullptr;
    TMaterialGroup* metals = nullptr;
    TMaterialGroup* steels = nullptr;
    TMaterialGroup* coloured = nullptr;
    TMaterial* steel = nullptr;
    TMaterial* brass = nullptr;
};

TEST_P(PairPropertiesRequestTest, OwnValuesInheritedValuesAndTheOptionsThatLeaveThemOut) {
    const QString groups = Ref(steels) + u';' + Ref(coloured);
    // 16: the pair's own values only.
    EXPECT_EQ(Answer(QStringLiteral("Склейка"), 16, steel, brass), (QStringList{"A=1|"}));
    // 0: also the pairs of the parent groups, naming both groups; the pair of the groups is found either way round.
    EXPECT_EQ(Answer(QStringLiteral("Склейка"), 0, steel, brass), (QStringList{"A=1|", "A=2|" + groups, "B=3|" + groups}));
    // 128: an inherited value in the context of an own value is left out, one in another context is answered.
    EXPECT_EQ(Answer(QStringLiteral("Склейка"), 128, steel, brass), (QStringList{"A=1|", "B=3|" + groups}));
    // The groups themselves: their pair's values are their own.
    EXPECT_EQ(Answer(QStringLiteral("Склейка"), 0, steels, coloured), (QStringList{"A=2|", "B=3|"}));
    // No pair at all: "Properties" without values.
    EXPECT_EQ(Answer(QStringLiteral("Склейка"), 16, brass, steel), (QStringList{"A=1|"})) << "either order";
    EXPECT_TRUE(Answer(QStringLiteral("Склейка"), 16, steel, steel).isEmpty());
    EXPECT_TRUE(query->Response()->Attributes()->Exists(QStringLiteral("Properties")));
}

TEST_P(PairPropertiesRequestTest, PropertyFilterAndGroupNamesWithoutRegardToCaseOrApostrophes) {
    const QString groups = Ref(steels) + u';' + Ref(coloured);
    EXPECT_EQ(Answer(QStringLiteral("СКЛЕЙКА"), 0, steel, brass, QStringLiteral("b СВОЙСТВО")), (QStringList{"B=3|" + groups}));
    EXPECT_EQ(Answer(QStringLiteral("склейка"), 16, steel, brass, QStringLiteral("нет такого")), (QStringList{"A=1|"}))
        << "a property the group lacks answers all";
    // Texts with an apostrophe reach the expressions as variables.
    joints->setName(QStringLiteral("Д'Артаньян"));
    strength->setName(QStringLiteral("О'Нил"));
    Save();
    EXPECT_EQ(Answer(QStringLiteral("д'артаньян"), 16, steel, brass, QStringLiteral("о'нил")), (QStringList{"A=1|"}));
    // A material paired with itself.
    Number(Pair(steel, steel), gap, 7);
    Save();
    EXPECT_EQ(Answer(QStringLiteral("Д'Артаньян"), 16, steel, steel), (QStringList{"B=7|"}));
}

TEST_P(PairPropertiesRequestTest, UnknownGroupIs114AndAGroupWithoutApplicationAnswersNothing) {
    int code = 0;
    EXPECT_TRUE(Answer(QStringLiteral("Нет'группы"), 0, steel, brass, {}, &code).isEmpty());
    EXPECT_EQ(code, 114);
    EXPECT_EQ(lastMessage, u"Объект класса PropDefGroup с наименованием \"Нет'группы\" не найден."_qs);
    auto* loose = System().create<TPropDefGroup>();
    loose->setName(QStringLiteral("Без приложения"));
    Save();
    EXPECT_TRUE(Answer(QStringLiteral("Без приложения"), 0, steel, brass, {}, &code).isEmpty());
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(query->Response()->Attributes()->Exists(QStringLiteral("Properties")));
    // A class outside Material and MaterialGroup is refused by the parameters.
    EXPECT_TRUE(Answer(QStringLiteral("Склейка"), 0, steel, strength, {}, &code).isEmpty());
    EXPECT_NE(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PairPropertiesRequestTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
