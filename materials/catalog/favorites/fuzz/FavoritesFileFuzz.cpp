// Any bytes read as a favourites file: the file is refused with the program's error or imported; what was imported
// is written again and reads back as a sound file giving the same tree (every element's class and name).

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/favorites/Favorites.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// One line per element below the root, depth first in list order: depth, class, name.
void Describe(om::Object* element, int depth, QStringList& lines) {
    for (om::Object* part : element->list(u"parts").items()) {
        lines << QStringLiteral("%1 %2 %3").arg(depth).arg(part->classInfo().name, part->get(u"name").toString());
        Describe(part, depth + 1, lines);
    }
}

QStringList Tree(om::Object* root) {
    QStringList lines;
    Describe(root, 0, lines);
    return lines;
}

// From a copy of the list: deleting a part takes it out of the list it was read from.
void DeleteParts(om::Object* root) {
    const std::vector<om::Object*> parts = root->list(u"parts").items();
    for (om::Object* part : parts) part->deleteObject();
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
    DeleteParts(root);
    int unresolved = 0;
    const bool sound = CheckFavoritesFile(*system, input, unresolved);
    const bool loaded = LoadFavoritesFile(*system, root, input, [] { return TFavoritesLoadChoice{0, {}}; });
    if (loaded != sound) std::abort();
    if (!loaded) return 0;
    const QStringList tree = Tree(root);
    SaveFavoritesFile(root, output);
    if (!CheckFavoritesFile(*system, output, unresolved)) std::abort();
    DeleteParts(root);
    if (!LoadFavoritesFile(*system, root, output, [] { return TFavoritesLoadChoice{0, {}}; })) std::abort();
    if (Tree(root) != tree) std::abort();
    return 0;
}
