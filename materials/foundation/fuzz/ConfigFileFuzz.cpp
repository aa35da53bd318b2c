// config.xml is the user's own file, edited by hand and written by other versions of the program. Any bytes
// must give a configuration (the file's, or a new one with the bad file kept beside it) and a connection
// string, never a crash or a hang; and a configuration once saved must read back to the same document.
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/RegistryXML.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace materials;

namespace {

bool WriteBytes(const QString& name, const char* data, qint64 size) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("config.xml"));
    if (!WriteBytes(name, reinterpret_cast<const char*>(data), static_cast<qint64>(size))) return 0;
    TRegistryXML registry(name);
    try {
        (void)GetConnectionString(registry, QString(), nullptr);
        registry.OpenKey(QStringLiteral("\\startup\\TfrmMain"));
        (void)registry.ReadInteger(QStringLiteral("Width"), 0);
        (void)registry.ReadBool(QStringLiteral("Maximized"), false);
        (void)registry.ReadBitmap(QStringLiteral("Picture"));
        registry.OpenKey(QStringLiteral("\\tools"));
        (void)registry.ReadString(QStringLiteral("Count"), QString());
    } catch (const EMaterialsError&) {
    }

    // The next start reads what this one saved.
    const QByteArray saved = registry.ToXML();
    const QString again = folder.filePath(QStringLiteral("saved.xml"));
    if (!WriteBytes(again, saved.constData(), saved.size())) return 0;
    const TRegistryXML reread(again);
    if (reread.ToXML() != saved) {
        std::fprintf(stderr, "saved:\n%s\nread back:\n%s\n", saved.constData(), reread.ToXML().constData());
        __builtin_trap();
    }
    return 0;
}
