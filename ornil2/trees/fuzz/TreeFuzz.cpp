// A catalog tree built over arbitrary bytes: by the first byte, the bytes are read as a tree path
// stream and a string list ('P'), put as the root-name entry and a section's comment file of a
// library ('L'), or taken as the whole container file (anything else), and the tree store is built
// over it, walked and copied. Nothing may crash, hang or leak.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "ornil2/base/Runtime.h"
#include "ornil2/trees/DocLibrary.h"
#include "ornil2/trees/TreeModel.h"

namespace {

namespace o1 = outside::ornil1;
using namespace ornil2;

bool initialised = [] {
    ornil2::init();
    return true;
}();

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The comments of the library's sections are kept in this entry.
constexpr const char16_t* kCommentFile = u"Comment";

void walk(TreeStore& store) {
    PArray<TreePath> items;
    store.ScanTreeAndGetItems(items);
    store.SetCurrentToRoot();
    while (store.SetCurrentToNextChild(kDirsAndFiles)) {
        TreePath path;
        store.GetPathFromCurrent(path, freezeKeep);
        store.CopyToBufFromCurrent();
        RPArray<FieldNodeInit> pasted;
        store.PrepareForInsertFromClip(pasted, 0);
    }
    ShutDownTreeStore();
}

void buildOver(const std::string& file) {
    auto* cat = new ILvdCat(o1::string(QString::fromStdString(file).toStdU16String()), o1::string(kFragmentsLibraryRoot));
    cat->SetCommentFileName(o1::string(kCommentFile));
    auto* store = new ILvdStore(LibraryImages(true), LibraryImages(false), *cat, nullptr);
    store->AddRef();
    store->BuildTree();
    walk(*store);
    store->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size && data[0] == 'P') {
        o1::membuf buffer(data + 1, size - 1);
        o1::reader in(buffer, o1::defaultVersion());
        TreePath path;
        TreePath::Read(in, &path);
        path.GetPathAsString();
        PArray<o1::string> list(0, 1, true);
        ReadStringList(in, list);
        return 0;
    }
    const std::string file = folder().filePath(QStringLiteral("fuzz.lib")).toStdString();
    if (size && data[0] == 'L') {
        // A library whose root-name entry and a section's comment file hold the bytes.
        const std::size_t half = (size - 1) / 2;
        o1::Catalog cat(o1::string(QString::fromStdString(file).toStdU16String()), o1::Catalog::kCreate,
                        o1::EntryName(kFragmentsLibraryRoot));
        o1::FileEntry* name = cat.create(o1::EntryName(kCatTreeRootNameFile), 1, o1::defaultVersion());
        if (o1::writer* out = name ? cat.openw(name, 4) : nullptr) {
            out->putln(data + 1, half);
            cat.close();
        }
        if (o1::DirEntry* section = cat.md(o1::EntryName(u"S"), 4); section && cat.cd(section)) {
            o1::FileEntry* comment = cat.create(o1::EntryName(kCommentFile), 1, o1::defaultVersion());
            if (o1::writer* out = comment ? cat.openw(comment, 4) : nullptr) {
                out->putln(data + 1 + half, size - 1 - half);
                cat.close();
            }
            cat.md(o1::EntryName(u"item"), 8);
        }
        cat.closeCatalog();
    } else {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    buildOver(file);
    return 0;
}
