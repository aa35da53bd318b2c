// The browser in a language made from the default language the build installs beside the component: every caption
// the window shows of its own comes from that language.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/tests/QuotedLanguage.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Localization.h"
#include "quillon/core/PLanguage.h"
#include "quillon/core/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon {
namespace {

bool hasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() < 0x0500; });
}

// The language "Quoted": every text of the installed default language between « and », under the same ID.
class UiLanguageTest : public testing::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        const QString installed = QFileInfo(QStringLiteral(QUILLON_LIBRARY_PATH)).absolutePath() + QStringLiteral("/_Default.lng");
        ASSERT_NO_FATAL_FAILURE(testing::WriteQuotedLanguage(installed, folder.path()));
        SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("Language"), QStringLiteral("Quoted"));
        InitLocalization(folder.path() + QLatin1Char('/'));
    }
    void TearDown() override {
        DoneLocalization();
        PLanguages::Reset();
        SettingsStore::Machine().DeleteValue(QLatin1String(kNorvexKey), QStringLiteral("Language"));
        BrowserTest::TearDown();
    }
    QTemporaryDir folder;
};

// The captions of a window: its title, labels, buttons, group boxes, tabs and actions, as shown.
QStringList captionsOf(QWidget& window) {
    QStringList captions{window.windowTitle()};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) captions << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) captions << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) captions << group->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
        captions << widget->toolTip();
    }
    for (QAction* action : window.findChildren<QAction*>()) captions << action->text();
    captions.removeAll(QString());
    return captions;
}

TEST_F(UiLanguageTest, EveryCaptionOfTheBrowserComesFromTheLanguageMadeFromTheInstalledOne) {
    ASSERT_TRUE(IsTranslationOn());
    OpenBrowser(QString(), QStringLiteral("2D"));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->show();
    QApplication::processEvents();
    const QStringList captions = captionsOf(*window);
    ASSERT_GT(captions.size(), 30);
    // What stays of a caption when its translated texts are taken out holds no Russian word.
    static const QRegularExpression translated(QStringLiteral("«[^»]*»"));
    QStringList untranslated;
    for (const QString& caption : captions)
        if (hasCyrillic(QString(caption).remove(translated))) untranslated << caption;
    untranslated.removeDuplicates();
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(u'\n').toStdString();
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/BrowserInAnotherLanguage.png")));
    window->hide();
}

}  // namespace
}  // namespace quillon
