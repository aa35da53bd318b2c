/*
 * Runs the content model against a provider connected over the session bus instead of through the
 * recorder. One test loads the catalog, compares the node counts with the shipped catalog and
 * follows a part location through the provider to its node and derived attributes. The other opens
 * a second provider on the same bus address and releases both in turn: the stores are static and
 * shared, so they live on until the last provider goes, and that release writes their files.
 */
#include "quillon/component/AttributeSequence.h"
#include "quillon/component/BrowserWindow.h"
#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using outside::partsserver::testing::ShippedCatalog;
using ContentLiveTest = testing::LiveProviderTest;

TEST_F(ContentLiveTest, TheCatalogLoadsOverTheSessionBus) {
    ASSERT_TRUE(Content::IsInitialized());
    SISystemState& state = provider->State();
    Content::GetAllFolders(state);
    Content::GetNXClasses(state);
    Content::GetUserClasses(state);
    int folders = 0;
    int classes = 0;
    for (int i = 0; i < Content::GetNodesCount(); ++i)
        (IsFolderType(Content::GetNode(i)->NodeType()) ? folders : classes) += 1;
    // Every folder but the user classification and what lies below it; every class in a loaded folder.
    EXPECT_EQ(folders, int(ShippedCatalog().folders.size()) - 2);
    // The expected count comes from the catalog itself. Classes in FLD_USER_PARTS are left out
    // along with the unindexed ones, because that folder is not loaded and a class without a
    // loaded folder gets no node.
    int listed = 0;
    for (const auto& part : ShippedCatalog().classes)
        listed += part.indexed && part.folder != QLatin1String("FLD_USER_PARTS") ? 1 : 0;
    EXPECT_EQ(classes, listed);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("UserClassificationPack")), nullptr);

    // The provider's method road finds its node in the content.
    outside::bosimple::ResponsePtr response;
    ASSERT_EQ(provider->GetMethod(QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;40]"), QStringLiteral("ВАНТРЕЛ 3D"), response), kSOk);
    EXPECT_EQ(provider->LastInstantizedNode(), Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));

    // The export attributes read the node's derived data.
    auto* bolt = provider->LastInstantizedNode();
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    const auto derived = state.GUI->DerivedAttributesOf(bolt);
    // An ASSERT, since derived[0] below must not index an empty list.
    ASSERT_FALSE(derived.empty());
    EXPECT_EQ(derived[0].first, "Обозначение");
    EXPECT_TRUE(derived[0].second.startsWith(QStringLiteral("Болт М")));
    QString exportAttrs;
    EXPECT_EQ(provider->GetExportAttrs(exportAttrs), kSOk);
}

TEST_F(ContentLiveTest, TheFirstProviderSetsTheStoresUpAndTheLastOneWritesTheirFiles) {
    // With old files gone, the existence checks after the last release prove that this run wrote
    // them.
    for (const QString& file : {Content::FavoritesFileName(), LastAppliedParams::FileName(), AttributeSequenceManager::FileName()})
        QFile::remove(file);
    Norvex* second = Norvex::CreateNorvex(server->busAddress());
    SISystemState& state = second->State();
    Content::GetAllFolders(state);
    Content::GetNXClasses(state);
    auto* bolt = dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));
    // A holder the first session made goes on fetching through the second one.
    ASSERT_TRUE(Content::InstantizeNode(bolt, provider->State(), false));
    // LoadFavorite creates the favourites root even when there is no file, so the favourite added
    // next has a parent.
    Content::LoadFavorite();
    static_cast<FavoriteNode*>(Content::AddNode(QStringLiteral("F"), QStringLiteral("Мой болт"), QLatin1String(kFavoriteRootOID),
                                                ntFavorite))
        ->Location = bolt->GetInstanceHolder()->FavLocation();
    LastAppliedParams::SetLastLocation(bolt->GetInstanceHolder()->BigLocation(), state.DocumentID);
    // Two columns whose tags run against their visible order: column 0 carries tag 1 and column 1
    // carries tag 0. The sequence handed over is therefore a real swap.
    struct Grid : SequenceColumnGrid {
        int ColumnCount() const override { return 2; }
        int ColumnTag(int column) const override { return 1 - column; }
        int ColumnVisibleIndex(int column) const override { return column; }
        void MoveColumn(int, int) override {}
    } grid;
    AttributeSequenceManager::ChangeAttrSequence(QStringLiteral("Основные параметры"), bolt->OID(), grid,
                                                 *bolt->GetInstanceHolder()->GetPTByOrtName(QStringLiteral("Основные параметры")));

    provider->Release();
    // The member belongs to the fixture; cleared, it no longer points at the released provider.
    provider = nullptr;
    EXPECT_TRUE(Content::IsInitialized());
    // Releasing one of two providers writes nothing yet, so the file removed at the start is still
    // absent.
    EXPECT_FALSE(QFile::exists(LastAppliedParams::FileName()));
    // The holder was instantiated with the first provider's state; that provider's release handed
    // it over to the state of the second.
    EXPECT_EQ(bolt->GetInstanceHolder()->State(), &state);
    // A changed value followed by derived data for the same location shows that the holder still
    // works after its first session ended.
    bolt->GetInstanceHolder()->GetAttrByIndex(3)->SetValue(QStringLiteral("50"));
    EXPECT_EQ(bolt->GetInstanceHolder()->GetDerivedData().DerLocation(), bolt->GetInstanceHolder()->BigLocation());

    second->Release();
    EXPECT_FALSE(Content::IsInitialized());
    EXPECT_TRUE(QFile::exists(Content::FavoritesFileName()));
    EXPECT_TRUE(QFile::exists(LastAppliedParams::FileName()));
    EXPECT_TRUE(QFile::exists(AttributeSequenceManager::FileName()));
    // Two releases, one log line: the global cleanup runs for the last client alone.
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("--- No Clients. GlobalFree ---")).size(), 1);
    for (const QString& file : {Content::FavoritesFileName(), LastAppliedParams::FileName(), AttributeSequenceManager::FileName()})
        QFile::remove(file);
}

}  // namespace
}  // namespace quillon
