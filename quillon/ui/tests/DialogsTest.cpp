/*
 * Tests the small dialogs, the form factory, the help viewer and the connection dialog. Most
 * checks go to the form classes, which hold texts, results and button logic without a window; the
 * widgets are then made over those forms to compare what they show or to save a screenshot. A
 * modal dialog blocks its caller, so a UserScript with a condition and an action is set up before
 * the call and presses the buttons from inside. The help folder is shared by the whole process,
 * and the tests that change it put it back.
 */
#include "quillon/ui/ConnectionDialog.h"
#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/SmallDialogWidgets.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/tests/LiveServer.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "platform/pictures/Pictures.h"
#include "platform/testing/DamagedPictures.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::ScriptedMessages;

// Nine characters of the sample become underscores: the control character, the tab, the quote, the
// colon, both square brackets, both braces and the bar. The slash, the space and the Cyrillic
// letter stay.
TEST(UiDialogsTest, TextInputMakesTheTextSafeAndHolds128Characters) {
    TextInputForm form;
    form.SetText(QStringLiteral("a\x01" "b\tc\"d:e[f]g{h|i}j/k Ю"));
    EXPECT_EQ(form.Text(), QStringLiteral("a_b_c_d_e_f_g_h_i_j/k Ю"));
    // Text that is too long is cut, not refused: of 200 characters 128 remain.
    form.SetText(QString(200, QLatin1Char('x')));
    EXPECT_EQ(form.Text().size(), 128);
    // The widget holds no more either, and a committed text is made safe.
    TextInputDialog dialog(form, nullptr);
    EXPECT_EQ(dialog.Edit()->maxLength(), 128);
    // QLineEdit::setText does not emit editingFinished, so the test emits it to play the user
    // leaving the field. The cleaned text must then stand in the form and in the field alike.
    dialog.Edit()->setText(QStringLiteral("a:b"));
    emit dialog.Edit()->editingFinished();
    EXPECT_EQ(form.Text(), "a_b");
    EXPECT_EQ(dialog.Edit()->text(), "a_b");
}

// The message carries the stage's text and its numbers in one string. With a maximum of 20, a
// message ending in 3\n4 gives 3 + 4 = 7, shown as (7/20). One ending in \r5\r0 replaces the
// maximum as well and gives (0/5), with the counter disabled.
TEST(UiDialogsTest, ProgressShowsTheStageTheCountAndTheBar) {
    ProgressForm form;
    EXPECT_EQ(form.TimeText(), QStringLiteral("Оценка времени..."));
    form.SetMax(20);
    form.progress(QStringLiteral("Индексирование...\r3\n4"));
    EXPECT_EQ(form.CounterText(), "(7/20)");
    EXPECT_TRUE(form.StageBold(3));
    EXPECT_FALSE(form.StageBold(1));
    EXPECT_TRUE(form.StageEnabled(3));
    EXPECT_FALSE(form.StageEnabled(0));
    EXPECT_TRUE(form.BarVisible());
    EXPECT_TRUE(form.CounterEnabled());
    form.progress(QStringLiteral("Сканирование...\r5\r0"));
    EXPECT_EQ(form.CounterText(), "(0/5)");
    EXPECT_FALSE(form.CounterEnabled());
    // Only the stage texts reach the event list, without the numbers that follow them.
    EXPECT_EQ(form.Events(), QStringList({"Индексирование...", "Сканирование..."}));
    // The clock tells elapsed and remaining time once the bar moved; before that the label stays.
    ProgressForm idle;
    idle.SetMax(10);
    idle.TimerTick();
    EXPECT_EQ(idle.TimeText(), QStringLiteral("Оценка времени..."));
    idle.progress(QStringLiteral("Индексирование...\r5\r0"));
    idle.TimerTick();
    EXPECT_TRUE(idle.TimeText().startsWith(QStringLiteral("Прошло: ")));
    EXPECT_TRUE(idle.TimeText().contains(QStringLiteral("Осталось: ")));
    // Durations, without a time zone: two seconds gone, two to go at half way.
    EXPECT_TRUE(idle.TimeText().endsWith(QStringLiteral(":02"))) << idle.TimeText().toStdString();
    // The scan's events are dropped before the indexing pass lists its own.
    idle.ClearEvents();
    EXPECT_TRUE(idle.Events().isEmpty());
    // The window is made over the form after the messages above, so the picture shows the state
    // they left.
    ProgressWindow window(form);
    EXPECT_TRUE(window.grab().save(testing::ScreenshotFolder() + QStringLiteral("/ProgressWindow.png")));
}

