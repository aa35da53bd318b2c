// The classification engine over the stand-in classification library, in an object space on SQLite and PostgreSQL.

#include "materials/space/tests/SpaceFixture.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ClassificationEngine.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/OwnDataHome.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace materials::spacetest {
namespace {

// Exercises the classification engine against a demonstration library whose data is an XML file,
// from key and record helpers up to whole saves. Most cases register a library and a routine in
// the test database, connect an object space to it, fetch objects by external key and compare them
// with the sample data. An external key is the routine's three-character code followed by the
// library's own key, so ABCN1 is N1 under routine ABC. The order matters: the data file is named
// in the environment and the registration saved before the space connects. Changes made in the
// space are checked in the data file, in database rows, or in both.
const char* const kEngineUnits = R"(<MNatureCol><MNature ID="LEN" Name="Длина"><MUnitCol><BasicUnit ID="M" Name="метр"/>
</MUnitCol></MNature></MNatureCol>)";

// A file that cannot be opened gives a null string, which compares equal to the text of an empty
// file.
QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Holds one data file and one object space per case. Register writes through the fixture's own
// persistence, while Connect builds a separate space on the same database, so a registration has
// to be saved before the space can find it. Cases that need altered data call WriteData again
// before Connect, or later to let the library report something new.
class SpaceClassifierTest : public SpaceTest {
protected:
    // The data home is set before the base SetUp, so that whatever opens the trace log from there
    // on finds the test's own folder.
    void SetUp() override {
        // The trace log, read back by the cases, lies in the user's data folder.
        suite::testing::UseOwnDataHome();
        SpaceTest::SetUp();
        // A skip in the base SetUp returns from that method alone, so this one has to stop by
        // itself before it uses what the base did not prepare.
        if (IsSkipped()) return;
        // The core object is reached through a global accessor, so an error text left by an
        // earlier case could otherwise show up in the message of a failed Connect.
        GetCoreObject().SetError(QString(), false);
        ASSERT_TRUE(dir.isValid());
        dataFile = dir.filePath(QStringLiteral("data.xml"));
        // No replacements: the unchanged sample is in place for a case that does not call
        // WriteData itself.
        WriteData({});
    }
    void TearDown() override {
        // The space goes before the base TearDown, because it is connected to the database that
        // the base fixture provides.
        space.reset();
        ::unsetenv("CLASSIFIER_DATA");
        SpaceTest::TearDown();
    }
    // The sample data with the replacements, as the library's data file.
    void WriteData(const std::vector<std::pair<QString, QString>>& replacements) {
        // Each call starts from the sample again, so the replacements of an earlier call do not
        // add up with the new ones.
        QString text = ReadText(QStringLiteral(CLASSIFIER_SAMPLE));
        // Pairs are applied in order and each replaces every occurrence of its text, so a pattern
        // has to carry enough of its surroundings to hit just the intended entry. A pattern that
        // matches nothing leaves the text unchanged without any error.
        for (const auto& [from, to] : replacements) text.replace(from, to);
        QFile f(dataFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // Another file name makes the library read it again.
        const QString name = dataFile + QString::number(++generation);
        // QFile::copy does not overwrite an existing file, so the target is removed first. The
        // generation number makes the names data.xml1, data.xml2 and so on.
        QFile::remove(name);
        QFile::copy(dataFile, name);
        ::setenv("CLASSIFIER_DATA", name.toLocal8Bit().constData(), 1);
        // This copy is the file the library reads and writes back, so cases look for saved changes
        // in `current` and not in dataFile.
        current = name;
    }
    // The library registered (enabled) with a routine of the code, active when `active`.
    void Register(const QString& fileName, const QString& code = QStringLiteral("ABC"), bool active = true) {
        // Objects are created and saved through the fixture's own system, not through the space,
        // which need not exist yet.
        auto* library = static_cast<TClassificationLibrary*>(Create(u"ClassificationLibrary"));
        library->setFileName(fileName);
        library->setOptions(0x8000);
        auto* routine = static_cast<TClassificationRoutine*>(Create(u"ClassificationRoutine"));
        routine->setCode(code);
        routine->setName(QStringLiteral("Демонстрация"));
        routine->setOptions(active ? 0x4000 : 0);
        // Ties the routine to its library, and the loop below ties both filters to the routine;
        // without these links the dispatcher could not get from the active library to its routine
        // and filters.
        routine->set(u"classificationLibrary", library);
        // The order counts: INS is created first, and a case below enables it as filters()[0].
        for (const char* filter : {"INS", "MAT"}) {
            om::Object* f = Create(u"ClassificationFilter");
            f->set(u"code", QString::fromLatin1(filter));
            f->set(u"name", QString::fromLatin1(filter));
            f->set(u"classificationRoutine", routine);
        }
        persistence->Save();
    }
    // Opening the registered library is part of connecting, so Register must have saved its
    // objects by now. The callbacks and the library folder are set before space->Connect() because
    // the connection may already ask for them. A failed assertion here ends this helper but not
    // the calling case.
    void Connect() {
        space = std::make_unique<TObjectSpace>();
        // The space gets its own connection to the database that the fixture's db holds, so both
        // see the same saved rows.
        space->SetConnection(ReadConnectionString(db->ConnectionString()));
        space->UserAccountName = [] { return QStringLiteral("host\\tester"); };
        // A catalogue of a single quantity, length, with a single unit, the metre, takes the place
        // of a real units catalogue, so the cases need no units file.
        space->UnitsCatalogue = [] { return QString::fromUtf8(kEngineUnits); };
        space->ClassifierLibraryFolder = QStringLiteral(CLASSIFIER_FOLDER);
        ASSERT_TRUE(space->Connect()) << GetCoreObject().ErrorText().toStdString();
    }
    // Runs an OCL expression in the space and unwraps the resulting collection into object
    // pointers. The objects belong to the space, so the pointers must not be used after it is
    // reset.
    std::vector<om::Object*> Evaluate(const QString& text) {
        std::vector<om::Object*> result;
        const om::ocl::Value found = space->Evaluator()->Evaluate(text);
        for (const om::ocl::Value& v : found.elements())
            result.push_back(om::ocl::RuntimeModel::object(v.toObject()));
        return result;
    }
    // Dereferences the space and its engine directly, so it may be called only after Connect has
    // succeeded.
    TClassificationEngine& Engine() { return *space->ClassificationEngine(); }
    // The result is dereferenced at once, so the name has to be a class of the model.
    const om::ClassInfo& SpaceClass(QStringView name) { return *space->GetSystem()->typeSystem().classInfo(name); }
    // Asks the engine for the object of a prefixed key. The result is null when no library is open
    // or the library does not know the key, so cases that use it further check it first where that
    // is in question.
    om::Object* Object(QStringView cls, const QString& extKey) { return Engine().ObjectByExternalKey(SpaceClass(cls), extKey); }
    void Save() {
        space->UndoManager()->Start();
        space->UndoManager()->Commit();
        space->UpdateDatabase();
    }
    // Returns the whole log as it is at the moment of the call, so it has to be read after the
    // step whose message is expected.
    QString Trace() const { return ReadText(GetTracer().FileName()); }

    TScriptedMessageService boxes;
    // Declared after boxes and therefore destroyed before it, so the scope does not outlive the
    // message service it refers to.
    TMessageServiceScope scope{boxes};
    // QTemporaryDir deletes the folder with its contents when the fixture object is destroyed,
    // including each generation of the data file.
    QTemporaryDir dir;
    QString dataFile;
    QString current;
    int generation = 0;
    // Declared last, so it would be destroyed first; TearDown normally resets it earlier still.
    std::unique_ptr<TObjectSpace> space;
};

// Covers the static helpers, which need neither a database nor a library. They turn library keys
// into external keys and back, build the SQL condition for a number of keys, and decode the
// fixed-size records in which definitions arrive.
TEST(SpaceClassifierKeysTest, KeysAndTheConditionOfTheirRows) {
    EXPECT_EQ(TClassificationEngine::StripRoutinePrefix(QStringLiteral("ABC17")), u"17");
    // Two characters cannot hold the three-character prefix, so nothing is left.
    EXPECT_EQ(TClassificationEngine::StripRoutinePrefix(QStringLiteral("AB")), QString());
    // 303 characters less the prefix leave 300, which are then cut to 255.
    EXPECT_EQ(TClassificationEngine::StripRoutinePrefix(QStringLiteral("ABC") + QString(300, u'x')).size(), 255);
    EXPECT_EQ(TClassificationEngine::MakeExternalKeyID(QStringLiteral("17")), u"EK_17");
    // One placeholder per key: the count shapes the condition, and the keys themselves are bound
    // separately.
    EXPECT_EQ(TClassificationEngine::InternalRowsCondition(2), u"EXTKEY IN (?, ?)");
    EXPECT_EQ(TClassificationEngine::InternalRowsCondition(1), u"EXTKEY IN (?)");
    // Fields are read to their first zero or 256 bytes at most.
    char field[300];
    // No zero byte anywhere in the 300, so the length limit alone ends the reading, at 256.
    std::memset(field, 'a', sizeof field);
    EXPECT_EQ(TClassificationEngine::FieldText(field).size(), 256);
    field[3] = '\0';
    EXPECT_EQ(TClassificationEngine::FieldText(field), u"aaa");
    // Texts are UTF-8 as Qt reads it (a byte order mark skipped, a broken sequence replaced); an empty field is an
    // empty text, not a null one.
    for (const char* text : {"Сталь 20", "\xEF\xBB\xBF" "abc", "Ст\xD0", "a\xFF\xFE" "b", "\xF0\x9F\x98\x80 x"}) {
        // Cleared for each text, as a shorter text would otherwise be followed by the rest of a
        // longer one before it.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, text, std::strlen(text));
        EXPECT_EQ(TClassificationEngine::FieldText(field), QString::fromUtf8(text)) << text;
    }
    field[0] = '\0';
    EXPECT_TRUE(TClassificationEngine::FieldText(field).isEmpty());
    EXPECT_FALSE(TClassificationEngine::FieldText(field).isNull());
    // A definition record: name, options, type, code, priority, category.
    QByteArray record(TClassificationEngine::RecordSize(QStringLiteral("ExternalPropDef")), '\0');
    // Three texts of 256 bytes and three numbers of 4 bytes: 768 + 12 = 780, without padding
    // between them.
    EXPECT_EQ(record.size(), 780);
    std::memcpy(record.data(), "Плотность", std::strlen("Плотность"));
    const qint32 type = 7;
    // The name takes bytes 0 to 255 and the options 256 to 259, so the type starts at 260.
    std::memcpy(record.data() + 260, &type, 4);
    // Cut to 300 bytes, the record ends inside the code field, which starts at 264. The priority
    // at 520 and the category at 524 are gone entirely; they must decode as zero and an empty text
    // instead of being read past the end.
    const TClassificationRecordFields fields = TClassificationEngine::DecodeRecord(QStringLiteral("ExternalPropDef"), record.left(300));
    EXPECT_EQ(fields.Texts, (QStringList{QStringLiteral("Плотность"), QString(), QString()}));
    EXPECT_EQ(fields.Numbers, (std::vector<qint32>{0, 7, 0}));
}

// A library is named by a bare file name, with or without a .dll or .so ending, and is looked for
// in the given folder. A name that carries a path, a drive or nothing at all gives an empty result
// and a reason, and so does a plain name that has no file there.
TEST(SpaceClassifierKeysTest, LibraryNamesOutsideTheFolderAreRefused) {
    QString refusal;
    const QString folder = QStringLiteral(CLASSIFIER_FOLDER);
    EXPECT_FALSE(TClassificationEngine::LibraryFile(folder, QStringLiteral("Classifier"), refusal).isEmpty());
    EXPECT_FALSE(TClassificationEngine::LibraryFile(folder, QStringLiteral("Classifier.dll"), refusal).isEmpty());
    EXPECT_FALSE(TClassificationEngine::LibraryFile(folder, QStringLiteral("Classifier.so"), refusal).isEmpty());
    for (const char* name : {"", "../classifiers/Classifier", "/usr/lib/Classifier.so", "..", "sub\\Classifier",
                             "C:Classifier.dll", "Missing"}) {
        // Emptied each time, so that the reason given for one name cannot stand in for a missing
        // reason on the next.
        refusal.clear();
        EXPECT_TRUE(TClassificationEngine::LibraryFile(folder, QString::fromUtf8(name), refusal).isEmpty()) << name;
        EXPECT_FALSE(refusal.isEmpty()) << name;
    }
}

// The registered name contains a path, so the library is refused while the space still connects.
// The engine then acts as an empty classifier: queries find nothing, commands and creation are
// declined, and saving works on the database alone.
TEST_P(SpaceClassifierTest, WithoutAnOpenLibraryThereIsNoDataAndNothingIsWritten) {
    Register(QStringLiteral("../classifiers/Classifier"));
    Connect();
    EXPECT_TRUE(Trace().contains(u"Библиотека классификатора \"../classifiers/Classifier\" не открыта"_qs)) << Trace().toStdString();
    EXPECT_TRUE(Evaluate(QStringLiteral("ClassificationNode.allInstances->select(partOfG=nil)")).empty());
    EXPECT_EQ(Object(u"ClassificationNode", QStringLiteral("ABCN1")), nullptr);
    auto* dispatcher = ModelCast<TClassificationDispatcher>(space->ClassificationDispatcher());
    EXPECT_EQ(dispatcher->activeLibrary(), nullptr);
    EXPECT_FALSE(dispatcher->CanCreateObject(QStringLiteral("ClassificationNode"), QString()));
    EXPECT_FALSE(dispatcher->ExecuteCommand(QStringLiteral("SetFilterOn"), QStringLiteral("MAT"), nullptr));
    QString constraints = QStringLiteral("kept");
    // With no library to ask, a value counts as valid, and the caller's constraints text must stay
    // untouched; the preset "kept" shows that it is not even cleared.
    EXPECT_TRUE(dispatcher->ValidateValue(QString(), QStringLiteral("ABCV1"), QStringLiteral("x"), constraints));
    EXPECT_EQ(constraints, u"kept");
    // A node saved now reaches the database only; the library's file is as it was.
    const QString before = ReadText(current);
    space->UndoManager()->Start();
    om::Object* node = space->GetSystem()->create(u"ClassificationNode");
    node->set(u"name", QStringLiteral("Новая группа"));
    space->UndoManager()->Commit();
    space->UpdateDatabase();
    EXPECT_EQ(ReadText(current), before);
}

// Walks the tree from the roots down to the leaves and checks that each object carries the
// prefixed key, its own field values and the link back to its parent. It then checks that filters
// take effect once the tree is read again.
TEST_P(SpaceClassifierTest, KeysCarryTheRoutinePrefixAndRootsHaveNoParent) {
    Register(QStringLiteral("Classifier"));
    Connect();
    auto* dispatcher = ModelCast<TClassificationDispatcher>(space->ClassificationDispatcher());
    ASSERT_NE(dispatcher->activeLibrary(), nullptr);
    EXPECT_NE(dispatcher->activeLibrary()->dllHandle(), 0);
    // A root is a node without a parent. Sorting by name fixes the order, so the roots can be
    // checked by index.
    const std::vector<om::Object*> roots = Evaluate(QStringLiteral("ClassificationNode.allInstances->select(partOfG=nil)->orderby(name)"));
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0]->get(u"extKey").toString(), u"ABCN1");
    EXPECT_EQ(roots[0]->get(u"name").toString(), u"Материалы");
    EXPECT_EQ(roots[2]->get(u"name").toString(), u"Цветные металлы и сплавы");
    // Child nodes and leaves through the multi links, read on first use.
    std::vector<om::Object*> children = roots[0]->list(u"partsG").items();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->get(u"partOfG").toObject(), roots[0]);
    std::vector<om::Object*> leaves = children[0]->list(u"partsM").items();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[1]->get(u"extKey").toString(), u"ABCL2");
    EXPECT_EQ(leaves[1]->get(u"designation").toString(), u"Сталь 20");
    EXPECT_EQ(leaves[1]->get(u"code").toString(), u"M1050-20");
    EXPECT_EQ(leaves[1]->get(u"extClassID").toString(), u"MATERIAL");
    EXPECT_EQ(leaves[1]->get(u"partOfM").toObject(), children[0]);
    // The object ID is built from the library's own key: ABCL2 loses its prefix and L2 becomes
    // EK_L2.
    EXPECT_EQ(leaves[1]->get(u"objectID").toString(), u"EK_L2");
    // Leaves read one after another keep each its own class id and code, an empty code read as an empty text.
    for (const auto& [key, classId, code] : {std::tuple{u"ABCL1", u"MATERIAL", u"M1050-10"},
                                             std::tuple{u"ABCL16", u"SORTAMENTEX", u""},
                                             std::tuple{u"ABCL3", u"MATERIAL", u"M1050-35"}}) {
        om::Object* leaf = Object(u"ClassificationLeaf", QString::fromUtf16(key));
        ASSERT_NE(leaf, nullptr) << QString::fromUtf16(key).toStdString();
        EXPECT_EQ(leaf->get(u"extClassID").toString(), QString::fromUtf16(classId));
        EXPECT_EQ(leaf->get(u"code").toString(), QString::fromUtf16(code));
        EXPECT_FALSE(leaf->get(u"code").toString().isNull());
    }
    // Reading the classifier makes nothing to save.
    EXPECT_EQ(space->GetSystem()->dirtyCount(), 0);
    // Filters of the routine narrow what the library lists.
    dispatcher->activeRoutine()->filters()[0]->setEnabled(true);  // INS
    dispatcher->ApplyFilters();
    // The lists read so far are kept by the space, so after the filters change they must be
    // invalidated before the library is asked again; the same holds after DiscardFilters. With INS
    // on, the group's four leaves drop to none and then come back.
    space->ClassificationEngine()->InvalidateClassifierTree();
    EXPECT_TRUE(children[0]->list(u"partsM").isEmpty());
    dispatcher->DiscardFilters();
    space->ClassificationEngine()->InvalidateClassifierTree();
    EXPECT_EQ(children[0]->list(u"partsM").count(), 4);
}

