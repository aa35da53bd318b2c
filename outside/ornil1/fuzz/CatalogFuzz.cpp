// Opens any bytes as a container, walks every directory and reads every entry; a container that
// opens is also rewritten and must read back as the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/ornil1/Catalog.h"

using namespace outside::ornil1;

namespace {

// Flattens the tree into text by which two catalogs can be compared: the name, the last digit of
// the attributes, then braces around a directory's content or a checksum for a file.
void walkCatalog(Catalog& c, DirEntry& dir, std::string& out, int depth) {
    AnyIterator it(dir);
    while (Entry* e = it.next()) {
        out += e->name().display().get_str();
        out += char('0' + e->attr() % 10);
        if (auto* d = dynamic_cast<DirEntry*>(e)) {
            out += '{';
            walkCatalog(c, *d, out, depth + 1);
            out += '}';
        } else if (reader* r = c.openr(static_cast<FileEntry*>(e))) {
            std::vector<std::uint8_t> bytes(r->bytesLeft());
            r->getln(bytes.data(), bytes.size());
            // Multiplying by 31 makes the order of bytes count: 1, 2 gives 33 while 2, 1 gives 63.
            std::uint32_t sum = 0;
            for (std::uint8_t b : bytes) sum = sum * 31 + b;
            out += std::to_string(sum) + ';';
            c.close();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    membuf original(data, size);
    Catalog read(original, Catalog::kRead);
    // Bytes that do not open are a normal outcome; once they have opened, a failure further down
    // aborts, which the fuzzer reports.
    if (!read.good()) return 0;
    std::string tree;
    walkCatalog(read, *read.root(), tree, 0);

    // The rewrite gets its own buffer, because read still works on the first.
    membuf copy(data, size);
    {
        Catalog rewrite(copy, Catalog::kReadWrite);
        if (!rewrite.good()) std::abort();
        rewrite.setRootName(rewrite.rootName());
        if (!rewrite.closeCatalog()) std::abort();
    }
    Catalog again(copy, Catalog::kRead);
    if (!again.good()) std::abort();
    std::string treeAgain;
    walkCatalog(again, *again.root(), treeAgain, 0);
    if (tree != treeAgain) std::abort();
    return 0;
}