// Entries, bitmap size and scroll position are read from the form, so no timer is needed: the test
// calls ScrollStep itself.
TEST(UiDialogsTest, TenCreditEntriesMakeA187PixelBitmapThatScrollsAndWraps) {
    const QStringList entries = AboutForm::CreditEntries(AboutForm::CreditsText());
    ASSERT_EQ(entries.size(), 10);
    // An entry of a single space counts as one of the ten, so blank lines in the credits are kept.
    EXPECT_EQ(entries[2], " ");
    AboutForm about;
    about.StartDevelopersListing(300, 150);
    EXPECT_EQ(about.DevelopersBitmap().height(), 187);
    EXPECT_EQ(about.DevelopersBitmap().width(), 300);
    EXPECT_EQ(about.TopOfCredits(), 150 - 17);
    about.ScrollStep();
    EXPECT_EQ(about.TopOfCredits(), 150 - 18);
    // The top stands at 132 here. After 132 steps it is at 0, and after 187 more the whole bitmap
    // has left the view at -187, where it starts again from the bottom at 150.
    for (int i = 0; i < 150 - 18 + 187; ++i)
        about.ScrollStep();
    EXPECT_EQ(about.TopOfCredits(), 150);
    // The button stays disabled while the listing runs, even after it has wrapped round, and only
    // stopping the listing enables it again.
    EXPECT_FALSE(about.Controls().Enabled(QStringLiteral("btnDevelopers")));
    about.StopDevelopersListing();
    EXPECT_TRUE(about.Controls().Enabled(QStringLiteral("btnDevelopers")));
    EXPECT_TRUE(about.RightsText.contains(QStringLiteral("\n\r\n\r\n\r\n\rСборка: ")));
    AboutDialog dialog(about, nullptr);
    EXPECT_TRUE(dialog.grab().save(testing::ScreenshotFolder() + QStringLiteral("/AboutBox.png")));
}

// The tick box means "do not show", so FShowNextTime is its opposite. It is true before anyone has
// touched the box, and unticking brings it back.
TEST(UiDialogsTest, AdviceIsShownAgainUnlessTicked) {
    AdviceForm advice;
    EXPECT_TRUE(advice.FShowNextTime());
    advice.SetUnShowChecked(true);
    EXPECT_FALSE(advice.FShowNextTime());
    advice.SetUnShowChecked(false);
    EXPECT_TRUE(advice.FShowNextTime());
    EXPECT_TRUE(advice.Message.contains(QStringLiteral("\"Фильтр по параметрам соединения\".")));
    AdviceDialog dialog(advice, nullptr);
    dialog.adjustSize();
    EXPECT_TRUE(dialog.grab().save(testing::ScreenshotFolder() + QStringLiteral("/AdviceWindow.png")));
}

// --- The form factory ----------------------------------------------------------------------------------------

TEST(UiFormFactoryTest, WindowsAreMadeOnceAndFreedSafely) {
    // A second Create call returns the form already made. Freeing sets the factory's pointer to
    // null, and freeing again does nothing, so callers need not ask first whether a form exists.
    UIForms forms;
    AboutForm* about = forms.CreateAboutForm();
    EXPECT_EQ(forms.CreateAboutForm(), about);
    forms.FreeAboutForm();
    EXPECT_EQ(forms.AboutFormLogic(), nullptr);
    forms.FreeAboutForm();
    TextInputForm* text = forms.CreateTextInputForm();
    EXPECT_EQ(forms.CreateTextInputForm(), text);
    forms.FreeTextInputForm();
    EXPECT_NE(forms.CreateAdviceForm(), nullptr);
    EXPECT_NE(forms.CreateSplashForm(), nullptr);
    // The window takes the form by reference and is declared after the factory, so it is destroyed
    // before the factory that owns the form.
    SplashWindow splash(*forms.SplashFormLogic(), nullptr);
    EXPECT_TRUE(splash.grab().save(testing::ScreenshotFolder() + QStringLiteral("/Splash.png")));
    EXPECT_NE(forms.CreateAddToFavForm(), nullptr);
    // The configurator is part of the user interface; a factory without a session makes none.
    EXPECT_TRUE(UIForms::HasTKRFrameMaker());
    // A maker for the configurator is registered, as the line above shows, so the null comes from
    // the missing session.
    EXPECT_EQ(forms.CreateTKRConfigFrame(nullptr), nullptr);
}