// The library is open here but its routine is inactive, so there is no code to put before a key.
// The prefixed key comes out empty, and the nodes the library lists are left out instead of
// appearing under bare keys.
TEST_P(SpaceClassifierTest, KeysDeliveredWithoutAnActiveRoutineAreDropped) {
    Register(QStringLiteral("Classifier"), QStringLiteral("ABC"), false);
    Connect();
    EXPECT_NE(ModelCast<TClassificationDispatcher>(space->ClassificationDispatcher())->activeLibrary(), nullptr);
    EXPECT_TRUE(Evaluate(QStringLiteral("ClassificationNode.allInstances")).empty());
    EXPECT_EQ(space->ClassificationEngine()->AddRoutinePrefix(QStringLiteral("17")), QString());
}

// What the engine keeps of the active library and routine follows their changes: another routine made active,
// its code changed, no routine active, the library closed.
TEST_P(SpaceClassifierTest, TheActiveRoutineAndLibraryFollowTheirChanges) {
    Register(QStringLiteral("Classifier"));
    Connect();
    TClassificationEngine& engine = Engine();
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), u"ABC17");
    auto* dispatcher = ModelCast<TClassificationDispatcher>(space->ClassificationDispatcher());
    TClassificationLibrary* library = dispatcher->activeLibrary();
    ASSERT_NE(library, nullptr);
    auto* other = static_cast<TClassificationRoutine*>(space->GetSystem()->create(u"ClassificationRoutine"));
    other->setCode(QStringLiteral("XYZ"));
    other->set(u"classificationLibrary", library);
    // Making this routine active displaces the ABC routine, as the next prefix shows.
    other->setActive(true);
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), u"XYZ17");
    // The same library object N1 is now reached under the new prefix, because the prefix is
    // stripped before the library is asked.
    EXPECT_EQ(Object(u"ClassificationNode", QStringLiteral("XYZN1"))->get(u"name").toString(), u"Материалы");
    other->setCode(QStringLiteral("XY2"));
    // The new code ends in a digit, so XY2 and 17 join to XY217; the prefix is told apart by its
    // length of three, not by its letters.
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), u"XY217");
    other->setActive(false);
    // Deactivating does not bring the ABC routine back: no routine is active and the prefix is
    // gone.
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), QString());
    other->setActive(true);
    engine.CloseLibrary(*library);
    // The routine is still marked active, but without an open library it supplies no prefix.
    // Opening the library again is enough to restore both the prefix and the lookup.
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), QString());
    EXPECT_EQ(Object(u"ClassificationNode", QStringLiteral("XY2N2")), nullptr);
    EXPECT_TRUE(engine.OpenLibrary(*library));
    EXPECT_EQ(engine.AddRoutinePrefix(QStringLiteral("17")), u"XY217");
    EXPECT_NE(Object(u"ClassificationNode", QStringLiteral("XY2N2")), nullptr);
}

