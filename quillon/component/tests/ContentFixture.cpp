/*
 * Builds the per-test content model and puts a recorder between it and the parts server. SetUp
 * chains catalog state, recorder, connection and session in that order, so calls made over the
 * connection pass RecordingServer::Invoke, where they are noted, answered or made to fail. The
 * model is static, so GlobalInit in SetUp has to be paired with GlobalFree in TearDown.
 */
#include "quillon/component/tests/ContentFixture.h"

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/core/SettingsStore.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include "platform/bus/Error.h"
#include "platform/bus/Invoke.h"

#include <QFile>

namespace quillon::testing {

bus::Variant RecordingServer::Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) {
    members.push_back(dispid);
    // The member is already noted at this point, so a call answered by the test still counts; an
    // empty optional falls through to the server.
    if (answer)
        if (std::optional<bus::Variant> own = answer(dispid))
            return *own;
    if (dispid != 3)
        return bus::invoke(inner_, dispid, kind, args);
    // Both lookups go straight to inner_, so they leave no trace in members. The name is read
    // while the request is still pending, before the forwarded call runs it.
    const QString name = bus::get(bus::get(inner_, 9).toObject(), 2).toString();
    requests.append(name);
    bus::Variant result = bus::invoke(inner_, dispid, kind, args);
    if (failRequest && failRequest(name))
        throw bus::Error(QStringLiteral("Запрос %1 не выполнен").arg(name));
    return result;
}

bool RecordingServer::Supports(const QString& interfaceId) {
    return bus::supports(inner_, interfaceId);
}

int RecordingServer::DispidOfName(const QString& name) {
    return bus::dispidOfName(inner_, name);
}

int RecordingServer::count(int member) const {
    return int(std::count(members.begin(), members.end(), member));
}

void ForgetRecentItems() {
    LastInsertedStorage::Unload();
    SettingsStore::User().DeleteKey(LastInsertedStorage::SettingsKey());
}

void ContentTest::SetUp() {
    ForgetRecentItems();
    serverState = std::make_shared<outside::partsserver::ServerState>(outside::partsserver::testing::DataFolder(),
                                                                      storage.path());
    server = std::make_shared<RecordingServer>(std::make_shared<outside::partsserver::PartsServer>(serverState));
    connection.AttachServer(server);
    state.ServerConnection = &connection;
    for (const QString& file : {Content::FavoritesFileName(), LastAppliedParams::FileName(), AttributeSequenceManager::FileName()})
        QFile::remove(file);
    Content::GlobalInit();
    Content::SessionStarted(state);
}

void ContentTest::TearDown() {
    Content::GlobalFree();
    QFile::remove(Content::FavoritesFileName());
}

void ContentTest::load() {
    // Folders come first: a class takes its type from its parent folder, and a class whose folder
    // is not loaded is skipped.
    Content::GetAllFolders(state);
    Content::GetNXClasses(state);
    Content::GetUserClasses(state);
}

}  // namespace quillon::testing