// QueryTextInput takes its dialog from the session's GUI, so the UIForms object is put into the
// state first.
TEST(UiFormFactoryTest, QueryTextInputRunsTheSessionsDialog) {
    SISystemState state;
    state.GUI = std::make_unique<UIForms>();
    auto* forms = FormsOf(&state);
    testing::UserScript user;
    // The first function is the condition, here that a modal window is open; the second acts on
    // it. It must be registered before QueryTextInput, which does not return until the dialog is
    // closed.
    user.When([] { return QApplication::activeModalWidget(); },
              [&] {
                  EXPECT_TRUE(QApplication::activeModalWidget()->grab().save(testing::ScreenshotFolder() +
                                                                             QStringLiteral("/TextInput.png")));
                  TextInputForm* form = forms->TextInputFormLogic();
                  EXPECT_EQ(form->Prompt, "Имя?");
                  EXPECT_EQ(QApplication::activeModalWidget()->windowTitle(), "Заголовок");
                  // Typed with a colon, which the form turns into an underscore; that is why the
                  // result below is "Новое_ имя". The space after it is kept.
                  form->SetText(QStringLiteral("Новое: имя"));
                  form->btnOKClick();
              });
    QString text = QStringLiteral("Старое");
    EXPECT_TRUE(QueryTextInput(QStringLiteral("Имя?"), &state, text, QStringLiteral("Заголовок")));
    EXPECT_EQ(text, QStringLiteral("Новое_ имя"));
    // The form is freed by the time the query returns, so forms->TextInputFormLogic() may only be
    // used while the dialog is open.
    EXPECT_EQ(forms->TextInputFormLogic(), nullptr);
    // Cancelled: the text comes back all the same, the answer is no.
    testing::UserScript cancel;
    cancel.When([] { return QApplication::activeModalWidget(); },
                [&] {
                    forms->TextInputFormLogic()->SetText(QStringLiteral("другое"));
                    forms->TextInputFormLogic()->btnCancelClick();
                });
    // The text is overwritten on Cancel too: it was "Новое_ имя" before the call. A caller must
    // look at the answer before it uses the text.
    EXPECT_FALSE(QueryTextInput(QStringLiteral("Имя?"), &state, text, QString()));
    EXPECT_EQ(text, QStringLiteral("другое"));
    // Without a form factory nothing is asked.
    SISystemState bare;
    EXPECT_FALSE(QueryTextInput(QStringLiteral("?"), &bare, text, QString()));
}

// --- Add to favourites ---------------------------------------------------------------------------------------

class UiAddToFavTest : public testing::InProcessContentTest {};