// Works on the fixture's own persistence without an engine or library: rows are stored, the system
// is reopened, and the condition is used with its keys passed as bound values.
TEST_P(SpaceClassifierTest, RowsOfKeysAreSelectedByBoundKeys) {
    for (const char* key : {"ABC001", "ABC002", "ABC003", "AB'C'4"}) {
        om::Object* leaf = system->loadOutsideObject(Class(u"ClassificationLeaf"));
        leaf->set(u"extKey", QString::fromLatin1(key));
    }
    persistence->Save();
    Reopen();
    const QString condition = TClassificationEngine::InternalRowsCondition(2);
    std::vector<om::Object*> two = persistence->LoadWhere(Class(u"ClassificationLeaf"), condition, {u"ABC001"_qs, u"ABC002"_qs});
    ASSERT_EQ(two.size(), 2u);
    QStringList keys;
    for (om::Object* o : two) keys << system->heldValue(o, o->memberInfo(u"extKey")).toString();
    // The query sets no order for its rows, so the keys are sorted before the comparison.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"ABC001"_qs, u"ABC002"_qs}));
    std::vector<om::Object*> quoted = persistence->LoadWhere(Class(u"ClassificationLeaf"),
                                                             TClassificationEngine::InternalRowsCondition(1), {u"AB'C'4"_qs});
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(system->heldValue(quoted[0], quoted[0]->memberInfo(u"extKey")).toString(), u"AB'C'4");
    // Pasted into the SQL text, this key would close the list and add a condition true for every
    // row. Bound, it is compared as one whole text, which no row holds.
    EXPECT_TRUE(persistence->LoadWhere(Class(u"ClassificationLeaf"), TClassificationEngine::InternalRowsCondition(1),
                                       {u"ABC001') OR ('1'='1"_qs}).empty());
}

