// The small pieces the module windows share: the views that let go of the logic's models, the choice boxes.

#include "materials/modules/core/ModuleTools.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace materials {
namespace {

// The views and boxes want an application: one for the suite, made before its first test.
class ModuleToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "materials_modules_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) application_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

private:
    static inline QApplication* application_ = nullptr;
};

// A window holds its logic (and so the models) before the views: the views must be empty when the models go.
TEST_F(ModuleToolsTest, LogicViewsLetGoOfTheModelsBeforeTheLogicGoes) {
    QTableView kept;
    auto closed = std::make_unique<QTableView>();
    auto model = std::make_unique<QStandardItemModel>(2, 2);
    {
        TLogicViews views;
        views.Show(&kept, *model);
        views.Show(closed.get(), *model);
        views.Show(&kept, *model);
        EXPECT_EQ(kept.model(), model.get());
        closed.reset();  // a view the window dropped before it closed
    }
    EXPECT_EQ(kept.model(), nullptr);
}

TEST_F(ModuleToolsTest, ChoicesAreShownWithoutTellingTheListeners) {
    QComboBox box;
    box.addItem(QStringLiteral("старый"));
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    ShowChoices(&box, {QStringLiteral("Склеивание"), QStringLiteral("Сварка"), QStringLiteral("Пайка")}, 1);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), QStringLiteral("Сварка"));
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
}  // namespace materials
