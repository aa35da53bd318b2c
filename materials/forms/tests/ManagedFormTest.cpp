#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QFile>
#include <QWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace materials;

namespace {

class TPlacedDialog : public TManagedForm, public IStoredPlacement {
    Q_OBJECT
};

class TSettingsDialog : public TManagedForm, public IStoredSettings {
    Q_OBJECT
public:
    void LoadSettings(TCustomRegistry& registry) override { loaded = registry.ReadInteger(QStringLiteral("Level"), 0); }
    void SaveSettings(TCustomRegistry& registry) override { registry.WriteInteger(QStringLiteral("Level"), level); }
    int loaded = -1;
    int level = 0;
};

class THelpedDialog : public TManagedForm {
    Q_OBJECT
public:
    THelpedDialog() {
        // The help button sits inside a frame of its own, as in the catalog's property pages.
        auto* frame = new QWidget(this);
        frame->setObjectName(QStringLiteral("framePage"));
        button = new QPushButton(frame);
        button->setObjectName(QStringLiteral("BTNHELP"));
    }
    void GetHelpParams(THelpParams& params) const override {
        TManagedForm::GetHelpParams(params);
        params.SetHelpContext(1234);
    }
    QPushButton* button;
};

class ManagedFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        formstest::EnsureApplication();
        GetFormManager().Reset();
    }
    void TearDown() override {
        SetApplicationHelpFile({});
        SetHelpViewer(nullptr);
        GetFormManager().Reset();
    }
    formstest::TTestConfiguration config;
};

TEST_F(ManagedFormFixture, StoredPlacementReopensAtTheLastSizeAfterFlush) {
    {
        TPlacedDialog dialog;
        dialog.resize(200, 150);
        dialog.show();
        dialog.resize(431, 287);
        dialog.close();
    }
    // A window that only keeps its placement does not flush; the next flush writes it.
    EXPECT_FALSE(QFile::exists(config.FileName()));
    GetRegistryXML().Flush();
    QFile file(config.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("TPlacedDialog"));
    EXPECT_TRUE(xml.contains(">431<"));
    EXPECT_TRUE(xml.contains(">287<"));

    GetRegistryXML().LoadFromFile(config.FileName());
    TPlacedDialog reopened;
    reopened.resize(100, 100);
    reopened.show();
    EXPECT_EQ(reopened.size(), QSize(431, 287));
}

// A placement stored on a larger screen (the main window's 1090 x 738 on 1024 x 768) reopens wholly on the screen
// the window meets now: as large as the available area, never below the window's minimum, at the stored place where
// it fits.
TEST_F(ManagedFormFixture, APlacementStoredOnALargerScreenIsFittedToTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct TCase {
        QRect Stored;
        QSize Minimum;
        bool Fits;  // the stored size fits the screen: only the place changes
    };
    const std::vector<TCase> cases = {
        {QRect(area.left() + 40, area.top() + 30, area.width() + 66, area.height() - 120), QSize(100, 100), false},
        {QRect(area.left() + 40, area.top() + 30, area.width() + 200, area.height() + 200), QSize(100, 100), false},
        {QRect(area.right() - 50, area.bottom() - 50, 300, 200), QSize(100, 100), true},
        {QRect(area.left() + 10, area.top() + 10, area.width() + 66, 300), QSize(area.width() + 20, 100), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(c.Stored.x()).arg(c.Stored.y()).arg(c.Stored.width())
                         .arg(c.Stored.height()).toStdString());
        TCustomRegistry& registry = GetRegistryXML();
        registry.OpenKey(QStringLiteral("\\startup"));
        registry.OpenKey(QStringLiteral("TPlacedDialog"));
        registry.WriteInteger(QStringLiteral("Left"), c.Stored.x());
        registry.WriteInteger(QStringLiteral("Top"), c.Stored.y());
        registry.WriteInteger(QStringLiteral("Width"), c.Stored.width());
        registry.WriteInteger(QStringLiteral("Height"), c.Stored.height());
        TPlacedDialog dialog;
        dialog.setMinimumSize(c.Minimum);
        dialog.show();
        const QRect shown = dialog.geometry();
        const std::string at = QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width())
                                   .arg(shown.height()).toStdString();
        if (c.Minimum.width() > area.width()) {
            EXPECT_EQ(shown.width(), c.Minimum.width()) << "never below its minimum: " << at;
            EXPECT_LT(shown.left(), area.left() + 10) << "its start on the screen: " << at;
        } else {
            EXPECT_TRUE(area.contains(shown)) << at;
            if (c.Fits) {
                EXPECT_EQ(shown.size(), c.Stored.size()) << at;
            } else {
                // The decoration's share of the screen is all a fitted window gives up.
                EXPECT_GT(shown.width(), area.width() - 40) << at;
            }
        }
        dialog.close();
    }
}