// Alters three entries of the sample to cover the conversion of record fields: a property type
// changed to 7, a number with a decimal comma, and a text where a number is expected.
TEST_P(SpaceClassifierTest, RecordsAreReadAsTheLibraryWritesThem) {
    // The comma set here decides how number texts are read, so "12,5" becomes 12.5 below.
    TDecimalSeparatorScope separator(u',');
    WriteData({{u"name=\"Примечание\" code=\"NOTE\" category=\"C3\" type=\"2\""_qs,
                u"name=\"Примечание\" code=\"NOTE\" category=\"C3\" type=\"7\""_qs},
               {u"definition=\"D1\" value=\"7856\""_qs, u"definition=\"D1\" value=\"12,5\""_qs},
               {u"definition=\"D1\" value=\"7859\""_qs, u"definition=\"D1\" value=\"много\""_qs}});
    Register(QStringLiteral("Classifier"));
    Connect();
    EXPECT_EQ(Object(u"ExternalPropDef", QStringLiteral("ABCD4"))->get(u"propType").toInt(), 2);
    EXPECT_EQ(Object(u"ExternalPropDef", QStringLiteral("ABCD5"))->get(u"propType").toInt(), 3);
    om::Object* density = Object(u"ExternalPropDef", QStringLiteral("ABCD1"));
    EXPECT_EQ(density->get(u"name").toString(), u"Плотность");
    EXPECT_EQ(density->get(u"options").toInt(), 2);
    EXPECT_EQ(density->get(u"category").toObject()->get(u"name").toString(), u"Физико-механические свойства");
    om::Object* steel10 = Object(u"ClassificationLeaf", QStringLiteral("ABCL1"));
    std::vector<om::Object*> props = steel10->list(u"externalProp").items();
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0]->get(u"externalPropDef").toObject(), density);
    EXPECT_EQ(props[0]->get(u"classificationLeaf").toObject(), steel10);
    EXPECT_DOUBLE_EQ(props[0]->get(u"numberOriginal").toDouble(), 12.5);
    // A null inhFrom marks a value as the leaf's own; an inherited one, as below, names the node
    // it comes from.
    EXPECT_EQ(props[0]->get(u"inhFrom").toObject(), nullptr);
    // Inherited from the root node, an enumeration value.
    EXPECT_EQ(props[2]->get(u"inhFrom").toObject(), Object(u"ClassificationNode", QStringLiteral("ABCN1")));
    EXPECT_EQ(props[2]->get(u"enumValue").toObject()->get(u"value").toString(), u"Сталь");
    EXPECT_EQ(props[2]->get(u"display").toString(), u"Сталь");
    om::Object* steel20 = Object(u"ClassificationLeaf", QStringLiteral("ABCL2"));
    // "много" is not a number, so the numeric field falls back to 0.0 while the text is kept as it
    // was delivered.
    EXPECT_DOUBLE_EQ(steel20->list(u"externalProp").at(0)->get(u"numberOriginal").toDouble(), 0.0);
    EXPECT_EQ(steel20->list(u"externalProp").at(0)->get(u"value").toString(), u"много");
    // The enumeration values of a definition.
    EXPECT_EQ(Object(u"ExternalPropDef", QStringLiteral("ABCD3"))->list(u"externalEnum").count(), 2);
}

