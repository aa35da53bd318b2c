#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/forms/tests/FormsTestApp.h"

#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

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

// A dialog made without a parent belongs to the modal window that opens it: it is transient for that window, so that
// the window manager keeps it above that window and that window above the program's main window, and it goes back
// free of it when it closes (a window kept for later runs serves the next opener). A dialog with a parent keeps the
// owner it names.
TEST_F(ManagedFormFixture, ADialogWithoutAParentBelongsToTheModalWindowThatOpensIt) {
    QWidget main;
    main.show();
    TManagedForm outer, inner;
    QDialog named(&main);
    QWindow* innerOwner = nullptr;
    QWindow* namedOwner = nullptr;
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (&dialog == &outer) {
            ExecModal(inner);
            ExecModal(named);
        } else if (&dialog == &inner) {
            innerOwner = inner.windowHandle()->transientParent();
        } else if (&dialog == &named) {
            namedOwner = named.windowHandle()->transientParent();
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    ExecModal(outer);
    ASSERT_NE(outer.windowHandle(), nullptr);
    EXPECT_EQ(innerOwner, outer.windowHandle());
    EXPECT_EQ(namedOwner, main.windowHandle());
    EXPECT_EQ(inner.windowHandle()->transientParent(), nullptr) << "free for the next opener";
}

}  // namespace

#include "ManagedFormTest.moc"
