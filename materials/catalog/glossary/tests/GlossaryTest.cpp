// The glossary link against the resolver stand-in on a bus of the test's own: look-ups by designation, the card
// search over pages, error codes, the search window, and the credentials with the keyring.
#include "materials/catalog/glossary/tests/GlossaryFixture.h"

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/glossary/PelvarSelect.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/SecretStore.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UndoManager.h"
#include "materials/services/UserConfig.h"
#include "platform/bus/PrivateBus.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <map>

namespace materials::catalogtest {
namespace {

// Runs a table of answers through ReadCardsAnswer, then looks at the fields of the first one. A
// refused answer and an answer without usable pages both give 0 pages and 0 cards; only the
// returned bool tells them apart.
TEST(GlossaryCardsTest, AnswersAreReadAsTheirCardsOrRefused) {
    struct Case {
        const char* xml;
        bool read;
        int pages;
        int cards;
    };
    // In the first case the 2 pages and the 2 cards are independent: the page count speaks of the
    // whole search, the cards are those of this one answer. The element "Other" between them is
    // skipped. 99999999999 is too large for a 32-bit int and counts as no number.
    const Case cases[] = {
        {"<cards pagesCount=\"2\"><CardInView favorite_name=\"A\" cardURL=\"c\"><file hasFile=\"true\" url=\"f\"/>"
         "<val idCardFieldSpec=\"other\">x</val><val idCardFieldSpec=\"stName\">Т &amp; т</val></CardInView>"
         "<Other/><CardInView favorite_name=\"B\"/></cards>",
         true, 2, 2},
        // "pagesCount" 0, missing or no number: no cards.
        {"<cards pagesCount=\"0\"><CardInView favorite_name=\"A\"/></cards>", true, 0, 0},
        {"<cards><CardInView favorite_name=\"A\"/></cards>", true, 0, 0},
        {"<cards pagesCount=\"-3\"><CardInView favorite_name=\"A\"/></cards>", true, 0, 0},
        {"<cards pagesCount=\"two\"><CardInView favorite_name=\"A\"/></cards>", true, 0, 0},
        {"<cards pagesCount=\"99999999999\"><CardInView favorite_name=\"A\"/></cards>", true, 0, 0},
        // No "cards" element, no XML.
        {"<answer pagesCount=\"1\"><CardInView favorite_name=\"A\"/></answer>", false, 0, 0},
        {"<cards pagesCount=\"1\"><CardInView", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        TCardInfoList cards;
        // -1 is no valid result, so a call that left the count unset would be noticed.
        int pages = -1;
        EXPECT_EQ(ReadCardsAnswer(QString::fromUtf8(c.xml), pages, cards), c.read) << c.xml;
        EXPECT_EQ(pages, c.pages) << c.xml;
        EXPECT_EQ(cards.Count(), c.cards) << c.xml;
    }
    TCardInfoList cards;
    int pages = 0;
    ASSERT_TRUE(ReadCardsAnswer(QString::fromUtf8(cases[0].xml), pages, cards));
    const TCardInfo* a = cards.GetCard(0);
    EXPECT_EQ(a->Name, QStringLiteral("A"));
    EXPECT_EQ(a->CardUrl, QStringLiteral("c"));
    EXPECT_EQ(a->FileUrl, QStringLiteral("f"));
    // Of the two "val" elements only the one marked "stName" gives the title, and the XML entity
    // arrives decoded.
    EXPECT_EQ(a->Title, QStringLiteral("Т & т"));
    // The second card has no "file" element at all, which leaves the address empty just as
    // "hasFile" of "false" does below.
    EXPECT_EQ(cards.GetCard(1)->FileUrl, QString());
    // Index 2 equals Count(), the first one past the end.
    EXPECT_EQ(cards.GetCard(2), nullptr);
    EXPECT_EQ(cards.GetCard(-1), nullptr);
    // "hasFile" other than "true" keeps no text address.
    TCardInfoList noFile;
    ASSERT_TRUE(ReadCardsAnswer(QStringLiteral("<cards pagesCount=\"1\"><CardInView favorite_name=\"A\"><file hasFile=\"false\" "
                                               "url=\"f\"/></CardInView></cards>"),
                                pages, noFile));
    EXPECT_EQ(noFile.GetCard(0)->FileUrl, QString());
}

// Checks the look-up that needs no window. "ГОСТ 3-3" also finds its two amendments, but only one
// card has exactly that name, so its text f3 opens. "гост 2-2" matches "ГОСТ 2-2" regardless of
// case; that card's text address is empty, so c2 opens instead.
TEST_F(GlossaryTest, OneCardOfTheNameOpensItsTextOrItsCardAndTheSessionEnds) {
    TPelvarIntegrator& link = Start();
    ASSERT_TRUE(link.Available());
    // Three cards over three pages; exactly one is named so.
    link.OpenDocument(QStringLiteral("ГОСТ 3-3"));
    // A card without text opens the card.
    link.OpenDocument(QStringLiteral("гост 2-2"));
    EXPECT_EQ(opened, (QStringList{"https://glossary.example/f3", "https://glossary.example/c2"}));
    EXPECT_EQ(selects, 0);
    EXPECT_TRUE(messages.Shown().empty());
    // Every look-up logged out: the search needs a new log-in.
    TCardInfoList cards;
    // SearchCards doesn't log in by itself. Its failure here shows that the look-ups above left no
    // session behind.
    EXPECT_FALSE(link.SearchCards(QStringLiteral("ГОСТ"), cards));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_TRUE(messages.Last().Text.startsWith(QStringLiteral("Система Рекснал/Кордилат:\nНет сеанса")));
}

// Calls SearchCards directly, without the look-up around it, to see the collecting and the sorting
// on their own.
TEST_F(GlossaryTest, AllPagesAreCollectedAndSortedByName) {
    TPelvarIntegrator& link = Start();
    link.Credentials = [] { return TPelvarCredentials{}; };
    ASSERT_TRUE(bus->Connection().isConnected());
    // The test logs in by a raw bus call, because SearchCards needs a session and OpenDocument,
    // which would open one, isn't used here.
    QDBusMessage login = QDBusMessage::createMethodCall(QLatin1String(kPelvarService), QLatin1String(kPelvarPath),
                                                        QLatin1String(kPelvarInterface), QStringLiteral("ResolverLogin"));
    login.setArguments({QString(), QString()});
    ASSERT_EQ(bus->Connection().call(login).type(), QDBusMessage::ReplyMessage);
    TCardInfoList cards;
    // Starts as true so that the check below proves that a good search resets it.
    bool resolverError = true;
    ASSERT_TRUE(link.SearchCards(QStringLiteral("ГОСТ 3-3"), cards, &resolverError));
    EXPECT_FALSE(resolverError);
    QStringList names;
    for (int i = 0; i < cards.Count(); ++i) names << cards.GetCard(i)->Name;
    // The store holds these as "изм. 2", the plain name, "изм. 1", so this order can only come
    // from the sorting.
    EXPECT_EQ(names, (QStringList{"ГОСТ 3-3", "ГОСТ 3-3 изм. 1", "ГОСТ 3-3 изм. 2"}));
    EXPECT_EQ(cards.GetCard(1)->Title, QStringLiteral("Третий, изменение 1"));
    // Nothing found: no cards, no message.
    EXPECT_FALSE(link.SearchCards(QStringLiteral("ISO 1"), cards, &resolverError));
    // The list still held three cards from the search before, so 0 shows that a new search drops
    // them.
    EXPECT_EQ(cards.Count(), 0);
    // An empty result is no resolver error; the search window relies on this difference to choose
    // its message.
    EXPECT_FALSE(resolverError);
    EXPECT_TRUE(messages.Shown().empty());
}

// Covers the two ways into the search window: several cards of the name, which opens it at once,
// and no card, which asks first.
TEST_F(GlossaryTest, NamesOfSeveralOrNoCardsOpenTheSearchWindow) {
    TPelvarIntegrator& link = Start();
    // Two cards equal to the name but for case: the window lists them, nothing opens.
    link.OpenDocument(QStringLiteral("ГОСТ 1-1"));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(selectText, QStringLiteral("ГОСТ 1-1"));
    // The names are equal when case is ignored, so the sort keeps them in the store's order.
    EXPECT_EQ(selectCards, (QStringList{"ГОСТ 1-1", "гост 1-1"}));
    EXPECT_TRUE(opened.isEmpty());
    // No card: asked first; No ends the look-up, Yes opens the empty window.
    link.OpenDocument(QStringLiteral("ГОСТ 9-9"));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Документ в системе не найден.\nОткрыть окно поиска?"));
    // Still 1: the unanswered question counted as No, and the window stayed closed.
    EXPECT_EQ(selects, 1);
    // Sets the answer before the look-up, because the question is put and answered inside
    // OpenDocument.
    messages.Answer(idYes);
    link.OpenDocument(QStringLiteral("ГОСТ 9-9"));
    EXPECT_EQ(selects, 2);
    EXPECT_TRUE(selectCards.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// The resolver answers code 5 at both log-ins. The first shows the notice and turns ReportCode5
// off; the second stays silent, and both documents open.
TEST_F(GlossaryTest, CodeFiveAtLogInIsToldOnceARunAndTheLookUpGoesOn) {
    TPelvarIntegrator& link = Start({QStringLiteral("--error"), QStringLiteral("login=5:Срок действия пароля истекает")});
    // Start makes a new link, so the flag begins as true whatever earlier tests did.
    EXPECT_TRUE(link.ReportCode5);
    link.OpenDocument(QStringLiteral("ГОСТ 3-3"));
    link.OpenDocument(QStringLiteral("ГОСТ 2-2"));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Система Рекснал/Кордилат:\nСрок действия пароля истекает"));
    // The mask cuts the icon out of the flags, which also carry other bits such as the buttons.
    EXPECT_EQ(messages.Last().Flags & mbIconMask, mbIconWarning);
    EXPECT_FALSE(link.ReportCode5);
    EXPECT_EQ(opened, (QStringList{"https://glossary.example/f3", "https://glossary.example/c2"}));
}

// Runs look-ups against resolvers started with different error switches and compares the last
// message and the addresses opened. Where two messages are shown, as with the failing search and
// the failing direct look-up, only the second is compared.
TEST_F(GlossaryTest, ErrorsEndInTheirMessages) {
    struct Case {
        QStringList arguments;
        const char* name;
        const char* message;
        QStringList opened;
    };
    const Case cases[] = {
        // Another code at log-in stops.
        {{"--error", "login=4:Нет лицензии"}, "ГОСТ 3-3", "Система Рекснал/Кордилат:\nНет лицензии", {}},
        // A failing second page ends the collecting: the first page's card, another amendment, goes to the window.
        {{"--error", "search=7:Сбой поиска", "--search-error-page", "2"}, "ГОСТ 3-3", "Система Рекснал/Кордилат:\nСбой поиска",
         {}},
        // A failing search: told, and the name is resolved directly (no claim that the store lacks the document).
        {{"--error", "search=7:Сбой поиска"}, "ГОСТ 3-3", "Система Рекснал/Кордилат:\nСбой поиска",
         {"https://glossary.example/f3"}},
        // The direct look-up failing as well: both are told.
        {{"--error", "search=7:Сбой поиска", "--error", "resolve=9:Сервер недоступен"}, "ГОСТ 3-3",
         "Система Рекснал/Кордилат:\nСервер недоступен", {}},
        {{}, "  ", "Не определено имя документа!", {}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        opened.clear();
        // The fixture has a single QProcess, and it can't be started again while it runs. On the
        // first pass nothing is running and both calls have no effect.
        resolver.terminate();
        resolver.waitForFinished(suite::testing::kDeadlineMs);
        TPelvarIntegrator& link = Start(c.arguments);
        link.OpenDocument(QString::fromUtf8(c.name));
        ASSERT_FALSE(messages.Shown().empty()) << c.message;
        EXPECT_EQ(messages.Last().Text, QString::fromUtf8(c.message));
        EXPECT_EQ(opened, c.opened) << c.message;
    }
    // The counter isn't reset between the cases, so 1 means that a single case opened the window:
    // the one whose second page fails. Page 1 had brought "ГОСТ 3-3 изм. 2", the first match in
    // the store, and since that isn't the exact name it was listed for choosing.
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(selectCards, QStringList{QStringLiteral("ГОСТ 3-3 изм. 2")});
}

// Covers a search call that raises instead of answering a code, then the messages of OpenUrl, then
// the opener a link has when no test replaces it.
TEST_F(GlossaryTest, WithoutASearchTheNameIsResolvedAndAnUnopenableAddressIsAnError) {
    TPelvarIntegrator& link = Start();
    // A resolver that fails the search call itself: the name is resolved directly.
    struct NoSearch : TPelvarIntegrator {
        using TPelvarIntegrator::TPelvarIntegrator;
        // Only the search is made to fail; log-in, the direct look-up and log-out still go to the
        // real resolver on the bus.
        TResolverReply Call(const char* interface, const char* method, const QVariantList& arguments) override {
            if (std::string_view(method) == "SearchCards") throw EMaterialsError(QStringLiteral("No such interface"));
            return TPelvarIntegrator::Call(interface, method, arguments);
        }
    } noSearch(bus->Connection());
    // The callbacks are copied from the fixture's link, so that this second link writes into the
    // same records.
    noSearch.Credentials = link.Credentials;
    noSearch.Opener = link.Opener;
    noSearch.ShowSelect = link.ShowSelect;
    noSearch.OpenDocument(QStringLiteral("ГОСТ 2-2"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://glossary.example/c2")});
    // A raised search failure is passed over in silence, unlike an error code answered by the
    // resolver, which is shown before the name is resolved directly.
    EXPECT_TRUE(messages.Shown().empty());
    // The opener's reason in an error box.
    link.OpenUrl(QStringLiteral("https://glossary.example/broken"), false);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Нет программы для адреса"));
    EXPECT_EQ(messages.Last().Flags & mbIconMask, mbIconError);
    link.OpenUrl(QString(), false);
    // The count stays at 1: an empty address is reported only when the second argument asks for
    // it.
    EXPECT_EQ(messages.Shown().size(), 1u);
    link.OpenUrl(QString(), true);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Система Рекснал/Кордилат:\nДокумент в системе не найден."));

    // The program's opener: the desktop's, for web and file addresses only.
    const std::function<bool(const QUrl&)> saved = DesktopUrlOpener();
    QList<QUrl> desktop;
    DesktopUrlOpener() = [&desktop](const QUrl& url) {
        desktop << url;
        return true;
    };
    // A fresh link has its built-in Opener again; the fixture's recording one would hide the
    // desktop's from this check.
    ResetPelvarIntegrator(bus->Connection());
    GetPelvarIntegrator().OpenUrl(QStringLiteral("https://glossary.example/f1"), false);
    const size_t boxes = messages.Shown().size();
    GetPelvarIntegrator().OpenUrl(QStringLiteral("javascript:alert(1)"), false);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // leave a function with a dangling reference to `desktop` behind.
    DesktopUrlOpener() = saved;
    // Only the https address got through; the javascript one was refused before the desktop was
    // asked.
    EXPECT_EQ(desktop, QList<QUrl>{QUrl(QStringLiteral("https://glossary.example/f1"))});
    ASSERT_EQ(messages.Shown().size(), boxes + 1);
    EXPECT_EQ(messages.Last().Flags & mbIconMask, mbIconError);
}

// Whether the glossary command can be offered is asked as often as commands update their states: it never waits on
// the bus, even for a resolver that holds its name and answers nothing.
TEST_F(GlossaryTest, AskingWhetherTheLinkCanOpenNeverWaitsOnTheBus) {
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    bus = std::make_unique<bus::PrivateBus>();
    ASSERT_TRUE(bus->IsRunning()) << bus->ErrorText().toStdString();
    // The script takes the bus address and the name from its arguments, claims the name, prints
    // the line StartOnBus waits for and then sleeps. A call to it therefore finds an owner but
    // gets no reply.
    StartOnBus(python,
               {QStringLiteral("-c"),
                QStringLiteral("import dbus, sys, time\n"
                               "bus = dbus.bus.BusConnection(sys.argv[1])\n"
                               "bus.request_name(sys.argv[2])\n"
                               "print('ready', flush=True)\n"
                               "time.sleep(120)\n"),
                bus->Address(), QLatin1String(kPelvarService)});
    om::Object* proxy = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 3-3"),
                                 CreateDocumentGroup(*system, QStringLiteral("Документы"), 2));
    // Link() can't be used here: it waits until availability is known, which this silent owner
    // prevents.
    ResetPelvarIntegrator(bus->Connection());
    QElapsedTimer clock;
    clock.start();
    // Asked twice, because the first call also creates the link and the second finds it waiting
    // for answers; neither may block.
    EXPECT_FALSE(GetPelvarIntegrator().CanOpen(proxy));
    EXPECT_FALSE(GetPelvarIntegrator().CanOpen(proxy));
    // A question on the bus would wait its 5 s.
    EXPECT_LT(clock.elapsed(), 4000);
    // Shows that the false above came from a link that had no answer yet, not from one that had
    // been told the resolver is absent.
    EXPECT_FALSE(GetPelvarIntegrator().AvailabilityKnown());
}

// Compares a bus that doesn't know the resolver with one that can start it, then checks which
// objects can be opened.
TEST_F(GlossaryTest, TheLinkIsAvailableOnlyWhereTheResolverAnswersAndOpensOnlyDocuments) {
    bus = std::make_unique<bus::PrivateBus>();
    TPelvarIntegrator& none = Link();
    // Link() has waited for the bus, so this false is an answer and not a question still pending.
    EXPECT_FALSE(none.Available());
    om::Object* group = CreateDocumentGroup(*system, QStringLiteral("Документы"), 2);
    om::Object* proxy = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 3-3"), group);
    EXPECT_FALSE(none.CanOpen(proxy));
    // The bus starts the resolver from its activation file.
    bus = std::make_unique<bus::PrivateBus>(QStringList{QStringLiteral(RESOLVER_SERVICE_DIR)});
    // Link() frees the former link, so the reference `none` must not be used from here on.
    TPelvarIntegrator& link = Link();
    // The test started no resolver process itself; it is enough that the bus can start one.
    EXPECT_TRUE(link.Available());
    EXPECT_TRUE(link.CanOpen(proxy));
    // The section and the document it points to are both accepted, while the group holding them is
    // not.
    EXPECT_TRUE(link.CanOpen(LinkOf(proxy, u"gost")));
    EXPECT_FALSE(link.CanOpen(group));
    EXPECT_FALSE(link.CanOpen(nullptr));
    EXPECT_EQ(PelvarDocumentName(proxy), QStringLiteral("ГОСТ 3-3"));
    EXPECT_EQ(PelvarDocumentName(group), QString());
    // The demo catalog's document opens the page the stand-in ships.
    OpenObjectInGlossary(Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 8509-93"), group));
    ASSERT_EQ(opened.size(), 1);
    // The address comes from the resolver as a file URL, one of the three kinds the link opens.
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("file:///"))) << opened[0].toStdString();
    EXPECT_TRUE(QFile::exists(QUrl(opened[0]).toLocalFile()));
    OpenObjectInGlossary(group);
    // Still 1, since the group has no designation to look up.
    EXPECT_EQ(opened.size(), 1);
}

// Drives the real window from inside a look-up and follows which address each step opens. The
// three addresses compared at the end belong, in order, to the second row's text, the first row's
// card and the first amendment's card.
TEST_F(GlossaryTest, TheSearchWindowSearchesAndOpensTextsOrCards) {
    TPelvarIntegrator& link = Start();
    // The window runs inside a look-up, in its session.
    link.ShowSelect = [this](const QString& text, TCardInfoList& cards) {
        // Built directly instead of through ExecutePelvarSelect, which would run it modally and
        // wait for a user.
        TfrmPelvarSelect window(text, &cards);
        ASSERT_EQ(window.CardList()->topLevelItemCount(), 2);
        EXPECT_EQ(window.CardList()->topLevelItem(1)->text(1), QStringLiteral("Первый, другая редакция"));
        EXPECT_EQ(window.SearchEdit()->text(), QStringLiteral("гост 1-1"));
        EXPECT_TRUE(window.FindButton()->isDefault());
        EXPECT_TRUE(window.ShowButton(psDocumentText)->isChecked());
        // Row 1 is the lower-case designation, and the window starts by showing texts, so f1b
        // opens.
        static_cast<QToolButton*>(window.OpenButton(1))->click();
        window.ShowButton(psDocumentCard)->setChecked(true);
        // The choice is read at the time of opening, so the same button now gives the card address
        // c1.
        static_cast<QToolButton*>(window.OpenButton(0))->click();
        // A search of the window's own: three pages of amendments.
        window.SearchEdit()->setText(QStringLiteral("  изм  "));
        window.FindButton()->click();
        // The spaces around the text are trimmed, and "изм" matches the two amendments.
        ASSERT_EQ(window.CardList()->topLevelItemCount(), 2);
        EXPECT_TRUE(messages.Shown().empty());
        // Card is still chosen, and sorting put "изм. 1" first, so c3a opens.
        window.Logic().OpenCard(0);
        window.SearchEdit()->setText(QStringLiteral("ГОСТ 2-2"));
        window.FindButton()->click();
        window.ShowButton(psDocumentText)->setChecked(true);
        window.Logic().OpenCard(0);
        // This card has no text. The window says so and doesn't turn to the card by itself, as
        // OpenDocument does.
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Система Рекснал/Кордилат:\nТекст документа отсутствует."));
        window.ShowButton(psDocumentCard)->setChecked(true);
        // The list has one card, so index 5 is ignored: no address and no message.
        window.Logic().OpenCard(5);
        window.SearchEdit()->setText(QStringLiteral("ISO"));
        window.FindButton()->click();
        EXPECT_EQ(window.CardList()->topLevelItemCount(), 0);
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Поиск не дал результатов"));
        window.resize(640, 300);
        window.SearchEdit()->setText(QStringLiteral("ГОСТ"));
        window.FindButton()->click();
        // The text matches the whole store regardless of case, six cards over six pages.
        EXPECT_EQ(window.CardList()->topLevelItemCount(), 6);
        window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("PelvarSelect.png")));
    };
    link.OpenDocument(QStringLiteral("гост 1-1"));
    EXPECT_EQ(opened, (QStringList{"https://glossary.example/f1b", "https://glossary.example/c1", "https://glossary.example/c3a"}));
    // One message for the missing text and one for the search without results; the other steps are
    // silent.
    EXPECT_EQ(messages.Shown().size(), 2u);
}

// The document wizard's glossary button: shown while the resolver answers, opening the designation in the field.
TEST_F(GlossaryTest, TheDocumentWizardOffersItsButtonWhileTheResolverAnswers) {
    // The wizard is run against two buses in turn, and both runs go through the same dialog
    // handler, which notes whether the button was there.
    TUndoManager undo{QStringLiteral("CustomDummy")};
    undo.SetSystemHandle(system.get());
    space->SetUndoManager(&undo);
    TExtensionSet glossary(space->Extensions());
    InstallGlossaryLink(glossary);
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на сортаменты"), 2);
    om::Object* proxy = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 8509-93"), sortDocs);
    std::vector<bool> shown;
    // Takes the place of the modal loop. It starts the wizard's form, records the button, clicks
    // it when shown and aborts the wizard, so that the run ends without a user. Dialogs of another
    // type are rejected.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* form = dynamic_cast<TStdWizardForm*>(&dialog);
        if (!form) return int(QDialog::Rejected);
        form->ShowAndStart();
        auto* button = form->findChild<QPushButton*>(QStringLiteral("btnPelvar"));
        // isVisibleTo asks whether the button would show along with the form, so the result
        // doesn't depend on the form being on screen.
        shown.push_back(button && button->isVisibleTo(form));
        if (shown.back()) button->click();
        form->Logic().Wizard()->Abort();
        return dialog.result();
    });
    bus = std::make_unique<bus::PrivateBus>();
    // Waits for the bus's answer, so that the wizard finds the availability settled when it
    // decides about the button.
    Link();
    ExecuteDocumWizard(*space, 2, proxy, false, sortDocs);
    bus = std::make_unique<bus::PrivateBus>(QStringList{QStringLiteral(RESOLVER_SERVICE_DIR)});
    Link();
    ExecuteDocumWizard(*space, 2, proxy, false, sortDocs);
    // The first bus has no resolver and no activation file, the second can start one.
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    // Only the second run had a button to click, hence one address.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/pages/gost-8509-93.html"))) << opened[0].toStdString();
    EXPECT_TRUE(messages.Shown().empty());
}

// A keyring in memory.
class MemoryKeyring : public TSecretStore {
public:
    // A locked keyring refuses new secrets but still hands out those it has, so the test empties
    // it as well when it needs a keyring without the password.
    bool StoreSecret(const QString& key, const QByteArray& secret) override {
        if (locked) return false;
        secrets[key] = secret;
        return true;
    }
    std::optional<QByteArray> LookupSecret(const QString& key) override {
        // A missing key gives nullopt, which is different from a stored empty secret.
        const auto found = secrets.find(key);
        return found == secrets.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }
    bool RemoveSecret(const QString& key) override { return secrets.erase(key) > 0; }
    std::map<QString, QByteArray> secrets;
    bool locked = false;
};

// Follows the password through its places: from the database into the keyring, into the run's copy
// when the keyring refuses, back into the keyring, through clearing, and finally from the user's
// file. After the steps it also checks the places where the password must not be.
TEST_F(GlossaryTest, ThePasswordLivesInTheKeyringAndALegacyOneLeavesTheDatabase) {
    om::Object* root = system->create(u"UserConfig");
    TRegistryConfig config(*system, root);
    TRegistryXML userFile(dir.filePath(QStringLiteral("config.xml")));
    MemoryKeyring keyring;
    // A login and a scrambled password as older versions kept them in the database.
    config.OpenKey(QStringLiteral("\\Pelvar"));
    config.WriteString(QStringLiteral("Login"), QStringLiteral("ivanov"));
    // Cyrillic letters and a semicolon check that the password survives scrambling and moving
    // unchanged.
    config.WriteString(QStringLiteral("Password"), QString::fromLatin1(ScramblePassword(QStringLiteral("пароль;1").toUtf8())));
    TPelvarCredentials read = LoadCredentials(config, userFile, &keyring);
    EXPECT_EQ(read.Login, QStringLiteral("ivanov"));
    EXPECT_EQ(read.Password, QStringLiteral("пароль;1"));
    // The keyring gets the plain UTF-8 text, not the scrambled form.
    EXPECT_EQ(keyring.secrets.at(QStringLiteral("Pelvar")), QStringLiteral("пароль;1").toUtf8());
    // Opened again because LoadCredentials worked on the same object and may have left another key
    // current.
    config.OpenKey(QStringLiteral("\\Pelvar"));
    // A null result means that the entry itself is gone, not just emptied.
    EXPECT_EQ(FindChildConfigKey(config.CurrentKey(), QStringLiteral("Password")), nullptr);
    userFile.OpenKey(QStringLiteral("\\Pelvar"));
    EXPECT_EQ(userFile.ReadString(QStringLiteral("Password"), QString()), QString());
    // Read again: nothing more to move, nothing created in the database.
    EXPECT_EQ(LoadCredentials(config, userFile, &keyring).Password, QStringLiteral("пароль;1"));
    config.OpenKey(QStringLiteral("\\Pelvar"));
    EXPECT_EQ(FindChildConfigKey(config.CurrentKey(), QStringLiteral("Password")), nullptr);

    // A locked keyring: the password goes into no file and lasts for the run.
    keyring.locked = true;
    // Removes the earlier password, so that what is read below can only come from the run's copy.
    keyring.secrets.clear();
    // False speaks of the password only; the login is saved all the same, as the next read shows.
    EXPECT_FALSE(SaveCredentials(config, userFile, &keyring, {QStringLiteral("petrov"), QStringLiteral("другой")}));
    userFile.OpenKey(QStringLiteral("\\Pelvar"));
    EXPECT_EQ(userFile.ReadString(QStringLiteral("Password"), QString()), QString());
    read = LoadCredentials(config, userFile, &keyring);
    EXPECT_EQ(read.Login, QStringLiteral("petrov"));
    EXPECT_EQ(read.Password, QStringLiteral("другой"));
    // Without any keyring the run's copy is still found.
    EXPECT_EQ(LoadCredentials(config, userFile, nullptr).Password, QStringLiteral("другой"));
    // With the keyring back, the keyring keeps it and the file none.
    keyring.locked = false;
    EXPECT_TRUE(SaveCredentials(config, userFile, &keyring, {QStringLiteral("petrov"), QStringLiteral("третий")}));
    userFile.OpenKey(QStringLiteral("\\Pelvar"));
    EXPECT_EQ(userFile.ReadString(QStringLiteral("Password"), QString()), QString());
    EXPECT_EQ(LoadCredentials(config, userFile, &keyring).Password, QStringLiteral("третий"));
    ClearCredentials(config, userFile, &keyring);
    EXPECT_TRUE(keyring.secrets.empty());
    // The empty password shows that clearing also dropped the run's copy, not only the keyring's
    // entry.
    read = LoadCredentials(config, userFile, &keyring);
    EXPECT_EQ(read.Login, QString());
    EXPECT_EQ(read.Password, QString());

    // A password an older version wrote (scrambled) into the user's file moves into the keyring and leaves the file.
    userFile.OpenKey(QStringLiteral("\\Pelvar"));
    userFile.WriteString(QStringLiteral("Password"), QString::fromLatin1(ScramblePassword(QStringLiteral("старый").toUtf8())));
    // Keyring and run's copy were cleared above, so this value must come from the file.
    EXPECT_EQ(LoadCredentials(config, userFile, &keyring).Password, QStringLiteral("старый"));
    EXPECT_EQ(keyring.secrets.at(QStringLiteral("Pelvar")), QStringLiteral("старый").toUtf8());
    userFile.OpenKey(QStringLiteral("\\Pelvar"));
    EXPECT_EQ(userFile.ReadString(QStringLiteral("Password"), QString()), QString());
}

}  // namespace
}  // namespace materials::catalogtest