// A leaf already linked keeps its owner when its fields are read again, even if the library by
// then names another parent; ordinary fields such as the code do take the new value.
TEST_P(SpaceClassifierTest, ReadingAgainKeepsTheOwnerOfALeaf) {
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* leaf = Object(u"ClassificationLeaf", QStringLiteral("ABCL2"));
    om::Object* owner = leaf->get(u"partOfM").toObject();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->get(u"extKey").toString(), u"ABCN11");
    // The library now reports another parent and another code.
    WriteData({{u"key=\"L2\" parent=\"N11\" code=\"M1050-20\""_qs, u"key=\"L2\" parent=\"N12\" code=\"NEW-20\""_qs}});
    // Without this the space could go on answering from what it read before the data changed.
    Engine().InvalidateClassifierTree();
    for (const om::MemberInfo* m : leaf->classInfo().members)
        if (m->external) space->GetSystem()->refetch(leaf, *m);
    EXPECT_EQ(leaf->get(u"code").toString(), u"NEW-20");
    EXPECT_EQ(leaf->get(u"partOfM").toObject(), owner);
}

// Keys outside ASCII are listed, read and linked as the others: the node's leaves, a leaf's values and its owner.
TEST_P(SpaceClassifierTest, KeysInOtherLettersAreReadAndLinkedAsTheOthers) {
    // The quotes in the patterns confine them to whole keys, so N1 is not touched by the change to
    // N11. Entries that name the node as their parent carry the same quoted key and change along
    // with it, which keeps the links intact.
    WriteData({{u"\"N11\""_qs, u"\"Н11\""_qs}, {u"\"L2\""_qs, u"\"Л2\""_qs}});
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* node = Object(u"ClassificationNode", QStringLiteral("ABCН11"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get(u"name").toString(), u"Стали качественные конструкционные");
    std::vector<om::Object*> leaves = node->list(u"partsM").items();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[1]->get(u"extKey").toString(), u"ABCЛ2");
    EXPECT_EQ(leaves[1]->get(u"designation").toString(), u"Сталь 20");
    EXPECT_EQ(leaves[1]->get(u"partOfM").toObject(), node);
    EXPECT_EQ(leaves[0]->get(u"partOfM").toObject(), node);
    EXPECT_EQ(node->get(u"partOfG").toObject()->get(u"extKey").toString(), u"ABCN1");
    std::vector<om::Object*> props = leaves[1]->list(u"externalProp").items();
    ASSERT_EQ(props.size(), 4u);  // two of its own, two inherited
    for (om::Object* prop : props) EXPECT_EQ(prop->get(u"classificationLeaf").toObject(), leaves[1]);
}

