// The browser's start-up on a catalog of 5,000 generated classes: initEx loading the content model and
// filling the tree of the first tab (and the list), the tree filler alone, and beside them a hand-written fill
// of a Qt item model with the same folders and classes.

#include "quillon/ui/ContentTree.h"
#include "quillon/ui/MainForm.h"

#include "quillon/component/Content.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/bench/GeneratedCatalog.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using namespace quillon;

constexpr int kFolders = 250;
constexpr int kClasses = 5'000;

// The session over the generated catalog, the content set up for it.
struct Session {
    Session() {
        static int argc = 1;
        static char name[] = "quillon_ui_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        connection.AttachServer(std::make_shared<bench::CatalogServer>(kFolders, kClasses));
        state.ServerConnection = &connection;
        Content::GlobalInit();
        Content::SessionStarted(state);
    }
    ~Session() { Content::GlobalFree(); }
    void load() {
        Content::Clear();
        Content::GetAllFolders(state);
        Content::GetNXClasses(state);
        Content::GetUserClasses(state);
    }

    QTemporaryDir dir;
    ServerConnect connection;
    SISystemState state;
};

void BM_InitExLoadsTheCatalogAndFillsTheTree(benchmark::State& benchState) {
    Session session;
    MainForm main(nullptr);
    main.initForm(session.state);
    std::size_t items = 0;
    for (auto _ : benchState) {
        session.connection.NeedReload = true;
        main.Location.clear();
        main.Command = 0;
        if (!main.initEx())
            benchState.SkipWithError("initEx failed");
        items = main.Tree().AllItems().size();
    }
    benchState.counters["tree items"] = double(items);
}

void BM_TreeFillerAlone(benchmark::State& benchState) {
    Session session;
    session.load();
    ContentTreeModel tree;
    TreeFiller filler;
    for (auto _ : benchState) {
        filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), AllPartTypes(), QStringLiteral("rxFMPack"), session.state);
        benchmark::DoNotOptimize(tree.TopCount());
    }
    benchState.counters["tree items"] = double(tree.AllItems().size());
}

// The same folders and classes into a QStandardItemModel by hand: folders under their parents, classes under
// their folders, one reset.
void BM_HandWrittenQtItemModelFill(benchmark::State& benchState) {
    Session session;
    session.load();
    QStandardItemModel model;
    for (auto _ : benchState) {
        model.clear();
        std::unordered_map<QString, QStandardItem*> folders;
        std::vector<AbstractNode*> pending;
        for (int i = 0; i < Content::GetNodesCount(); ++i)
            pending.push_back(Content::GetNode(i));
        // Folders in passes until every one found its parent.
        for (bool added = true; added;) {
            added = false;
            for (auto at = pending.begin(); at != pending.end();) {
                AbstractNode* node = *at;
                if (!IsFolderType(node->NodeType()) || node->OID() == QLatin1String("rxFMPack")) {
                    ++at;
                    continue;
                }
                QStandardItem* parent = node->ParentOID() == QLatin1String("rxFMPack") ? model.invisibleRootItem()
                                        : folders.count(node->ParentOID()) ? folders[node->ParentOID()]
                                                                            : nullptr;
                if (!parent) {
                    ++at;
                    continue;
                }
                auto* item = new QStandardItem(node->InternalName());
                parent->appendRow(item);
                folders[node->OID()] = item;
                at = pending.erase(at);
                added = true;
            }
        }
        for (AbstractNode* node : pending)
            if (!IsFolderType(node->NodeType()) && folders.count(node->ParentOID()))
                folders[node->ParentOID()]->appendRow(new QStandardItem(node->InternalName()));
        model.sort(0);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

BENCHMARK(BM_InitExLoadsTheCatalogAndFillsTheTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFillerAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenQtItemModelFill)->Unit(benchmark::kMillisecond);

}  // namespace
