#pragma once

#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "outside/partsserver/Server.h"

#include "platform/bus/Dispatchable.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::testing {

// The stand-in server linked in, as seen through a recorder: the member numbers called and the names of the
// requests executed, in order; a test may make a request fail after the server executed it (so that the
// server's next request starts empty, as with a real failure).
class RecordingServer : public bus::Dispatchable {
public:
    explicit RecordingServer(bus::Reference inner) : inner_(std::move(inner)) {}

    bus::Variant Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) override;
    bool Supports(const QString& interfaceId) override;
    int DispidOfName(const QString& name) override;

    std::vector<int> members;
    QStringList requests;
    std::function<bool(const QString& requestName)> failRequest;
    // A member's own answer in place of the server's (a row set the stand-in would never give).
    std::function<std::optional<bus::Variant>(int dispid)> answer;

    int count(int member) const;
    int countRequests(const QString& name) const { return int(requests.count(name)); }

private:
    bus::Reference inner_;
};

// The parts inserted last are kept once per process, as in a host; each test starts as a user who has
// inserted nothing yet (the list and its settings key emptied, no listener).
void ForgetRecentItems();

// A content model over the stand-in's catalog (which a test may change before it loads), with a session
// whose connection reaches the server through the recorder. The model's files are removed first.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Folders, standard and user classes.
    void load();
    outside::partsserver::Catalog& catalog() { return serverState->catalog; }

    QTemporaryDir storage;
    std::shared_ptr<outside::partsserver::ServerState> serverState;
    std::shared_ptr<RecordingServer> server;
    ServerConnect connection;
    SISystemState state;
};

}  // namespace quillon::testing
