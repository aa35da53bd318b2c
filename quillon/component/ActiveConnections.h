#pragma once
// The component's live objects in this process and the process-wide stores they share: the first object that
// starts sets the stores up, the last one that leaves frees them. A store registers once, in its place:
//
//   RegisterProcessStore({kContentStore, QStringLiteral("Content"), Content::GlobalInit, Content::GlobalFree});

#include <QString>

#include <functional>

namespace quillon {

// The live component objects of the process: the first successfully started one sets the process-wide stores
// up, the last one leaving frees them. Used from the host's calling thread only.
class ActiveNXConnections {
public:
    // Lists the object and records that there has been a live object.
    static void AddClientConnection(const void* connection);
    // Removes the first entry of that object; nothing when it is not listed.
    static void DelClientConnection(const void* connection);
    static bool IsListed(const void* connection);
    static int getConnectionCount();
    static bool WasAnyConnections();
};

// The process-wide stores of the content model (column order, last applied parameters, the content itself):
// each registers how it is set up and freed, with its place in the order; they are set up in that order and
// freed in the same order.
inline constexpr int kAttributeSequenceStore = 1;
inline constexpr int kLastAppliedParamsStore = 2;
inline constexpr int kContentStore = 3;

struct ProcessStore {
    int order = 0;
    QString name;
    std::function<void()> setUp;
    std::function<void()> free;
};

// Registers a store (a store of the same name is replaced). Stores registered while the stores are set up
// are set up at once.
void RegisterProcessStore(ProcessStore store);
void UnregisterProcessStore(const QString& name);
void SetUpProcessStores();
void FreeProcessStores();
bool ProcessStoresSetUp();

}  // namespace quillon