// A leaf's owner is the object its key finds when the leaf is read: after the owner was deleted a new one of the
// key, after it was brought back the owner again; leaves of two nodes read in turn each get their own.
TEST_P(SpaceClassifierTest, ALeafIsLinkedToTheObjectItsKeyFindsWhenItIsRead) {
    Register(QStringLiteral("Classifier"));
    Connect();
    om::System& system = *space->GetSystem();
    om::Object* node = Object(u"ClassificationNode", QStringLiteral("ABCN11"));
    EXPECT_EQ(Object(u"ClassificationLeaf", QStringLiteral("ABCL1"))->get(u"partOfM").toObject(), node);
    // L5 belongs to another node and is read between L1 and L2, so an owner remembered from the
    // previous leaf without comparing keys would give L2 the wrong one.
    om::Object* other = Object(u"ClassificationLeaf", QStringLiteral("ABCL5"))->get(u"partOfM").toObject();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, node);
    EXPECT_EQ(Object(u"ClassificationLeaf", QStringLiteral("ABCL2"))->get(u"partOfM").toObject(), node);

    system.deleteObject(node);
    // The deleted node must not be handed out as an owner, so the key ABCN11 now yields a second
    // object with the same key.
    om::Object* again = Object(u"ClassificationLeaf", QStringLiteral("ABCL3"))->get(u"partOfM").toObject();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, node);
    EXPECT_FALSE(again->isDeleted());
    EXPECT_EQ(again->get(u"extKey").toString(), u"ABCN11");

    system.restoreObject(node);
    EXPECT_EQ(Object(u"ClassificationLeaf", QStringLiteral("ABCL4"))->get(u"partOfM").toObject(), node);
}

