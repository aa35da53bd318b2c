#pragma once
// A running catalog for the automation server: an object space over a database of the test's own (SQLite, and
// PostgreSQL when a server is configured) with the program's model services and the automation binding, and
// builders of the catalog objects the requests answer. The test programs of the layers above bind theirs on each
// case's space too (BindingsAbove: the windows' fixtures, materials/automation/windows/tests, bind the designation
// engine and the server's windows).

#include "materials/space/ModelServicesBinding.h"
#include "materials/automation/AutomationBinding.h"
#include "materials/automation/ComRequest.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/space/ObjectSpace.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace materials::automationtest {

using sqltest::SqlTestKind;

void EnsureApplication();

// What a layer above the server binds on a case's object space, for as long as the answer lives; each in the order
// added, let go in the reverse order before the server's binding goes.
using TBindingAbove = std::function<std::shared_ptr<void>(TObjectSpace&)>;
std::vector<TBindingAbove>& BindingsAbove();

class AutomationFixture : public ::testing::TestWithParam<SqlTestKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    // The units catalogue the object space reads when it connects (one entity with one unit).
    virtual QString UnitsCatalogue() const;

    om::System& System() const { return *space->GetSystem(); }
    TMaterialGroup* Group(const QString& name, TMaterialGroup* parent = nullptr);
    TMaterial* Material(const QString& name, TMaterialGroup* group);
    TPropDef* NumberProp(const QString& code);
    // The enumerated property "Цвет" (code COLOR) in `group`, of the items "Синий", "Красный" and "Зелёный".
    TPropDef* ColourProp(TPropDefGroup* group);
    TPropValue* Number(TPropHavingObject* owner, TPropDef* prop, double value);
    void Save();

    // A request run through a server as a client runs it: the error, and the answer in the query.
    int Run(TMaterialsServer& server, const QString& name, std::initializer_list<std::pair<QString, outside::bosimple::Variant>> attributes,
            QString* message = nullptr);
    outside::bosimple::QueryPtr query;

    std::unique_ptr<sqltest::SqlTestDatabase> db;
    std::unique_ptr<TObjectSpace> space;
    std::unique_ptr<TModelServicesBinding> model;
    std::unique_ptr<TAutomationBinding> automation;
    std::vector<std::shared_ptr<void>> above;
    TScriptedMessageService boxes;
    std::unique_ptr<TMessageServiceScope> scope;

private:
    // The request handlers are the process's: a case that installs or removes one hands the program's back to
    // the cases after it, however it ends.
    std::vector<std::pair<QString, TComRequestHandler>> programHandlers_;
};

std::vector<SqlTestKind> AutomationKinds();
std::string AutomationKindName(const ::testing::TestParamInfo<SqlTestKind>& info);

}  // namespace materials::automationtest
