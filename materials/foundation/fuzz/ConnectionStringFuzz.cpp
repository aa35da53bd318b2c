// Connection strings reach the program from config.xml, the install settings, the command line and the
// configuration tool's field; the install settings file is any text a machine's administrator wrote. Reading
// either must end in parameters or the program's own error, and the masked form that is shown and logged must
// never carry the password the parser reads from the same string.
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace materials;

namespace {

std::optional<TConnectionParams> TryParse(const QString& text) {
    try {
        return ParseConnectionString(text);
    } catch (const EMaterialsError&) {
        return std::nullopt;
    }
}

void ReadAsInstallSettings(const QByteArray& bytes) {
    static QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("MaterialsLib.conf"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(bytes);
    file.close();
    TInstallParams params;
    ReadInstallParams(params, name);
    TryParse(BuildConnectionString(params));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);

    const std::optional<TConnectionParams> params = TryParse(text);
    const QString masked = MaskConnectionString(text);
    if (params && !params->Password.isEmpty() && params->Password != QLatin1String("***")) {
        const std::optional<TConnectionParams> shown = TryParse(masked);
        if (shown && shown->Password == params->Password) __builtin_trap();
    }
    (void)ConvertConnectionPassword(ConvertConnectionPassword(text, pdScramble), pdUnscramble);
    if (UnscramblePassword(ScramblePassword(bytes)) != bytes) __builtin_trap();

    ReadAsInstallSettings(bytes);
    return 0;
}