// Changes a name, changes a value and adds a node in one save, then looks for the results in the
// library's file, in the database and in the objects themselves.
TEST_P(SpaceClassifierTest, SavedChangesReachTheLibrary) {
    TDecimalSeparatorScope separator(u',');
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* node = Object(u"ClassificationNode", QStringLiteral("ABCN3"));
    om::Object* circle = Object(u"ClassificationLeaf", QStringLiteral("ABCL16"));
    EXPECT_EQ(circle->get(u"designation").toString(), u"Круг 20 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-2013");
    om::Object* diameter = circle->list(u"externalProp").at(0);
    ASSERT_DOUBLE_EQ(diameter->get(u"numberOriginal").toDouble(), 20.0);
    // The three changes share one undo block, committed before the database is updated.
    space->UndoManager()->Start();
    node->set(u"name", QStringLiteral("Прокат стальной"));
    diameter->set(u"numberOriginal", 22.5);
    om::Object* added = space->GetSystem()->create(u"ClassificationNode");
    added->set(u"name", QStringLiteral("Шестигранник"));
    // The parent link reaches the library as its own key: ABCN3 is written as parent N3, without
    // the prefix.
    added->set(u"partOfG", node);
    space->UndoManager()->Commit();
    space->UpdateDatabase();
    const QString text = ReadText(current);
    EXPECT_TRUE(text.contains(u"name=\"Прокат стальной\""_qs));
    // The number is written with the separator in force, so 22.5 becomes "22,5".
    EXPECT_TRUE(text.contains(u"value=\"22,5\""_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"name=\"Шестигранник\" parent=\"N3\""_qs));
    // The leaf's designation follows the value; the new node has its key and its row.
    EXPECT_EQ(circle->get(u"designation").toString(), u"Круг 22,5 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-2013");
    // The new node had no key when it was created; the library assigns one during the save, and
    // the space puts the routine's prefix before it.
    EXPECT_TRUE(added->get(u"extKey").toString().startsWith(u"ABCN"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICATIONNODE WHERE EXTKEY = '%1'")
                        .arg(added->get(u"extKey").toString())),
              1);
    EXPECT_EQ(space->GetSystem()->dirtyCount(), 0);
    // A library object that was changed has its row now.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICATIONNODE WHERE EXTKEY = 'ABCN3'")), 1);
}

// A save that its checks refuse (here a text longer than its column) writes nothing to the library either: the
// library hears of a save only once the database takes it.
TEST_P(SpaceClassifierTest, ARefusedSaveLeavesTheLibraryAsItWas) {
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* node = Object(u"ClassificationNode", QStringLiteral("ABCN3"));
    ASSERT_NE(node, nullptr);
    const QString before = ReadText(current);
    node->set(u"name", QStringLiteral("Прокат стальной"));
    om::Object* added = space->GetSystem()->create(u"ClassificationNode");
    added->set(u"name", QStringLiteral("Шестигранник"));
    added->set(u"partOfG", node);
    om::Object* material = space->GetSystem()->create(u"Material");
    // The text that is too long sits in an object unrelated to the classifier, so the refusal
    // concerns the save as a whole and not the node's data.
    material->set(u"name", QString(300, u'x'));
    EXPECT_THROW(space->Persistence()->Save(), EMaterialsError);
    EXPECT_EQ(ReadText(current), before);
    // Still without a key: the library was not asked to create the node before the check failed.
    EXPECT_TRUE(added->get(u"extKey").toString().isEmpty());
    // Once the refused text is mended the same save reaches both.
    material->set(u"name", QStringLiteral("Сталь 20"));
    space->Persistence()->Save();
    const QString text = ReadText(current);
    EXPECT_TRUE(text.contains(u"name=\"Прокат стальной\""_qs));
    EXPECT_TRUE(text.contains(u"name=\"Шестигранник\" parent=\"N3\""_qs));
    EXPECT_EQ(space->GetSystem()->dirtyCount(), 0);
}

// A save whose rows fail after the library made its new objects takes them back, and writes none of its values:
// the library is as it was, and the same save succeeds once the database takes it.
TEST_P(SpaceClassifierTest, ASaveWhoseRowsFailLeavesTheLibraryAsItWas) {
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* node = Object(u"ClassificationNode", QStringLiteral("ABCN3"));
    ASSERT_NE(node, nullptr);
    // One save first, so that the file is as the library writes it.
    node->set(u"name", QStringLiteral("Сортовой прокат"));
    space->Persistence()->Save();
    const QString before = ReadText(current);
    node->set(u"name", QStringLiteral("Прокат стальной"));
    om::Object* added = space->GetSystem()->create(u"ClassificationNode");
    added->set(u"name", QStringLiteral("Шестигранник"));
    added->set(u"partOfG", node);
    // The first row of the save fails, or its last.
    for (const char* failing : {"INSERT INTO BOLD_OBJECT", "INSERT INTO CLASSIFICATIONNODE"}) {
        bool keyed = false;
        // The hook sees each SQL statement of the save and throws on the chosen one, which stands
        // in for a database error. It notes beforehand whether the new node already has its key,
        // which shows that the library had created it by then.
        space->Persistence()->OnStatement = [&](const QString& sql) {
            if (sql.startsWith(QString::fromLatin1(failing))) {
                keyed = !added->get(u"extKey").toString().isEmpty();
                throw EMaterialsError(QStringLiteral("отказ базы данных"));
            }
        };
        EXPECT_THROW(space->Persistence()->Save(), EMaterialsError) << failing;
        EXPECT_TRUE(keyed) << failing;  // the row was to carry the library's key
        EXPECT_EQ(ReadText(current), before) << failing;
        // The key has to be taken back along with the library's object, or the next attempt would
        // treat the node as one the library already knows.
        EXPECT_TRUE(added->get(u"extKey").toString().isEmpty()) << failing;
    }
    // The hook holds references to variables of the loop, which no longer exist here, so it must
    // be removed before the next save runs a statement.
    space->Persistence()->OnStatement = nullptr;
    space->Persistence()->Save();
    const QString text = ReadText(current);
    EXPECT_TRUE(text.contains(u"name=\"Прокат стальной\""_qs));
    EXPECT_TRUE(text.contains(u"name=\"Шестигранник\" parent=\"N3\""_qs));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICATIONNODE WHERE EXTKEY = '%1'")
                        .arg(added->get(u"extKey").toString())),
              1);
    EXPECT_EQ(space->GetSystem()->dirtyCount(), 0);
}

