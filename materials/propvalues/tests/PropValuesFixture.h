#pragma once
// A catalog in memory for the property-value windows: property domains, groups and definitions, measurement
// entities and units, message boxes answered by the test and modal windows handed to the test's script in turn.

#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;

namespace materials {
class TPropDefWindows;
class TPropertiesFrame;
class TPropValueWindows;
}

namespace materials::catalogtest {

class PropValuesFixture : public CatalogFixture {
protected:
    PropValuesFixture();
    ~PropValuesFixture() override;

    om::Object* Domain(int kind);
    om::Object* PropGroup(const QString& name, om::Object* domain, om::Object* parent = nullptr);
    om::Object* Def(const QString& name, om::Object* group, int type);
    om::Object* Item(om::Object* def, const QString& value, const QString& code = {});
    om::Object* Entity(const QString& caption, const QString& id, om::Object* parent = nullptr);
    // A unit of a top entity; `factor` is how many of it make one basic unit. Units convert as the program converts
    // them (the shipped catalogue's, `ShippedUnit`, included).
    om::Object* Unit(om::Object* entity, const QString& id, const QString& designation, const QString& caption,
                     bool basic, double factor = 1.0);
    std::vector<om::Object*> All(const QString& cls);

    using TScript = std::function<int(QDialog&)>;
    // The next modal windows, each handled by its step (answering the window's result); a window without a step
    // is cancelled.
    void Script(std::initializer_list<TScript> steps) { scripts.insert(scripts.end(), steps.begin(), steps.end()); }
    static void Shot(QWidget& w, const QString& name);
    // Gives the frame its fourteen commands as plain actions owned by `owner`, as a window binds its own.
    static QList<QAction*> BindFrameActions(TPropertiesFrame& frame, QWidget& owner);

    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::vector<TScript> scripts;
    int modalCount = 0;
    std::unique_ptr<TModalRunnerScope> runner;
    // The property windows in the space's registry, while the test runs.
    std::unique_ptr<TPropDefWindows> propDefWindows;
    std::unique_ptr<TPropValueWindows> propValueWindows;
    om::Object* common = nullptr;
    om::Object* userConfig = nullptr;
};

}  // namespace materials::catalogtest