// Covers the form from filling its tree to the two modal results. Cancel and Add are told apart by
// the value ShowModal returns.
TEST_F(UiAddToFavTest, TheFolderTreeHoldsTheFavouriteFoldersAndCancelGivesMinusOne) {
    LoadCatalog();
    // FAV_A hangs on the root, and FAV_B and FAV_X hang on FAV_A, so the parents are added before
    // their children.
    Content::AddNode(QStringLiteral("FAV_A"), QStringLiteral("Крепёж"), QStringLiteral("FAVORITE_ROOT"), ntFavoriteFolder);
    Content::AddNode(QStringLiteral("FAV_B"), QStringLiteral("Болты М8"), QStringLiteral("FAV_A"), ntFavoriteFolder);
    // A link and not a folder. It must stay out of the tree, which is why the count below is 3:
    // the root, FAV_A and FAV_B.
    Content::AddNode(QStringLiteral("FAV_X"), QStringLiteral("ссылка"), QStringLiteral("FAV_A"), ntFavorite);
    UIForms forms;
    AddToFavForm* form = forms.CreateAddToFavForm();
    form->SetSSS(&state);
    form->FillFolders();
    EXPECT_EQ(form->Folders().AllItems().size(), 3u);
    // The root is selected as soon as the tree is filled, so there is a target folder even if the
    // user picks none.
    EXPECT_EQ(form->SelectedFolderOID(), "FAVORITE_ROOT");
    EXPECT_EQ(form->Folders().Top(0)->Text, QStringLiteral("Избранное"));
    ASSERT_NE(form->FindNodeByOID(QStringLiteral("FAV_B")), nullptr);
    EXPECT_EQ(form->FindNodeByOID(QStringLiteral("FAV_B"))->Parent()->Node->OID(), "FAV_A");
    form->SelectFolder(form->FindNodeByOID(QStringLiteral("FAV_B")));

    // A new folder under the chosen one, named through the text-input dialog.
    state.GUI = std::make_unique<UIForms>();
    // The form belongs to the local factory, while the name prompt comes from the factory in
    // state.GUI. The session is handed over again now that it has one.
    form->SetSSS(&state);
    testing::UserScript user;
    user.When([] { return QApplication::activeModalWidget(); },
              [&] {
                  TextInputForm* input = FormsOf(&state)->TextInputFormLogic();
                  EXPECT_EQ(input->Prompt, QStringLiteral("Cоздать папку в папке \"Болты М8\""));
                  EXPECT_EQ(input->Text(), QStringLiteral("Новая папка"));
                  // OK is pressed with the proposed text unchanged, so the new folder bears the
                  // default name.
                  input->btnOKClick();
              });
    form->btnAddFolderClick();
    // After the click the new folder is the selected one, so its identifier is read from the
    // selection and looked up in Content.
    const AbstractNode* made = Content::GetNodeByOID(form->SelectedFolderOID());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->InternalName(), QStringLiteral("Новая папка"));
    EXPECT_EQ(made->ParentOID(), "FAV_B");
    EXPECT_EQ(made->NodeType(), ntFavoriteFolder);
    // FavoriteNode adds Location to the base node, hence the cast; a folder holds the word
    // "folder" there.
    EXPECT_EQ(static_cast<const FavoriteNode*>(made)->Location, "folder");
    EXPECT_EQ(form->SelectedFolderOID().size(), 36);

    testing::UserScript cancel;
    cancel.When([] { return QApplication::activeModalWidget(); },
                [&] {
                    EXPECT_TRUE(QApplication::activeModalWidget()->grab().save(testing::ScreenshotFolder() +
                                                                               QStringLiteral("/AddToFavourites.png")));
                    form->btnCancelClick();
                });
    EXPECT_EQ(form->ShowModal(), AddToFavForm::mrCancel);
    // The same form is shown a second time with a new script, so a cancelled run must not spoil
    // the next one.
    testing::UserScript add;
    add.When([] { return QApplication::activeModalWidget(); }, [&] { form->btnAddClick(); });
    EXPECT_EQ(form->ShowModal(), AddToFavForm::mrAdd);
}

// --- Help ------------------------------------------------------------------------------------------------------

TEST(UiHelpTest, ContextsTopicsAndKeywordsOpenTheirPages) {
    // For these contexts a page must be named and its file must also exist in the test's help
    // folder.
    for (int context : {2, 15, 18, 21, 35, 50, 100, 180, 181, 182, 10014}) {
        EXPECT_FALSE(HelpPageOfContext(context).isEmpty()) << context;
        EXPECT_TRUE(QFile::exists(HelpPageOfContext(context))) << context;
    }
    // A context without a page gives an empty path, not some default page.
    EXPECT_TRUE(HelpPageOfContext(3).isEmpty());
    EXPECT_TRUE(HelpPageOfTopic(QStringLiteral("CFG_Tunes_DCOM")).endsWith(QStringLiteral("/CFG_Tunes_DCOM.htm")));
    // A topic is a bare page name. One with a path in it gives no page, even though it points back
    // into a help folder.
    EXPECT_TRUE(HelpPageOfTopic(QStringLiteral("../help/index")).isEmpty());
    EXPECT_TRUE(HelpPageOfKeyword(QStringLiteral("ИЗБРАННОЕ")).endsWith(QStringLiteral("/favorites.htm")));
    EXPECT_TRUE(ShowHelpContext(50));
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/param_table.htm")));
    EXPECT_TRUE(ShowHelpContents());
    // Without the help folder nothing opens.
    SetHelpFolder(QStringLiteral("/nonexistent/help"));
    EXPECT_FALSE(ShowHelpContext(2));
    EXPECT_FALSE(ShowHelpTopic(QStringLiteral("CFG_Tunes_DCOM")));
    // A failed call leaves the last page alone: it is still the contents page opened before the
    // folder was changed.
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/index.htm")));
    SetHelpFolder(QStringLiteral(SUITE_TEST_DATA_DIR "/help"));
    CloseHelp();
}

