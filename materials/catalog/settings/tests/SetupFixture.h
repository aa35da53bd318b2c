#pragma once
// The settings window's tests and the main window's tests of its tools menu: the settings window over an object
// space of the test's own catalog (two units of length), once on SQLite and once on PostgreSQL, with a value input
// that answers from the test's list.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/space/ExtensionRegistry.h"
#include "materials/space/ObjectSpace.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace materials::catalogtest {

class SetupTest : public CatalogDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
    TfrmSetup& Open(bool editMode, std::function<void(TSetupLogic&)> prepare = {});
    bool CloseWindow();
    // A picture of the window into this folder's build folder (once, on SQLite).
    void Shot(const QString& name);
    om::Object* Mask(const QString& text);
    om::Object* Tool(const QString& title, const QString& program);
    int LivingKeys();

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TfrmSetup> window;
    // The value input of the mask commands, registered in the space's registry for the test.
    std::unique_ptr<TExtensionSet> valueInput;
    std::vector<QString> inputs;
    std::vector<QString> refusals;
    std::vector<int> inputModes;
    bool glossary = false;
};

}  // namespace materials::catalogtest
