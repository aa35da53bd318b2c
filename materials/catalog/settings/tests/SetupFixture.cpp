/*
 * Gives each settings window test a connected object space, a catalog space over its system and a
 * value input that answers from the test's list. A test fills the database with masks and tools,
 * opens the window through one helper and closes it through another, then reads the database, the
 * recorded refusals or the window itself. The objects depend on one another in the order they are
 * built, so they are released in reverse.
 */
#include "materials/catalog/settings/tests/SetupFixture.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/services/UserConfig.h"
#include "materials/space/CoreObject.h"

#include <QDir>

namespace materials::catalogtest {

namespace {

const char kUnits[] = R"(<MNatureCol><MNature ID="LEN" Name="Длина"><MUnitCol>
<BasicUnit ID="M" Name="метр" Designation="м"/>
<DerivedUnit ID="MM" Name="миллиметр" Designation="мм" FromBasicFactor="1000"/>
</MUnitCol></MNature></MNatureCol>)";

}  // namespace

void SetupTest::SetUp() {
    CatalogDatabaseTest::SetUp();
    // A skip raised in the base class ends only the base's own SetUp, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    objectSpace = std::make_unique<TObjectSpace>();
    const QString connection = db_->ConnectionString();
    objectSpace->SetConnection(ReadConnectionString(connection));
    objectSpace->UserAccountName = [] { return QStringLiteral("host\\tester"); };
    objectSpace->UnitsCatalogue = [] { return QString::fromUtf8(kUnits); };
    ASSERT_TRUE(objectSpace->Connect()) << GetCoreObject().ErrorText().toStdString();
    space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space->SetUndoManager(objectSpace->UndoManager());
    valueInput = std::make_unique<TExtensionSet>(space->Extensions());
    // The script is read at the moment of the call, so a test may fill it after SetUp.
    valueInput->Add<TValueInput>(QStringLiteral("test.input"), [this](int mode, const QString& label, QString& text,
                                                                      bool, const TValueCheck& check) {
        inputModes.push_back(mode);
        EXPECT_EQ(label, QStringLiteral("Маска"));
        // Each answer is tried as the dialog would: a refusal keeps it open for the next answer.
        while (!inputs.empty()) {
            const QString answer = inputs.front();
            inputs.erase(inputs.begin());
            if (answer == QStringLiteral("<cancel>")) return false;
            const QString refusal = check(mode, answer.trimmed());
            // An accepted answer is recorded too, as an empty string, so three answers tried give
            // three entries.
            refusals.push_back(refusal);
            if (refusal.isEmpty()) {
                text = answer.trimmed();
                return true;
            }
        }
        // A script that runs out counts as a cancel, so a command waiting for input ends instead
        // of looping.
        return false;
    });
}

void SetupTest::TearDown() {
    window.reset();
    valueInput.reset();
    space.reset();
    objectSpace.reset();
}

// The new window is built before the old one is destroyed; a test that must not have both at once
// resets the window first. The glossary hook and the preparation are set before the window shows.
TfrmSetup& SetupTest::Open(bool editMode, std::function<void(TSetupLogic&)> prepare) {
    window = std::make_unique<TfrmSetup>(*space, objectSpace.get(), editMode);
    window->Logic().GlossaryAvailable = [this] { return glossary; };
    if (prepare) prepare(window->Logic());
    window->show();
    CatalogFixture::ProcessEvents();
    return *window;
}

bool SetupTest::CloseWindow() {
    window->done(QDialog::Accepted);
    return window->Result();
}

om::Object* SetupTest::Mask(const QString& text) {
    om::Object* masks = GetUserConfigKey(objectSpace->GetSysConfig(), QStringLiteral("designationPatternMasks"), QString());
    om::Object* mask = OpenChildConfigKey(masks, text);
    mask->set(u"data", QStringLiteral("dpmask"));
    return mask;
}

om::Object* SetupTest::Tool(const QString& title, const QString& program) {
    om::Object* tools = GetUserConfigKey(objectSpace->GetUserConfig(), QStringLiteral("tools"), QString());
    om::Object* tool = CreateChildConfigKey(tools, title);
    // A null program leaves the child key out, while an empty one still makes it with empty data.
    if (!program.isNull()) OpenChildConfigKey(tool, QStringLiteral("program"))->set(u"data", program);
    return tool;
}

void SetupTest::Shot(const QString& name) {
    // The tests run once for each database kind; saving for one of them keeps a picture from being
    // written twice.
    if (GetParam() != sqltest::SqlTestKind::SQLite) return;
    EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(name)));
}

int SetupTest::LivingKeys() { return int(space->EvaluateList(QStringLiteral("ConfigKey.allInstances"), nullptr).size()); }

}  // namespace materials::catalogtest
