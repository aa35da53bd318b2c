#pragma once
// The index of a storage: the indexer that writes the server's folders and classes to the storage's index
// database, and the index exports that run it.

#include <QString>

#include <functional>
#include <memory>

namespace quillon {

class SISystemState;

// The indexer: walks the server's folders and classes from an element (a folder with everything under it, a
// class, or a list of codes each between "[" and "]") and writes them to the storage's index database
// (Norvex_SQL). A run is SetCallBackProc, init, IndexateBase in scan mode (counting), IndexateBase in index
// mode (writing), done. Each folder and each class is written in a transaction of its own.
class Indexator {
public:
    // Told the step ("text" CR LF classes CR LF folders) as the run goes on.
    using CallBackProc = std::function<void(const QString& progress)>;
    static void SetCallBackProc(CallBackProc proc);

    // Empties the content model, opens the index of the server's storage; ErrMes tells what failed.
    static void init(SISystemState& state, QString& ErrMes);
    // False (and nothing done) after a failed init or for an empty element; failures of the walk raise.
    static bool IndexateBase(const QString& RootPackCode, QString& ErrMes, bool ScanMode);
    static void done();

    static int ClassCount();
    static int FolderCount();
};

// The content of the index exports: create the index file of a storage, index elements of it. The server's data
// link is pointed at the storage for the run (the user's own setting, set back on every path) and the user's
// server is restarted around it. Code: 0 done, 1 the run failed ("Indexation Error" in the log), 2 it could not
// start (the index file, the data link). Nothing raises.
int CreateNorvexIndex(const QString& basePath);
int IndexateElementOf(const QString& basePath, const QString& element);

// The window that shows an indexing run (set by the user interface; none: the run shows nothing).
class IndexProgress {
public:
    virtual ~IndexProgress() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void progress(const QString& text) = 0;
    virtual void SetMax(int max) = 0;
    virtual void ClearMemo() = 0;
};
using IndexProgressFactory = std::function<std::unique_ptr<IndexProgress>()>;
void SetIndexProgressFactory(IndexProgressFactory factory);

}  // namespace quillon
