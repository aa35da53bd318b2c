// Texts that reach the component from hosts and servers: connection strings, scrambled passwords, database
// options and derived-data answers. None may crash or hang; refusals are the component's own errors.

#include "quillon/component/RemoteConnection.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* key : {"DisplayName", "ConnectionType", "Host", "Port", "Password"})
        (void)quillon::GetConnectionStringValue(text, QString::fromLatin1(key));
    (void)quillon::RedactConnectionString(text);
    (void)quillon::DecodePasswordValue(text);
    (void)quillon::ConnectionSettings::FromConnectionString(text);
    (void)quillon::ParseDerivedData(text);
    (void)quillon::PlacementPrefilter(text);
    quillon::RemoteConnection connection{QStringLiteral("com.zorvan.Norvex.Server"), QString()};
    try {
        connection.SetConnectionParams(text);
    } catch (const quillon::Error&) {
    }
    quillon::SISystemState state;
    try {
        state.SetDBOptions(text);
    } catch (const quillon::Error&) {
    }
    if (quillon::DecodePasswordValue(quillon::EncodePasswordValue(text)) != text)
        __builtin_trap();
    return 0;
}
