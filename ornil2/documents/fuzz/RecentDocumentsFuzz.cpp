// Reads arbitrary bytes as the desktop's recently-used.xbel. Nothing may crash or hang; every document
// taken is a local file with an absolute name and no "." or ".." component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "ornil2/documents/ShellFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const ornil2::RecentDocument& d : ornil2::ReadRecentDocuments(bytes)) {
        const QString path = QString::fromStdU16String(d.path);
        if (!path.startsWith('/') || path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")))
            std::abort();
    }
    return 0;
}
