// Data files come from the host and from users: their text must never crash the reader or the preview.
#include "plugins/drivax/DataFile.h"
#include "plugins/drivax/IniFile.h"
#include "plugins/drivax/ReadDataLogic.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringDecoder ansi("windows-1251");
    const QString text = ansi.decode(bytes);
    plugins::drivax::IniFile ini;
    ini.Parse(text);
    plugins::drivax::DriveState state;
    plugins::drivax::ApplyDataFile(state, ini);
    plugins::drivax::IniFile again;
    again.Parse(ini.Text());
    if (again.Text() != ini.Text()) {
        __builtin_trap();  // what the writer writes must read back the same
    }
    plugins::drivax::PreviewRecords(plugins::drivax::PreviewLines(text.split(u'\n')));
    return 0;
}
