#pragma once
// A generated catalog server of any size for the benchmarks: it answers the catalog members as the real server
// does, from folders and classes made up on the spot.

#include "platform/bus/Dispatchable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quillon::bench {

// A row-set answer of the server holding the rows.
QString RowSet(const std::vector<QStringList>& rows);

// A generated catalog: folder 1 is the root; folders 2-50 lie under it, every further one under one of those
// (listed last first, so that loading takes passes); the classes spread over the folders.
class CatalogServer : public bus::Dispatchable {
public:
    CatalogServer(int folders, int classes);
    // Answers the catalog members only.
    bus::Variant Invoke(int dispid, bus::CallKind kind, bus::Arguments& args) override;

    const int folderCount;
    const int classCount;
    const QString folders;
    const QString classes;
};

}  // namespace quillon::bench