// A help page naming damaged pictures by their files beside it shows each as the refused picture (or as the
// harmless picture it also is): the page's pictures come through the picture guard alone, within 64 MiB of memory
// while the window is shown and painted.
TEST(UiHelpTest, ThePicturesOfAPageComeThroughTheGuard) {
    // Builds a page out of picture files, shows it from a temporary help folder, and compares what
    // the document holds for each picture with what that file may give.
    QTemporaryDir folder;
    QString page = QStringLiteral("<html><body><p>Справка</p>");
    std::vector<std::pair<suite::testing::DamagedPicture, QString>> pictures;
    for (const suite::testing::DamagedPicture& damaged : suite::testing::DamagedPictures()) {
        const QString file = suite::testing::WriteDamagedPicture(folder.path(), damaged, QStringLiteral(".mng"));
        ASSERT_FALSE(file.isEmpty());
        const QString name = QFileInfo(file).fileName();
        page += QStringLiteral("<p><img src=\"%1\"></p>").arg(name);
        // The name is kept with its sample, because the document is later asked for the picture by
        // the same relative name the page uses.
        pictures.emplace_back(damaged, name);
    }
    QFile out(folder.filePath(QStringLiteral("pictures.htm")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((page + QStringLiteral("</body></html>")).toUtf8());
    // Closed before the page is opened, so that buffered text is on disk when the viewer reads it.
    out.close();
    SetHelpFolder(folder.path());
    suite::testing::SoilFreeMemory();
    // The measurement starts after the files are written, so the limit covers showing the page and
    // not preparing it.
    const suite::testing::PeakMemory peak;
    ASSERT_TRUE(ShowHelpTopic(QStringLiteral("pictures")));
    QTextBrowser* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("HelpWindow")) window = qobject_cast<QTextBrowser*>(widget);
    ASSERT_NE(window, nullptr);
    (void)window->grab();
    // Checked after the grab above, which paints the window, so memory taken while painting is
    // counted too.
    EXPECT_LT(peak.GrownMiB(), 64);
    for (const auto& [damaged, name] : pictures) {
        SCOPED_TRACE(damaged.name);
        // If the document holds no image under this name, value<QImage>() gives a null one.
        const QImage shown = window->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        // A sample without an expected picture must show the refused picture; for the others, what
        // is shown is compared with what the sample may be read as.
        EXPECT_TRUE(damaged.picture.isNull() ? suite::pictures::IsRefusedPicture(shown)
                                             : suite::testing::ReadAsItMayBe(damaged, shown));
    }
    // The temporary folder goes away with this test, so the help folder is set back to the one
    // later tests rely on.
    SetHelpFolder(QStringLiteral(SUITE_TEST_DATA_DIR "/help"));
    CloseHelp();
}

// --- Connection dialog ---------------------------------------------------------------------------------------

TEST(UiConnectionDialogTest, ASocketStringOpensTheSocketPageAndPortsOfTheWholeRangeAreValid) {
    // Type 1 in the string selects page 1, and the string built from the form's fields equals the
    // one put in, so reading and writing agree.
    ConnectionForm form;
    form.SetConnectionString(QStringLiteral("DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211"));
    EXPECT_EQ(form.Page(), 1);
    EXPECT_EQ(form.Alias(), "srv:211");
    EXPECT_EQ(form.ConnectionString(), QStringLiteral("DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211"));
    // 65535 is the highest TCP port, so it is still valid, while 70000 lies beyond it.
    form.Settings.port = QStringLiteral("65535");
    EXPECT_TRUE(form.IsValidConnData());
    form.Settings.port = QStringLiteral("70000");
    EXPECT_FALSE(form.IsValidConnData());
    // Invalid data keeps the dialog open without a word.
    ScriptedMessages messages;
    // With the port still at 70000, OK leaves the modal result at 0, which means the dialog has
    // not been closed.
    form.btnOkClick();
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_TRUE(messages.boxes.empty());
    // A string of an unknown type changes nothing; an empty one is this computer's bus.
    form.SetConnectionString(QStringLiteral("ConnectionType=7|Host=x"));
    EXPECT_EQ(form.Page(), 1);
    form.SetConnectionString(QString());
    EXPECT_EQ(form.Page(), 0);
    EXPECT_EQ(form.GetComputerList(), QStringList({QSysInfo::machineHostName()}));
    // The widget offers the two kinds and the whole port range.
    form.SetConnectionString(QStringLiteral("DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211"));
    ConnectionDialog dialog(form, nullptr);
    EXPECT_TRUE(dialog.grab().save(testing::ScreenshotFolder() + QStringLiteral("/ConnectionDialog.png")));
}

// Runs against a server in a process of its own, then against a port where nobody listens, so both
// answers come from real connections.
TEST(UiConnectionDialogTest, TestConnectsToTheServerAndHelpOpensThePageOfTheKind) {
    testing::TcpServerProcess server;
    ScriptedMessages messages;
    ConnectionForm form;
    form.SetConnectionString(server.ConnectionString());
    EXPECT_TRUE(form.btnTestConnectionClick());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Соединение с сервером приложений прошло успешно"));
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Information);

    // Listening without naming a port lets the system pick a free one. The number is read before
    // closing, since a closed server reports 0; after that nothing listens there and the
    // connection fails.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    form.SetConnectionString(QStringLiteral("DisplayName=x|ConnectionType=1|Host=127.0.0.1|Port=%1").arg(port));
    EXPECT_FALSE(form.btnTestConnectionClick());
    ASSERT_EQ(messages.boxes.size(), 2u);
    // Why, in words; the network's own text in brackets after it.
    EXPECT_TRUE(messages.boxes[1].text.startsWith(
        QStringLiteral("Ошибка соединения с сервером приложений:\r\nСервер стандартных изделий недоступен (Cannot connect to 127.0.0.1:%1")
            .arg(port)))
        << messages.boxes[1].text.toStdString();
    EXPECT_TRUE(messages.boxes[1].text.endsWith(u')'));
    EXPECT_EQ(messages.boxes[1].icon, MsgIcon::Error);

    // Help follows the kind of connection on show: the form still holds a socket string here, and
    // kind 0 leads to the DCOM page.
    form.btnHelpClick();
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/CFG_Tunes_Socket.htm")));
    form.ShowConnectionType(0);
    form.btnHelpClick();
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/CFG_Tunes_DCOM.htm")));
    CloseHelp();
}

