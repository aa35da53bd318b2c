#pragma once
// How a catalog on a SQLite file waits for another program that holds the file (a writer's lock): a statement that
// meets the lock tries again and again until the busy timeout (30 s) has passed, then fails with "database is
// locked". The thread that waits does other work between the tries, work that touches no catalog, so that the wait
// holds nothing else of the program.
//
//   TCatalogWaitBudget budget;        // one automation request: the lock is waited for once, however many of its
//                                     // statements meet it; after a wait that ran out the next one fails at once
//   SetCatalogWaitHook(this, [] { ...; return true; });   // between the tries: the answers to bus calls that
//                                                          // need no catalog; false gives the wait up

#include <QSqlDatabase>

#include <functional>

class QSqlDriver;

namespace materials {

// How long a statement waits for another program's lock on a SQLite catalog (milliseconds).
inline constexpr int kCatalogBusyTimeoutMs = 30000;

// Makes the connection (just opened on a SQLite catalog) wait for locks as above; false when its driver reaches
// another copy of SQLite than the program's (a plugin built with a SQLite of its own), whose connections the program
// must not touch: such a connection waits by its driver's own busy timeout, set before it opened.
bool WaitForCatalogLocks(const QSqlDatabase& database);

// Within the life of the outermost budget a thread waits for a catalog's lock once: the first statement that meets a
// lock waits up to the busy timeout, and when that wait ran out every later one that meets a lock fails at once.
// Outside any budget each statement waits on its own.
class TCatalogWaitBudget {
public:
    TCatalogWaitBudget();
    ~TCatalogWaitBudget();
    TCatalogWaitBudget(const TCatalogWaitBudget&) = delete;
    TCatalogWaitBudget& operator=(const TCatalogWaitBudget&) = delete;
};

// The work done between the tries of a wait on the thread that sets it; it answers whether the wait goes on (false:
// the statement gives up at once, failing as locked). It must not use a catalog connection: SQLite is in the middle
// of the statement that waits. The hook set last by an owner still there runs; ClearCatalogWaitHook takes the
// owner's away, in whatever order owners go.
using TCatalogWaitHook = std::function<bool()>;
void SetCatalogWaitHook(const void* owner, TCatalogWaitHook hook);
void ClearCatalogWaitHook(const void* owner);

// Counts the waits for a lock of this thread's that ran out (the statement then failed): an automation request on a
// catalog another program holds waits once.
quint64 CatalogLockWaitsRunOut();
// The busy timeout of this thread's waits; a test of a wait takes a short one. Answers the one it replaces.
int SetCatalogBusyTimeout(int milliseconds);

// The shared library of a driver's own code (Qt's SQL plugin), opened again without loading anything; null when it
// cannot be told.
void* SqlDriverLibrary(const QSqlDriver* driver);
// Whether a library reaches the sqlite3 functions this program calls (itself or through what it links): a plugin
// built with a SQLite of its own reaches another copy (or none that it shows).
bool LibraryReachesProgramSqlite(void* library);
// The same for a driver's library, found once for the process.
bool DriverReachesProgramSqlite(const QSqlDriver* driver);

}  // namespace materials
