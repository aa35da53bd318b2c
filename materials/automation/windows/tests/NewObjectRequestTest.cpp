// "objectnew" as another program asks it over the session bus, on SQLite and PostgreSQL: groups, documents,
// materials, sortaments and instances made from attributes with their duplicate and code checks, the editor a client
// may ask for, and a request that fails leaving nothing of what it began.

#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QSqlQuery>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Holds a small catalogue in which each check can be made to fail or pass: one document group for
// each of three document types, a sortament linked with one of two materials, and two number
// properties of which one sits in a domain 1 group. The tests send requests through New or
// RequestFlat, then compare the answer, the model and the stored rows.
class NewObjectRequestTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // Without a system from the base fixture there is nothing to build the catalogue in, so a
        // skipped or failed start ends here.
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        other = Material(QStringLiteral("Сталь 45"), steels);
        // The last argument is the group type: 1 for material documents, 2 for sortament
        // documents, 4 for TU documents. A document whose class does not match the type of its
        // group is refused.
        matDocs = CreateDocumentGroup(s, QStringLiteral("Документы на материалы"), 1);
        sortDocs = CreateDocumentGroup(s, QStringLiteral("Документы на сортамент"), 2);
        tuDocs = CreateDocumentGroup(s, QStringLiteral("Технические условия"), 4);
        // The fourth argument becomes the document's title; a later check expects to read Круг
        // again after a cancelled change.
        gostSort = CreateDocument(s, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), QStringLiteral("Круг"), sortDocs);
        gostTU = CreateDocument(s, QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), QString(), tuDocs);
        bars = s.create<TSortamentGroup>();
        bars->setName(QStringLiteral("Прокат"));
        circle = ModelCast<TSortament>(CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars));
        circle->setGost_SORT(ModelCast<TGOST_SORT>(gostSort));
        // Only steel is linked with the circle. The other material has no link, so making an
        // instance from it first needs a TU document.
        EnsureSortamentMaterial(circle, steel)->set(u"gost_TU", om::Value(gostTU));
        // The circle's only size; an instance request that asks for another value has nothing to
        // match.
        CreateTypoSize(s, circle, QStringLiteral("10"));
        auto* sizes = s.create<TPropDefGroup>();
        sizes->setName(QStringLiteral("Размеры"));
        // The group lies in domain 1 and passes that on to the diameter placed in it. The second
        // property stays outside any group, so a sortament has to leave it out.
        sizes->setPropDefDomainNative(ModelCast<TPropDefDomain>(space->GetPropDefDomain(1)));
        diameter = NumberProp(QStringLiteral("D"));
        diameter->setPartOf(sizes);
        common = NumberProp(QStringLiteral("RO"));
        Save();
    }
    // Asks the database by SQL and not the model, so it shows what was stored. A failed query or
    // an empty result gives -1, which no COUNT can return and which therefore fails the
    // comparison.
    int Rows(const QString& sql) {
        QSqlDatabase database = db->Open(QStringLiteral("check"));
        QSqlQuery q(database);
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toInt();
    }
    int New(std::initializer_list<std::pair<QString, QVariant>> attributes, QString* message = nullptr) {
        return Request(QStringLiteral("objectnew"), attributes, message);
    }
    // Reads the answer to the last request. An empty string stands for an answer without ObjectID,
    // which is how a request that succeeded but kept nothing shows itself.
    QString NewKey() const {
        const bo::AttributePtr a = query->Response()->Attributes()->Find(QStringLiteral("ObjectID"));
        return a ? a->AsString() : QString();
    }
    // Keeps the value an integer in the variant, where Text would send a string.
    static std::pair<QString, QVariant> Int(const QString& name, int value) { return {name, value}; }

    TMaterialGroup* steels = nullptr;
    TMaterial* steel = nullptr;
    TMaterial* other = nullptr;
    om::Object* matDocs = nullptr;
    om::Object* sortDocs = nullptr;
    om::Object* tuDocs = nullptr;
    om::Object* gostSort = nullptr;
    om::Object* gostTU = nullptr;
    TSortamentGroup* bars = nullptr;
    TSortament* circle = nullptr;
    TPropDef* diameter = nullptr;
    TPropDef* common = nullptr;
};