// The leaf's row holds what the library does not know, here the link to a material, while its
// other fields come from the library. A new space has to bring both together by the external key.
TEST_P(SpaceClassifierTest, AStoredReferenceFindsItsObjectInANewSession) {
    Register(QStringLiteral("Classifier"));
    Connect();
    om::Object* group = space->GetSystem()->create(u"MaterialGroup");
    om::Object* material = space->GetSystem()->create(u"Material");
    material->set(u"name", QStringLiteral("Сталь 20"));
    material->set(u"partOf", group);
    om::Object* leaf = Object(u"ClassificationLeaf", QStringLiteral("ABCL2"));
    leaf->set(u"protoType", material);
    space->UpdateDatabase();
    // Connect would build the new space before letting go of the old one, so the first session is
    // ended explicitly. The object pointers obtained from it are invalid from here on.
    space.reset();
    Connect();
    om::Object* again = Object(u"ClassificationLeaf", QStringLiteral("ABCL2"));
    ASSERT_NE(again, nullptr);
    // The leaf was found through its stored row, so it must not count as new, or the next save
    // would store it a second time.
    EXPECT_FALSE(again->isNew());
    ASSERT_NE(again->get(u"protoType").toObject(), nullptr);
    EXPECT_EQ(again->get(u"protoType").toObject()->get(u"name").toString(), u"Сталь 20");
    EXPECT_EQ(again->get(u"designation").toString(), u"Сталь 20");
    // Existence is the library's answer.
    EXPECT_EQ(Object(u"ClassificationLeaf", QStringLiteral("ABCL999")), nullptr);
    EXPECT_NE(Object(u"ClassificationLeaf", QStringLiteral("ABCL3")), nullptr);
}

// Checks that creation and validation are answered by the open library: a node may stand at the
// root, whereas a leaf needs a parent.
TEST_P(SpaceClassifierTest, DispatcherOperationsAskTheLibrary) {
    Register(QStringLiteral("Classifier"));
    Connect();
    auto* dispatcher = ModelCast<TClassificationDispatcher>(space->ClassificationDispatcher());
    EXPECT_TRUE(dispatcher->CanCreateObject(QStringLiteral("ClassificationNode"), QString()));
    EXPECT_TRUE(dispatcher->CanCreateObject(QStringLiteral("ClassificationLeaf"), QStringLiteral("ABCN11")));
    EXPECT_FALSE(dispatcher->CanCreateObject(QStringLiteral("ClassificationLeaf"), QString()));
    om::Object* density = Object(u"ClassificationLeaf", QStringLiteral("ABCL2"))->list(u"externalProp").at(0);
    QString constraints;
    // 30000 lies above the allowed 25000, so the value is refused and the library's explanation
    // comes back in constraints; 7850 lies within the range and passes.
    EXPECT_FALSE(dispatcher->ValidateValue(QString(), density->get(u"extKey").toString(), QStringLiteral("30000"), constraints));
    EXPECT_EQ(constraints, u"Плотность задается числом от 500 до 25000 кг/м3");
    EXPECT_TRUE(dispatcher->ValidateValue(QString(), density->get(u"extKey").toString(), QStringLiteral("7850"), constraints));
}

// A key of 78 characters becomes 81 with the routine's prefix. The leaf is left out of its node's
// list, the other three are still read, and the log names the key as the library delivered it.
TEST_P(SpaceClassifierTest, AKeyTooLongForTheExternalKeyIsRefused) {
    const QString longKey(78, u'K');
    WriteData({{u"<leaf key=\"L1\" parent=\"N11\""_qs, QStringLiteral("<leaf key=\"%1\" parent=\"N11\"").arg(longKey)}});
    Register(QStringLiteral("Classifier"));
    Connect();
    std::vector<om::Object*> leaves = Object(u"ClassificationNode", QStringLiteral("ABCN11"))->list(u"partsM").items();
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0]->get(u"extKey").toString(), u"ABCL2");
    EXPECT_TRUE(Trace().contains(QStringLiteral("Ключ объекта классификатора \"%1\"").arg(longKey)));
}

// Runs each TEST_P case above once for every kind of database in SpaceKinds(); the plain TEST
// cases on keys need no database and run once.
INSTANTIATE_TEST_SUITE_P(Kinds, SpaceClassifierTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
