// Values stored through the value dialog's logic and its typed editors read back equal from the catalog database,
// on SQLite and on PostgreSQL.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/propvalues/PropValueDialog.h"

#include <QLineEdit>

#include <map>

namespace materials::catalogtest {
namespace {

// Stores one value for each of five properties through the dialog's logic and compares them after
// a round trip through a real database. One object space writes and a second, connected only after
// the update, reads, so the numbers compared cannot come from the writer's memory. Store performs
// the steps of the dialog for each value, and its callback fills in the typed editor. The whole
// test is repeated for each database kind.
class PropValueDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        // The test types numbers such as "5,5", which are read with the program's separator, so it
        // is set before any editor exists.
        SetDecimalSeparator(u',');
        CatalogDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that method; without this check the writer
        // would still try to connect.
        if (IsSkipped()) return;
        InstallDesignationServices(writer.Services());
        ASSERT_TRUE(Connect(writer)) << GetCoreObject().ErrorText().toStdString();
    }
    // One value made through the dialog's logic: the editor prepared by `fill`, then OK.
    void Store(TCatalogSpace& space, om::Object* holder, om::Object* def, const std::function<void(TCustomPropValueEditor&)>& fill) {
        // The holder is set before the definition, and setting the definition creates the editor
        // that suits its type. That is why the editor is checked only after both calls.
        TPropValueEditorLogic logic(space, pvmNew, pvfAll);
        logic.SetHolder(holder);
        logic.SetPropDef(ModelCast<TPropDef>(def));
        ASSERT_NE(logic.Editor(), nullptr);
        fill(*logic.Editor());
        ASSERT_TRUE(logic.CanOk());
        // False means no continuous input: the value is stored and the result true says that the
        // dialog is finished.
        EXPECT_TRUE(logic.Ok(false));
    }

    TObjectSpace writer;
};

