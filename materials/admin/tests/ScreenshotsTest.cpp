// Pictures of the administration's windows as a user meets them (offscreen): the link window, the group window,
// the deletion progress, "Анализ изменений" and the review window. Each picture is saved into the build folder and
// must show its window's texts.

#include "materials/admin/ApplyUpdates.h"
#include "materials/admin/CanDeleteGroup.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/DeleteObjectForm.h"
#include "materials/admin/MaterialAbilityManager.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/catalog/favorites/Favorites.h"
#include "materials/catalog/favorites/FavoritesWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace materials::admintest {
namespace {

class AdminScreenshotsTest : public AdminFixture {
protected:
    AdminScreenshotsTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st3 = Material(QStringLiteral("Ст3сп"), steels, 1);
        st45 = Material(QStringLiteral("Сталь 45"), steels, 1);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        for (const char* size : {"10", "12", "16"}) InstanceOf(round, st3, sesAllowed, QString::fromLatin1(size));
        InstanceOf(round, st45, sesForbidden, QStringLiteral("20"));
        GetApplyAbilityList().Clear();
    }
    // Saves the window's picture and answers whether it holds more than one colour.
    static bool Shot(QWidget& window, const char* name) {
        window.show();
        ProcessEvents();
        return SaveWindowShot(window, QString::fromLatin1(name));
    }

    om::Object *steels, *st3, *st45, *bars, *round;
};

TEST_F(AdminScreenshotsTest, TheLinkWindowOfAMaterialShowsItsInstancesAndSortaments) {
    TCanDeleteObjectLogic logic(st3, nullptr, true);
    logic.Build();
    TfrmCanDeleteObjectEx window(logic);
    window.Tree()->expandAll();
    EXPECT_EQ(window.Tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Удаление объекта \"Ст3сп")));
    EXPECT_TRUE(Shot(window, "link-window"));
}

TEST_F(AdminScreenshotsTest, TheGroupWindowShowsTheGroupAndItsLinkedMembersInBold) {
    TCanDeleteGroupLogic logic(steels, true);
    TfrmCanDeleteGroup window(logic);
    QTreeWidgetItem* root = window.Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_TRUE(root->child(0)->font(0).bold()) << "Ст3сп has instances";
    EXPECT_TRUE(Shot(window, "group-window"));
}

TEST_F(AdminScreenshotsTest, TheDeletionProgressShowsTheGroupBeingDeleted) {
    bool shot = false;
    QString label;
    TfrmDeleteObject::SetStepHook([&](TfrmDeleteObject& window) {
        if (shot) return;
        label = window.GroupLabel()->text();
        shot = Shot(window, "deletion-progress");
    });
    DeleteObjectWithDetails(round);
    TfrmDeleteObject::SetStepHook(nullptr);
    EXPECT_TRUE(shot);
    EXPECT_EQ(label, QStringLiteral("Экземпляры сортаментов: (4)"));
}

TEST_F(AdminScreenshotsTest, TheFollowUpWindowShowsItsStepAndProgress) {
    // Taken while the window is up, just before it closes itself: a step and its bar shown as a run shows them.
    bool shot = false;
    QString title, status;
    bool bar = false;
    TfrmApplyUpdates::SetBeforeCloseHook([&](TfrmApplyUpdates& window) {
        window.Indicator().Start(10, QStringLiteral("Формирование списка изменений. Ждите..."));
        window.Indicator().Progress(4);
        title = window.windowTitle();
        status = window.StatusLabel()->text();
        bar = window.ProgressBar()->isVisible();
        shot = Shot(window, "apply-updates");
        window.Indicator().Finish();
    });
    ExecuteApplyUpdates(*system, nullptr);
    TfrmApplyUpdates::SetBeforeCloseHook(nullptr);
    EXPECT_EQ(title, QStringLiteral("Анализ изменений"));
    EXPECT_EQ(status, QStringLiteral("Формирование списка изменений. Ждите..."));
    EXPECT_TRUE(bar);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(IsAbilityMarked(steels)) << "the follow-up ran over the new objects";
}

// The follow-up's bar moves at each hundredth of its run: each position repainted the window at once, and the save
// of a favourites file of 10,000 folders spent seconds repainting the bar.
TEST_F(AdminScreenshotsTest, TheFollowUpWindowRepaintsItsBarAtEachHundredthOfTheRun) {
    om::Object* root = FavoritesRootOf(*system);
    for (int i = 0; i < 5000; ++i) CreateSelFolder(root, QStringLiteral("Папка %1").arg(i));
    ASSERT_GE(system->dirtyCount(), 5000);
    // The paintings of the follow-up window's bar while it runs.
    class TBarPaints : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                if (auto* bar = qobject_cast<QProgressBar*>(watched); bar && qobject_cast<TfrmApplyUpdates*>(bar->window()))
                    ++count;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    ExecuteApplyUpdates(*system, nullptr);
    qApp->removeEventFilter(&paints);
    EXPECT_GT(paints.count, 0) << "the bar was shown";
    EXPECT_LE(paints.count, 300) << "a hundred positions and the starts and ends of its steps";
}

TEST_F(AdminScreenshotsTest, TheReviewWindowListsTheMaterialsWithTheirFlags) {
    TfrmMaterialAbilityManager window({st45, st3});
    ASSERT_EQ(window.Grid()->rowCount(), 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Велмира"));
    EXPECT_EQ(window.Grid()->item(0, 1)->checkState(), Qt::Checked);
    // A click on the check box writes the flag at once.
    window.Grid()->item(0, 1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(window.Logic().Material(0)->get(u"ability").toInt(), 0);
    EXPECT_TRUE(Shot(window, "review-window"));
    // "Включить в избранное" puts the current material into the favourites by its location.
    QAction* favourite = window.Action(QStringLiteral("ActionAddToSelected"));
    ASSERT_NE(favourite, nullptr);
    window.Grid()->setCurrentCell(1, 0);
    ASSERT_TRUE(favourite->isEnabled());
    om::Object* chosen = window.Logic().Material(1);
    favourite->trigger();
    QStringList favourites;
    for (om::Object* element : FavoritesChildren(FavoritesRootOf(*system))) favourites << FavoritesNodeText(element);
    ASSERT_EQ(favourites.size(), 1);
    EXPECT_TRUE(favourites.front().contains(TextOf(chosen, u"name"))) << favourites.front().toStdString();
    if (TfrmSelected* shared = GetFavoritesForm()) delete shared;
}

}  // namespace
}  // namespace materials::admintest
