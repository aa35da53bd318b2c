#pragma once
// A small catalog in memory (the catalog tests' fixture) with the administration's follow-up lists installed, a
// scripted message service answering the questions, and modal windows driven by the test.

#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelServices.h"

class QWidget;

namespace materials::admintest {

// Saves the window's picture into the build folder under the name; answers whether it holds more than one colour.
bool SaveWindowShot(QWidget& window, const QString& name);

class AdminFixture : public catalogtest::CatalogFixture {
protected:
    AdminFixture();
    ~AdminFixture() override;

    static int Options(om::Object* object);
    static bool Marked(om::Object* object);
    static bool CompositeMarked(om::Object* object);
    // A material of the group with the flag "Применяемость" as given.
    om::Object* Material(const QString& name, om::Object* group, int ability);
    // A sortament of the group with its pair to the material and one instance of the given status.
    om::Object* InstanceOf(om::Object* sortament, om::Object* material, int status, const QString& name);

    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
};

}  // namespace materials::admintest