// RunConnectionDialog returns an optional, so a cancelled dialog differs from a confirmed string,
// whatever that string holds.
TEST(UiConnectionDialogTest, TheComponentAsksThroughTheDialog) {
    // OK returns the confirmed string; Cancel nothing.
    testing::UserScript user;
    user.When([] { return QApplication::activeModalWidget(); },
              [] {
                  auto* dialog = qobject_cast<ConnectionDialog*>(QApplication::activeModalWidget());
                  ASSERT_NE(dialog, nullptr);
                  dialog->findChild<QLineEdit*>(QStringLiteral("edAddress"))->setText(QStringLiteral("host2"));
                  // QLineEdit emits textEdited only for a user's typing and not for setText, so
                  // the test emits it; the dialog would otherwise not hear of the new address.
                  emit dialog->findChild<QLineEdit*>(QStringLiteral("edAddress"))->textEdited(QStringLiteral("host2"));
                  dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
              });
    const auto confirmed = RunConnectionDialog(QStringLiteral("DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211"));
    ASSERT_TRUE(confirmed.has_value());
    // The display name follows the address: srv:211 becomes host2:211, while type and port stay as
    // they were.
    EXPECT_EQ(*confirmed, QStringLiteral("DisplayName=host2:211|ConnectionType=1|Host=host2|Port=211"));
    testing::UserScript cancel;
    cancel.When([] { return QApplication::activeModalWidget(); },
                [] { QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    EXPECT_FALSE(RunConnectionDialog(QString()).has_value());
}

}  // namespace
}  // namespace quillon
