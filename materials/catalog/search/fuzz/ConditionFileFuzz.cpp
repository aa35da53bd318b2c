// Any bytes read as a condition file and as set texts: a file is loaded or refused with the program's error, and a
// loaded one is written and read back to the same conditions.

#include "materials/catalog/search/SearchConditions.h"
#include "materials/catalog/core/StringSet.h"
#include "materials/foundation/Exception.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace materials;
    static std::unique_ptr<om::System> system = CreateBusinessSystem();
    static om::ocl::RuntimeEvaluator evaluator(*system);
    static TCatalogSpace space(*system);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    TStringSet set;
    set.SetAsText(text);
    for (const QString& item : set.Items())
        if (!set.Contains(item)) std::abort();
    for (const QString& group : TStringSet::SplitSetText(text))
        if (!group.startsWith(u'[') || !group.endsWith(u']')) std::abort();

    TSearchContext context(space);
    try {
        context.LoadFromXML(text);
    } catch (const EMaterialsError&) {
        return 0;
    }
    TSearchContext again(space);
    again.LoadFromXML(context.AsXML());
    if (again.Count() != context.Count() || again.AsAnd != context.AsAnd || again.ObjectType != context.ObjectType)
        std::abort();
    for (int i = 0; i < context.Count(); ++i)
        if (again.Condition(i)->Text != context.Condition(i)->Text ||
            again.Condition(i)->SearchType != context.Condition(i)->SearchType)
            std::abort();
    return 0;
}
