// Any bytes read as a favourites file: the file is refused with the program's error or imported; what was imported
// is written again and reads back as a sound file with the same number of elements.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/favorites/Favorites.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

int CountElements(om::Object* element) {
    int count = 0;
    for (om::Object* part : element->list(u"parts").items()) count += 1 + CountElements(part);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace materials;
    static std::unique_ptr<om::System> system = CreateBusinessSystem();
    static om::ocl::RuntimeEvaluator evaluator(*system);
    static TCatalogSpace space(*system);
    static TScriptedMessageService boxes;
    static TMessageServiceScope scope(boxes);
    static QTemporaryDir dir;
    static om::Object* root = FavoritesRootOf(*system);
    const QString input = dir.filePath(QStringLiteral("in.xml"));
    const QString output = dir.filePath(QStringLiteral("out.xml"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    boxes.Clear();
    for (om::Object* part : root->list(u"parts").items()) part->deleteObject();
    int unresolved = 0;
    const bool sound = CheckFavoritesFile(*system, input, unresolved);
    const bool loaded = LoadFavoritesFile(*system, root, input, [] { return TFavoritesLoadChoice{0, {}}; });
    if (loaded != sound) std::abort();
    if (!loaded) return 0;
    const int count = CountElements(root);
    SaveFavoritesFile(root, output);
    if (!CheckFavoritesFile(*system, output, unresolved)) std::abort();
    for (om::Object* part : root->list(u"parts").items()) part->deleteObject();
    if (!LoadFavoritesFile(*system, root, output, [] { return TFavoritesLoadChoice{0, {}}; })) std::abort();
    if (CountElements(root) != count) std::abort();
    return 0;
}