TEST_P(PropValueDatabaseTest, NumbersRangesTolerancesSetsAndColoursReadBackEqual) {
    om::System& system = *writer.GetSystem();
    TCatalogSpace space(system, &writer.Evaluator()->model());
    TUndoManager& undo = *writer.UndoManager();
    space.SetUndoManager(&undo);
    // All objects are created between Start and Commit, and UpdateDatabase then writes them out.
    undo.Start();
    om::Object* group = system.create(u"PropDefGroup");
    group->set(u"name", om::Value(QStringLiteral("Механические")));
    group->set(u"propDefDomainNative", om::Value(writer.GetPropDefDomain(0)));
    // The type decides which editor Store gets: 0 the numeric one, 4 the set editor, 5 the colour
    // editor.
    const auto def = [&](const char* name, int type) {
        om::Object* d = system.create(u"PropDef");
        d->set(u"name", om::Value(QString::fromUtf8(name)));
        d->set(u"propType", om::Value(qint32(type)));
        d->set(u"partOf", om::Value(group));
        return d;
    };
    om::Object* number = def("Число", 0);
    om::Object* range = def("Диапазон", 0);
    om::Object* tolerance = def("Допуск", 0);
    om::Object* uses = def("Применение", 4);
    om::Object* colour = def("Цвет", 5);
    for (const auto& [code, value] : {std::pair{"A", "Валы"}, std::pair{"B", "Оси"}, std::pair{"C", "Шпильки"}}) {
        om::Object* item = system.create(u"PropDefEnumItem");
        item->set(u"code", om::Value(QString::fromUtf8(code)));
        item->set(u"itemValue", om::Value(QString::fromUtf8(value)));
        item->set(u"propDef", om::Value(uses));
    }
    om::Object* material = CreateTreeElement(system, QStringLiteral("Material"), QStringLiteral("Сталь 45"),
                                             CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr));
    // The returned lambda copies the initializer_list but not the array behind it. It must
    // therefore be called within the full expression that created it, as in the Store calls below;
    // kept in a variable for later, it would read a dead array.
    const auto numeric = [](int format, std::initializer_list<std::pair<TNumericTexts::Edit, const char*>> texts) {
        return [format, texts](TCustomPropValueEditor& e) {
            auto& n = dynamic_cast<TfrmNumericPropValueEditor&>(e);
            // The format is switched before the texts are set, because switching carries numbers
            // over into the edits of the new format and would overwrite them.
            n.SwitchFormat(format);
            for (const auto& [edit, text] : texts) n.Edit(edit)->setText(QString::fromUtf8(text));
        };
    };
    Store(space, material, number, numeric(1, {{TNumericTexts::Simple, "5"}}));
    Store(space, material, range, numeric(2, {{TNumericTexts::Min, "2"}, {TNumericTexts::Max, "5,5"}}));
    Store(space, material, tolerance,
          numeric(3, {{TNumericTexts::Base, "10"}, {TNumericTexts::High, "0,2"}, {TNumericTexts::Low, "-0,1"}}));
    // The template describes two sets, one with A and one with B and C. It is assigned to the
    // editor's local value, so the editor has to be refreshed to show it.
    Store(space, material, uses, [](TCustomPropValueEditor& e) {
        e.GetLocalPropValue()->AssignFromTemplate(QStringLiteral("[A],[B,C]"), e.GetPropDef());
        dynamic_cast<TfrmEnumSetPropValueEditor&>(e).Refresh();
    });
    // The colour editor as it opens: silver with the default optics.
    Store(space, material, colour, [](TCustomPropValueEditor&) {});
    undo.Commit();
    // Must come before the reader queries, since the reader sees only what has reached the
    // database.
    undo.UpdateDatabase();

    TObjectSpace reader;
    InstallDesignationServices(reader.Services());
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    std::map<QString, om::Object*> values;
    // Keyed by the property's name, which works because each property here got a single value.
    for (om::Object* v : readerSpace.EvaluateList(QStringLiteral("PropValue.allInstances"), nullptr))
        values[TextOf(LinkOf(v, u"propDef"), u"name")] = v;
    // Fatal on purpose: operator[] adds a null entry for a missing name, and the checks below
    // would then dereference it.
    ASSERT_EQ(values.size(), 5u);
    const auto d = [&](const char* name, const char16_t* member) { return values[QString::fromUtf8(name)]->get(member).toDouble(); };
    EXPECT_EQ(IntOf(values["Число"], u"formatType"), 1);
    EXPECT_DOUBLE_EQ(d("Число", u"bu_Origin"), 5.0);
    EXPECT_EQ(IntOf(values["Диапазон"], u"formatType"), 2);
    EXPECT_DOUBLE_EQ(d("Диапазон", u"bu_Min"), 2.0);
    EXPECT_DOUBLE_EQ(d("Диапазон", u"bu_Max"), 5.5);
    EXPECT_EQ(IntOf(values["Допуск"], u"formatType"), 3);
    EXPECT_DOUBLE_EQ(d("Допуск", u"bu_Origin"), 10.0);
    // The limits are stored as absolute numbers, not as deviations: 10 with -0,1 gives 9.9, and 10
    // with 0,2 gives 10.2.
    EXPECT_DOUBLE_EQ(d("Допуск", u"bu_Min"), 9.9);
    EXPECT_DOUBLE_EQ(d("Допуск", u"bu_Max"), 10.2);
    EXPECT_EQ(IntOf(values["Применение"], u"formatType"), 7);
    EXPECT_EQ(TextOf(values["Применение"], u"format"), u"[A],[B,C]"_qs);
    EXPECT_EQ(IntOf(values["Цвет"], u"formatType"), 8);
    // The editor was confirmed untouched, so its defaults are stored: three numbers for the silver
    // colour, then six for the optics.
    EXPECT_EQ(TextOf(values["Цвет"], u"textValue"), u"192.192.192.50.80.100.50.0.0"_qs);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PropValueDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