TEST_P(NewObjectRequestTest, GroupsAndDocumentsWithTheirChecks) {
    QString message;
    // The name differs from the stored one in case only. SQLite's own case folding covers ASCII
    // alone, so Cyrillic names need a comparison that does not rest on it.
    EXPECT_EQ(New({Text("ClassID", "MaterialGroup"), Text("Name", "СТАЛИ")}, &message), 5);
    // The search is case-sensitive, so it passes only if the message quotes the existing name and
    // not the spelling that was sent.
    EXPECT_TRUE(message.startsWith(u'"') && message.endsWith(u"\". Дубликаты недопустимы."_qs) && message.contains(u"Стали"_qs))
        << message.toStdString();
    // No PartOf is given, which would make this a root group; document groups may not be roots,
    // while the material group below may.
    EXPECT_EQ(New({Text("ClassID", "GostGroup"), Text("Name", "Корень")}, &message), 1002);
    EXPECT_EQ(message, u"Нельзя создавать корневую группу документов."_qs);
    // A TU document does not fit into the group of type 1, so the parent check refuses it.
    EXPECT_EQ(New({Text("ClassID", "GOST_TU"), Key("PartOf", matDocs), Text("Name", "ТУ 14-1-1")}, &message), 1003);
    EXPECT_EQ(message, u"Несовместимый тип родительской группы."_qs);

    // A group without a client window and no dialog: made, answered, no error.
    ASSERT_EQ(New({Text("ClassID", "MaterialGroup"), Text("Name", "Сплавы"), Text("Description", "Цветные")}, &message), 0)
        << message.toStdString();
    EXPECT_FALSE(NewKey().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Сплавы'")), 1);
    // The description text is stored as a row of its own, the first in this table.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 1);

    // A second sortament document of the name: 100; a material document reuses the document and its texts change.
    EXPECT_EQ(New({Text("ClassID", "GOST_SORT"), Key("PartOf", sortDocs), Text("Name", "гост 2590-2006")}, &message), 100);
    // Here the message repeats the name as it was sent, in lower case.
    EXPECT_EQ(message, u"гост 2590-2006 уже существует."_qs);
    // The same name is accepted for another document class: the request adds a GOST_Mat proxy to
    // the existing GOST and writes the new title and URL into that shared record.
    ASSERT_EQ(New({Text("ClassID", "GOST_Mat"), Key("PartOf", matDocs), Text("Name", "ГОСТ 2590-2006"),
                   Text("Designation", "Прокат сортовой"), Text("URL", "https://example.org/2590")},
                  &message),
              0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE NAME='ГОСТ 2590-2006'")), 1);
    // Reached through the sortament document, which shows that both proxies share one record: its
    // title was Круг before the request.
    auto* gost = ModelCast<TGOST_Proxy>(gostSort)->gost();
    EXPECT_EQ(gost->title(), u"Прокат сортовой"_qs);
    EXPECT_EQ(gost->url(), u"https://example.org/2590"_qs);
    // Two proxies come from SetUp and the third from the GOST_Mat request; the refused requests
    // added none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY")), 3);

    // A class of the set without a creation step: nothing, no error.
    ASSERT_EQ(New({Text("ClassID", "Context"), Text("Name", "Зима")}, &message), 0);
    EXPECT_TRUE(NewKey().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONTEXT")), 0);
}

TEST_P(NewObjectRequestTest, MaterialsSortamentsAndInstancesWithTheirChecks) {
    QString message;
    ASSERT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 30"), Text("Code", "M-30"),
                   Int("Ability", 0)},
                  &message),
              0)
        << message.toStdString();
    // Looks the object up by the key from the answer, in the system the test itself holds, so the
    // checks see the object as the model has it.
    auto* made = ModelCast<TMaterial>(FindObjectByKey(System(), QStringLiteral("Material"), NewKey()));
    ASSERT_NE(made, nullptr);
    // Ability 0 was sent on purpose: the code has to win over it.
    EXPECT_EQ(made->ability(), 1) << "a material with a code is applicable";
    // The name is new and only the code repeats, so this reaches the code check, which has its own
    // number apart from the 5 for names.
    EXPECT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 31"), Text("Code", "M-30")}, &message), 1004);
    EXPECT_EQ(message, u"Дубликаты кодов недопустимы."_qs);
    EXPECT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "сталь 45")}, &message), 5);

    // A sortament naming no existing material is not kept.
    const int sortaments = Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT"));
    // The first field of a row is the index of its parent row, -1 at the top. The last row points
    // to row 4, SortamentMaterial, and so names one material by its key, with the TU document as
    // its value. The flat form is used because New takes only a plain list without nesting.
    const bus::FlatAttributes noMaterial{{-1, QStringLiteral("ClassID"), QDBusVariant(QStringLiteral("Sortament"))},
                                         {-1, QStringLiteral("PartOf"), QDBusVariant(KeyOf(bars))},
                                         {-1, QStringLiteral("GOST"), QDBusVariant(KeyOf(gostSort))},
                                         {-1, QStringLiteral("Name"), QDBusVariant(QStringLiteral("Квадрат"))},
                                         {-1, QStringLiteral("SortamentMaterial"), QDBusVariant(QString())},
                                         {4, QStringLiteral("VNONE"), QDBusVariant(KeyOf(gostTU))}};
    EXPECT_EQ(RequestFlat(QStringLiteral("objectnew"), noMaterial, &message), 1005);
    EXPECT_EQ(message, u"Не определены материалы для изготовления сортамента."_qs);
    // The row count has to be the one from before the request, so a sortament begun before its
    // materials were checked may not stay.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT")), sortaments);
    // With a material; of the two size properties only that of the sizes' domain is taken.
    bus::FlatAttributes withMaterial = noMaterial;
    // Row 5 now names a real material. The appended PropDef row becomes row 6, which is why both
    // properties give 6 as their parent.
    withMaterial[5].name = KeyOf(steel);
    withMaterial.append({-1, QStringLiteral("PropDef"), QDBusVariant(QString())});
    withMaterial.append({6, KeyOf(diameter), QDBusVariant(QString())});
    withMaterial.append({6, KeyOf(common), QDBusVariant(QString())});
    ASSERT_EQ(RequestFlat(QStringLiteral("objectnew"), withMaterial, &message), 0) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT")), sortaments + 1);
    // Two properties were sent and one is linked. The other is passed over without an error, since
    // the request answered 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTPROPDEF")), 1);
    auto* square = ModelCast<TSortament>(FindObjectByKey(System(), QStringLiteral("Sortament"), NewKey()));
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->propDef().Count(), 1);
    // Compares pointers: within one system the key leads to the same object that SetUp made.
    EXPECT_EQ(square->propDef()[0], diameter);

    // An instance: without a TU document for a material not in the sortament, 6; an unknown size, 1006 - and the
    // material's link made on the way goes with the failure.
    const int pairs = Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL"));
    // Noted before the failing requests, so that a change they leave on the material would show.
    const qint32 ability = other->ability();
    EXPECT_EQ(New({Text("ClassID", "SortamentEx"), Key("Sortament", circle), Key("Material", other), Text("TypoSizeValue", "10")}, &message), 6);
    EXPECT_EQ(message, u"Отсутствует документ на ТУ."_qs);
    // With a TU document the link can be made, so this request gets further than the one before
    // and fails only at size 99, after it has changed something.
    EXPECT_EQ(New({Text("ClassID", "SortamentEx"), Key("Sortament", circle), Key("Material", other), Key("GOST", gostTU),
                   Text("TypoSizeValue", "99")},
                  &message),
              1006);
    EXPECT_EQ(message, u"Не определен типоразмер."_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL")), pairs);
    // The row count covers the database, this covers the model: the link must be gone from both,
    // or a later save could store it.
    EXPECT_EQ(FindSortamentMaterial(circle, other), nullptr);
    // Steel is already linked with the circle, so no TU document is needed.
    ASSERT_EQ(New({Text("ClassID", "SortamentEx"), Key("Sortament", circle), Key("Material", steel), Text("TypoSizeValue", "10"),
                   Text("Code", "K-10")},
                  &message),
              0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE CODE='K-10'")), 1);
    // Steel is applicable once it has an instance; the other material keeps the value noted above,
    // as its requests failed.
    EXPECT_EQ(steel->ability(), 1);
    EXPECT_EQ(other->ability(), ability);
    // The same instance again: 5, and the material's applicability is as it was.
    steel->setAbility(0);
    Save();
    // Ability was set to 0 and saved first, because at 1 a rise left behind by the refused request
    // could not be seen.
    EXPECT_EQ(New({Text("ClassID", "SortamentEx"), Key("Sortament", circle), Key("Material", steel), Text("TypoSizeValue", "10")}, &message), 5);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")), 1);
    EXPECT_EQ(steel->ability(), 0);
}

TEST_P(NewObjectRequestTest, TheEditorDecidesWhetherTheNewObjectStays) {
    QString message;
    // The editor wanted without a client window: 3, nothing made.
    const int materials = Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
    // ShowDialog without a Client attribute is refused before a material is stored.
    EXPECT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 40"), {QStringLiteral("ShowDialog"), true}}, &message), 3);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), materials);

    // The window's handler holds this by reference, so one registered window cancels the first
    // request and accepts the second.
    bool keep = false;
    QString opened;
    // Declared after keep and opened, so it is destroyed before them and the handler does not
    // outlive the variables it refers to.
    TExtensionSet windows(space->Extensions());
    // The handler's result decides whether the new object stays. It also notes the object's name
    // and the mode, which shows what the editor was given to work on.
    windows.Add<TObjectWindow>(QStringLiteral("Material"), [&](om::Object& object, bool update) {
        opened = object.get(u"name").toString() + (update ? u" update"_qs : u" inform"_qs);
        return keep;
    });
    // Cancelling is no error: the code is 0 and only the missing key tells the client that nothing
    // was kept.
    ASSERT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 40"),
                   {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0)
        << message.toStdString();
    // The attributes are already on the object when the editor opens, and it opens for changing,
    // not just for viewing.
    EXPECT_EQ(opened, u"Сталь 40 update"_qs);
    EXPECT_TRUE(NewKey().isEmpty()) << "a cancelled editor answers nothing";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 40'")), 0);
    keep = true;
    // The same name is sent again. Had the cancelled material stayed in the group, the duplicate
    // check would answer 5 here.
    ASSERT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 40"),
                   {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0);
    EXPECT_FALSE(NewKey().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 40'")), 1);
}

TEST_P(NewObjectRequestTest, PropertyGroupsDocumentGroupsAndShapes) {
    QString message;
    // A root property group lives in the domain it is asked for; its name may stand once a domain.
    ASSERT_EQ(New({Text("ClassID", "PropDefGroup"), Text("Name", "Профили"), Int("propdefdomain", 1)}, &message), 0)
        << message.toStdString();
    auto* sizes = ModelCast<TPropDefGroup>(FindObjectByKey(System(), QStringLiteral("PropDefGroup"), NewKey()));
    ASSERT_NE(sizes, nullptr);
    // Both sides are brought to one pointer type to compare identity: it has to be the very domain
    // object and not one like it.
    EXPECT_EQ(static_cast<om::Object*>(sizes->propDefDomainNative()), space->GetPropDefDomain(1));
    // In domain 1 the name is taken, in any case of letters; in domain 0 the same name passes.
    // Domain 4 is refused with 4.
    EXPECT_EQ(New({Text("ClassID", "PropDefGroup"), Text("Name", "профили"), Int("propdefdomain", 1)}, &message), 5);
    ASSERT_EQ(New({Text("ClassID", "PropDefGroup"), Text("Name", "Профили"), Int("propdefdomain", 0)}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(New({Text("ClassID", "PropDefGroup"), Text("Name", "Другие"), Int("propdefdomain", 4)}, &message), 4);
    // A subgroup takes its parent's domain.
    ASSERT_EQ(New({Text("ClassID", "PropDefGroup"), Key("PartOf", sizes), Text("Name", "Диаметры")}, &message), 0);
    // No propdefdomain was sent with the subgroup, so domain 1 can only come from its parent.
    auto* sub = ModelCast<TPropDefGroup>(FindObjectByKey(System(), QStringLiteral("PropDefGroup"), NewKey()));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(static_cast<om::Object*>(sub->propDefDomainNative()), space->GetPropDefDomain(1));

    // A document subgroup takes its parent's kind.
    ASSERT_EQ(New({Text("ClassID", "GostGroup"), Key("PartOf", sortDocs), Text("Name", "Прокат")}, &message), 0)
        << message.toStdString();
    om::Object* inner = FindObjectByKey(System(), QStringLiteral("GostGroup"), NewKey());
    ASSERT_NE(inner, nullptr);
    // The request carried no type; 2 is the type sortDocs was created with.
    EXPECT_EQ(inner->get(u"groupType").toInt(), 2);

    // A group only in a tree of its own kind.
    EXPECT_EQ(New({Text("ClassID", "MaterialGroup"), Key("PartOf", bars), Text("Name", "Чужая")}, &message), 1003);
    // The parent is a sortament group, so a material group under it gets the same answer as a
    // document in a group of the wrong type.
    EXPECT_EQ(message, u"Несовместимый тип родительской группы."_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Чужая'")), 0);

    // Shapes: a shape group needs its shape's parent; the same name twice in a group is refused.
    auto* shapes = System().create<TShapeGroup>();
    // The shape group is made through the model and saved before the requests name it as parent.
    shapes->setName(QStringLiteral("Формы"));
    Save();
    ASSERT_EQ(New({Text("ClassID", "Shape"), Key("PartOf", shapes), Text("Name", "Круг")}, &message), 0) << message.toStdString();
    EXPECT_EQ(New({Text("ClassID", "Shape"), Key("PartOf", shapes), Text("Name", "КРУГ")}, &message), 5);
    // Unlike a material group, a shape cannot stand at the root, so leaving out PartOf is an
    // error.
    EXPECT_EQ(New({Text("ClassID", "Shape"), Text("Name", "Квадрат")}, &message), 2) << "no parent group";
    // Of the three shape requests only the first may leave a row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMEMBER")), 1);
}

TEST_P(NewObjectRequestTest, TooLongTextsAndFailedSavesLeaveNothingBehind) {
    QString message;
    const int materials = Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL"));
    // The code has 51 characters, and the name and URL below have 256. Each is refused with 4
    // before the database has to judge the length.
    EXPECT_EQ(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Сталь 50"), Text("Code", QString(51, u'7'))},
                  &message),
              4);
    EXPECT_EQ(New({Text("ClassID", "MaterialGroup"), Text("Name", QString(256, u'Г'))}, &message), 4);
    EXPECT_EQ(New({Text("ClassID", "GOST_Mat"), Key("PartOf", matDocs), Text("Name", "ГОСТ 1"), Text("URL", QString(256, u'u'))},
                  &message),
              4);
    {
        // The database refuses one material's row.
        QSqlDatabase database = db->Open(QStringLiteral("trigger"));
        QSqlQuery q(database);
        // The two databases need different triggers: SQLite raises the error in the trigger's
        // body, PostgreSQL calls a function. The condition on the name limits the refusal to one
        // material, so that other saves still work.
        if (GetParam() == SqlTestKind::SQLite) {
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER REFUSE_MATERIAL BEFORE INSERT ON MATERIAL WHEN NEW.NAME = "
                                              "'Отказ' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        } else {
            // RETURN NEW lets rows with other names through; the exception is raised only for the
            // refused one.
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE FUNCTION REFUSE_MATERIAL() RETURNS trigger AS $$ BEGIN IF NEW.NAME = "
                                              "'Отказ' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER REFUSE_MATERIAL BEFORE INSERT ON MATERIAL FOR EACH ROW "
                                              "EXECUTE FUNCTION REFUSE_MATERIAL()")));
        }
    }
    // The failure comes from the database during the save, after the checks have passed, so only a
    // code other than 0 is asked for.
    EXPECT_NE(New({Text("ClassID", "Material"), Key("PartOf", steels), Text("Name", "Отказ")}, &message), 0);
    // A transaction left open would take in the next changes, or undo them with its own.
    EXPECT_FALSE(space->UndoManager()->InTransaction());
    // A later save works and stores nothing of the failed request.
    Group(QStringLiteral("Потом"));
    // If the refused material were still waiting to be stored, this save would run into the
    // trigger again.
    Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Потом'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), materials);
    // The row counts say nothing about memory, so the group's parts are searched too: the failed
    // material must not hang in the tree.
    for (TAbsTreeElement* part : steels->parts()) EXPECT_NE(part->name(), u"Отказ"_qs);
}

TEST_P(NewObjectRequestTest, ACancelledEditorTakesBackTheDocumentItsTextsAndDescription) {
    QString message;
    bool keep = false;
    TExtensionSet windows(space->Extensions());
    // Registered for GOST_Proxy while the requests create GOST_Mat and GOST_TU, so one window
    // serves both classes.
    windows.Add<TObjectWindow>(QStringLiteral("GOST_Proxy"), [&](om::Object&, bool) { return keep; });
    // A new document, cancelled: no document row.
    ASSERT_EQ(New({Text("ClassID", "GOST_Mat"), Key("PartOf", matDocs), Text("Name", "ГОСТ 4543-2016"),
                   {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0)
        << message.toStdString();
    EXPECT_TRUE(NewKey().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE NAME='ГОСТ 4543-2016'")), 0);
    // A reused document, cancelled: its title stays.
    TGOST* gost = ModelCast<TGOST_Proxy>(gostSort)->gost();
    // This request writes a new title and a description into a record that existed before it.
    // Cancelling therefore has to restore old values, where the request above only had to drop a
    // new object.
    ASSERT_EQ(New({Text("ClassID", "GOST_Mat"), Key("PartOf", matDocs), Text("Name", "ГОСТ 2590-2006"), Text("Designation", "Другое"),
                   Text("Description", "Текст"), {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0);
    // Checked in the model here and in the stored row below, since either could keep the new title
    // alone.
    EXPECT_EQ(gost->title(), u"Круг"_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST WHERE TITLE='Круг'")), 1);
    // The description was made for the cancelled request only, so its row may not remain.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 0);
    // Kept: the description is made once; a second text replaces it rather than leaving a row without owner.
    keep = true;
    ASSERT_EQ(New({Text("ClassID", "GOST_Mat"), Key("PartOf", matDocs), Text("Name", "ГОСТ 2590-2006"), Text("Description", "Текст"),
                   {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0)
        << message.toStdString();
    // The third request under this name keeps its text. The count of 1 also shows that the
    // cancelled one added nothing late.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 1);
    // A TU document of the same name shares the same record, which already has a description, so
    // this text has to go into the existing row.
    ASSERT_EQ(New({Text("ClassID", "GOST_TU"), Key("PartOf", tuDocs), Text("Name", "ГОСТ 2590-2006"), Text("Description", "Новый текст"),
                   {QStringLiteral("ShowDialog"), true}, {QStringLiteral("Client"), 0}},
                  &message),
              0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM DESCRIPTION")), 1);
}

// Each scenario runs once per database kind, which matters most for the trigger and letter-case
// checks, where the kinds differ.
INSTANTIATE_TEST_SUITE_P(Kinds, NewObjectRequestTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