TEST_F(ManagedFormFixture, StoredSettingsLoadBesidePlacementAndFlushOnClose) {
    {
        TSettingsDialog dialog;
        dialog.show();
        EXPECT_EQ(dialog.loaded, 0);
        dialog.level = 5;
        dialog.close();
    }
    ASSERT_TRUE(QFile::exists(config.FileName()));
    GetRegistryXML().LoadFromFile(config.FileName());
    TSettingsDialog again;
    again.show();
    EXPECT_EQ(again.loaded, 5);
}

TEST_F(ManagedFormFixture, HelpButtonInsideAFrameIsWiredToTheWindowsContext) {
    std::vector<int> shown;
    SetHelpViewer([&](const QString&, int context) { shown.push_back(context); });
    THelpedDialog dialog;
    dialog.show();
    EXPECT_EQ(HelpContextOf(&dialog), 1234);
    EXPECT_EQ(HelpContextOf(dialog.button), 1234);
    TScriptedMessageService boxes;
    {
        TMessageServiceScope scope(boxes);
        dialog.button->click();
    }
    EXPECT_TRUE(shown.empty()) << "no help file named: no viewer is started";
    ASSERT_EQ(boxes.Shown().size(), 1u) << "no help file named: the button says so";
    EXPECT_EQ(boxes.Last().Text, MissingHelpText());
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Справка не установлена: файл справки ")));
    EXPECT_TRUE(boxes.Last().Text.endsWith(QStringLiteral("Materials.chm не найден.")));
    SetApplicationHelpFile(QStringLiteral("/nonexistent/Materials.chm"));
    dialog.close();
    dialog.show();
    dialog.button->click();
    EXPECT_EQ(shown, std::vector<int>{1234});
}

TEST_F(ManagedFormFixture, HelpParamsFlagsFollowTheirValues) {
    THelpParams params;
    params.SetHelpContext(5);
    params.SetButtonName(QStringLiteral("ActionHelp"));
    EXPECT_EQ(params.Flags, THelpParams::hpContext | THelpParams::hpButtonName);
    params.SetHelpContext(0);
    params.SetButtonName({});
    EXPECT_EQ(params.Flags, 0u);
}

// A dialog made without a parent belongs to the modal window that opens it, whichever window the system holds
// active: it is transient for that window, so that the window manager keeps it above that window and that window
// above the program's main window, and it goes back free of it when it closes (a window kept for later runs serves
// the next opener).
TEST_F(ManagedFormFixture, ADialogWithoutAParentBelongsToTheModalWindowThatOpensIt) {
    QWidget main;
    main.show();
    TManagedForm outer, inner;
    QWindow* innerOwner = nullptr;
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (&dialog == &outer) {
            QApplication::setActiveWindow(&main);
            ExecModal(inner);
        } else if (&dialog == &inner) {
            innerOwner = inner.windowHandle()->transientParent();
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    ExecModal(outer);
    ASSERT_NE(outer.windowHandle(), nullptr);
    EXPECT_EQ(innerOwner, outer.windowHandle());
    EXPECT_EQ(inner.windowHandle()->transientParent(), nullptr) << "free for the next opener";
}

// Window stacking is the X server's: on an X server of the test's own.
class ManagedFormOnDisplay : public ManagedFormFixture {};

TEST_F(ManagedFormOnDisplay, ADialogOpenedFromAModuleWindowStaysAboveThatWindow) {
    SUITE_REQUIRE_DISPLAY();
    QWidget client;
    client.setWindowTitle(QStringLiteral("client"));
    client.show();
    TManagedForm module;  // a module window of its own, as the favourites are
    module.show();
    module.activateWindow();
    ASSERT_TRUE(suite::testing::WaitForActive(module.windowHandle()));
    const auto ownerWhileOpen = [](QDialog& dialog) {
        TManagedForm* seen = nullptr;
        TModalRunnerScope runner([&](QDialog& shown) {
            const QWindow* parent = shown.windowHandle() ? shown.windowHandle()->transientParent() : nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (parent && top->windowHandle() == parent) seen = qobject_cast<TManagedForm*>(top);
            return int(QDialog::Accepted);
        });
        ExecModal(dialog);
        return seen;
    };
    {
        TManagedForm dialog;
        EXPECT_EQ(ownerWhileOpen(dialog), &module);
    }
    // A file dialog has just closed and no window is active yet: the dialog still belongs to the module window.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    {
        TManagedForm dialog;
        EXPECT_EQ(ownerWhileOpen(dialog), &module);
    }
}

}  // namespace

#include "ManagedFormTest.moc"
