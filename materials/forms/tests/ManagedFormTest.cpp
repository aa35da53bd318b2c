#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/forms/ModalTyping.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "platform/testing/WindowWaiting.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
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


// The keys typed while a dialog opens: the key that opens it is followed, before the dialog has the focus, by keys to
// the field typed in (posted back to back) and by a click on the window typed in. The keys reach the dialog's
// field in their order once it has the focus; the click does nothing, as the dialog's blocking has it.
TEST(ModalTypingTest, KeysTypedWhileADialogOpensReachItsFieldAndAClickBesideItIsDropped) {
    formstest::EnsureApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("Кнопка"), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(suite::testing::WaitForActive(window.windowHandle()));
    field->setFocus();
    QString typed;
    TModalTyping::SetDeliveredHook([&typed](QDialog& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
        dialog.accept();
    });
    // The first key opens the dialog; the keys and the click after it are already on their way.
    class TOpener : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress || opened) return false;
            opened = true;
            QDialog dialog;
            auto* edit = new QLineEdit(&dialog);
            (new QVBoxLayout(&dialog))->addWidget(edit);
            edit->setFocus();
            result = ExecModal(dialog);
            return true;
        }
        bool opened = false;
        int result = -1;
    } opener;
    field->installEventFilter(&opener);
    for (const char* key : {"7", "8", "5"})
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(field, new QKeyEvent(type, key[0], Qt::NoModifier, QString::fromLatin1(key)));
    const QPoint inside = button->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(button, new QMouseEvent(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
    QTest::keyClick(field, Qt::Key_A);
    TModalTyping::SetDeliveredHook({});
    EXPECT_EQ(opener.result, int(QDialog::Accepted));
    EXPECT_EQ(typed, QStringLiteral("785"));
    EXPECT_EQ(clicks, 0) << "a click on the window the dialog blocks";
    EXPECT_TRUE(field->text().isEmpty()) << "no key stayed with the window typed in";
    // With the dialog gone the window takes its input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace

#include "ManagedFormTest.moc"
