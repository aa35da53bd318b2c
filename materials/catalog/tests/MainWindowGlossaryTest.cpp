// The main window's glossary command: offered for a document section while the resolver answers on the bus,
// opening the section's text page, and following the resolver as it comes and goes while the window is open.

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/glossary/tests/GlossaryFixture.h"
#include "materials/model/ModelHelpers.h"
#include "platform/testing/Waiting.h"

#include <QAction>
#include <QSignalSpy>

namespace materials::catalogtest {
namespace {

TEST_F(GlossaryTest, TheMainWindowOffersTheCommandForDocumentsWhileTheResolverAnswers) {
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на сортаменты"), 2);
    om::Object* proxy = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), sortDocs);
    om::Object* material = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"),
                                Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали")));
    // Information opens where a window is registered; the command follows it.
    TExtensionSet windows(space->Extensions());
    windows.Add<TObjectWindow>(QStringLiteral("GOST_Proxy"), [](om::Object&, bool) { return false; });
    windows.Add<TObjectWindow>(QStringLiteral("Material"), [](om::Object&, bool) { return false; });
    const auto pelvarAfterSelecting = [&](int tab, om::Object* object) {
        TMainWindowLogic logic(*space);
        logic.SetActiveTab(tab);
        logic.ActiveControlChanged(tab == mtMaterial ? ackMaterialTree : ackGostTree);
        logic.SelectNode(tab, logic.Tree(tab).Locate(object));
        QAction* action = logic.Action(QStringLiteral("ActionPelvar"));
        const bool shown = action->isVisible() && action->isEnabled();
        if (shown) action->trigger();
        return shown;
    };
    // No resolver on the bus: hidden.
    bus = std::make_unique<bus::PrivateBus>();
    Link();
    EXPECT_FALSE(pelvarAfterSelecting(mtGost, proxy));
    // The bus starts the resolver: shown for the document section, which opens its text page.
    bus = std::make_unique<bus::PrivateBus>(QStringList{QStringLiteral(RESOLVER_SERVICE_DIR)});
    Link();
    EXPECT_TRUE(pelvarAfterSelecting(mtGost, proxy));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/pages/gost-2590-2006.html"))) << opened[0].toStdString();
    EXPECT_FALSE(pelvarAfterSelecting(mtMaterial, material));
    EXPECT_TRUE(messages.Shown().empty());

    // A resolver that comes on the bus while the window is open brings the command with it, and takes it away
    // again when it goes.
    bus = std::make_unique<bus::PrivateBus>();
    Link();
    TMainWindowLogic logic(*space);
    logic.SetActiveTab(mtGost);
    logic.ActiveControlChanged(ackGostTree);
    logic.SelectNode(mtGost, logic.Tree(mtGost).Locate(proxy));
    QAction* action = logic.Action(QStringLiteral("ActionPelvar"));
    EXPECT_FALSE(action->isVisible());
    QSignalSpy told(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged);
    StartOnBus(QStringLiteral(RESOLVER_PROGRAM), {});
    ASSERT_TRUE(told.count() > 0 || told.wait(suite::testing::kDeadlineMs));
    EXPECT_TRUE(GetPelvarIntegrator().Available());
    EXPECT_TRUE(action->isVisible() && action->isEnabled());
    resolver.terminate();
    ASSERT_TRUE(told.wait(suite::testing::kDeadlineMs));
    EXPECT_FALSE(GetPelvarIntegrator().Available());
    EXPECT_FALSE(action->isVisible());
}

}  // namespace
}  // namespace materials::catalogtest
