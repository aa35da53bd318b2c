// Files the component reads that other programs and other versions write: the settings stores (JSON), the
// language files (UTF-16 lines) and the older stores' text files (UTF-16 or Windows-1251). Any bytes must be
// read or refused with the component's error, never crash; a language read and saved must save again alike.
#include "quillon/core/Errors.h"
#include "quillon/core/PLanguage.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace quillon;

namespace {

void WalkKeys(const SettingsStore& store, const QString& key, int depth) {
    (void)store.Values(key);
    if (depth > 16) return;
    for (const QString& sub : store.SubKeys(key)) WalkKeys(store, key.isEmpty() ? sub : key + u'\\' + sub, depth + 1);
}

QByteArray Saved(const PLanguage& language) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    language.Save(&buffer);
    return buffer.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("file"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const SettingsStore store(name);
        WalkKeys(store, QString(), 0);
        (void)store.ReadInteger(QStringLiteral("Software\\Zorvan\\Norvex"), QStringLiteral("Port"));
    } catch (const Error&) {
    }
    try {
        (void)ReadUnicodeOrAnsiLines(name);
    } catch (const Error&) {
    }
    try {
        PLanguage language(QStringLiteral("fuzz"));
        language.LoadFromFile(name);
        const QByteArray first = Saved(language);
        const QString again = folder.filePath(QStringLiteral("again.lng"));
        {
            QFile file(again);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
            file.write(first);
        }
        PLanguage reread(QStringLiteral("fuzz"));
        reread.LoadFromFile(again);
        if (Saved(reread) != first) __builtin_trap();
    } catch (const Error&) {
    }
    return 0;
}
