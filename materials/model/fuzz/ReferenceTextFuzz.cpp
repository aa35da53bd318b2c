// Texts from outside reach the model as saved-object references (drag and drop, automation requests), typo-size
// texts and set texts: none of them may crash the model or change objects it does not name.

#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <cstddef>
#include <cstdint>

using namespace materials;

namespace {

struct FuzzCatalog {
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator evaluator{*system};
    TPropValue* setValue = nullptr;
    FuzzCatalog() {
        auto* material = system->create<TMaterial>();
        material->setObjectID(QStringLiteral("V1"));
        auto* sortament = system->create<TSortament>();
        material->sortament().Add(sortament);
        auto* instance = system->create<TSortamentEx>();
        instance->setObjectID(QStringLiteral("V2"));
        instance->setSortamentMaterial(material->SortamentMaterial()[0]);
        auto* propDef = system->create<TPropDef>();
        propDef->setPropType(4);
        for (const char* code : {"A", "B", "C"}) propDef->items().AddNew()->setCode(QString::fromLatin1(code));
        setValue = system->create<TPropValue>();
        setValue->setPropDef(propDef);
        setValue->setFormatType(7);
        setValue->setPropHavingObject(material);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzCatalog catalog;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto saved = TSavedObject::CreateFromText(*catalog.system, text);
    saved->GetAsText();
    saved->GetDisplayName();
    saved->RepointToTreeLinks();
    QString reference = text;
    ResolveObjectReference(*catalog.system, reference);
    try {
        TextSortKey(text);
    } catch (const om::Error&) {
        // a number part that is no number is refused
    }
    catalog.setValue->AssignFromTemplate(text, nullptr);
    catalog.setValue->format();
    return 0;
}
