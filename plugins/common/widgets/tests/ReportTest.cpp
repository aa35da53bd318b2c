// Report templates and prepared reports, and the report preview window of the three plug-ins.
#include "platform/testing/CaseName.h"
#include "platform/testing/WindowWaiting.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/ReportPreviewLogic.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/common/ReportTemplate.h"
#include "plugins/common/tests/PdfText.h"
#include "plugins/common/tests/TestApplication.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace plugins;

namespace {

// Takes the place of the message boxes while a window test runs, so nothing modal waits for a
// click. Each message is kept as "caption | text" in the order shown, which lets a test check the
// caption, the wording and the count through one list.
class ReportPrompter : public Prompter {
public:
    void ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon) override {
        messages.push_back(caption + QStringLiteral(" | ") + text);
    }
    bool AskYesNo(QWidget*, const QString&, const QString&, MessageIcon, DefaultAnswer) override { return true; }
    QStringList messages;
};

// The lines after the header give nine items, since the comment and the margins add none: title is
// 0, text 1, heading 2, the two fields 3 and 4, rule 5, space 6, page 7 and the last text 8. The
// tests address items by these indexes, so a line inserted here shifts them.
const QByteArray springTemplate =
    "#report 1\n"
    "# a comment\n"
    "margins 25 10 10 12.5\n"
    "title Расчет [Kind]\n"
    "text Пружина [Mat_Spring] [[черновик]\n"
    "heading Результаты\n"
    "field Длина L0|[L0]|мм\n"
    "field Скобки [[τ] и черта [|]|[Missing]|\n"
    "rule\n"
    "space 4\n"
    "page\n"
    "text [not a variable and [brackets]\n";

// Returns nullopt for a name it does not know, which is distinct from a known name with an empty
// value. "Missing" and "brackets" in the template rely on that branch.
std::optional<QString> springValues(const QString& name) {
    if (name == QStringLiteral("Kind")) return QStringLiteral("сжатия");
    if (name == QStringLiteral("Mat_Spring")) return QStringLiteral("Проволока Б-2-2");
    if (name == QStringLiteral("L0")) return QStringLiteral("63.27");
    return std::nullopt;
}

TEST(ReportTemplateTest, VariablesAreFilledAndEscapesBecomeText) {
    const ReportDocument parsed = ParseReport(springTemplate);
    // The four numbers are taken in the order of QMarginsF: left 25, top 10, right 10, bottom
    // 12.5.
    EXPECT_EQ(parsed.margins, QMarginsF(25, 10, 10, 12.5));
    ASSERT_EQ(parsed.items.size(), 9);
    const ReportDocument prepared = PrepareReport(parsed, springValues);
    EXPECT_EQ(prepared.items[0].kind, ReportItemKind::Title);
    EXPECT_EQ(prepared.items[0].texts, QStringList{QStringLiteral("Расчет сжатия")});
    EXPECT_EQ(prepared.items[1].texts, QStringList{QStringLiteral("Пружина Проволока Б-2-2 [черновик]")});
    EXPECT_EQ(prepared.items[3].texts, (QStringList{QStringLiteral("Длина L0"), QStringLiteral("63.27"), QStringLiteral("мм")}));
    // A name the report does not know is shown empty; "[[" is "[" and "[|]" a bar inside a field.
    EXPECT_EQ(prepared.items[4].texts, (QStringList{QStringLiteral("Скобки [τ] и черта |"), QString(), QString()}));
    EXPECT_EQ(prepared.items[6].millimetres, 4);
    EXPECT_EQ(prepared.items[7].kind, ReportItemKind::Page);
    // The first "[" meets another "[" before any "]", so it stays as plain text. What follows is
    // the variable "brackets", which has no value and leaves nothing after the space.
    EXPECT_EQ(prepared.items[8].texts, QStringList{QStringLiteral("[not a variable and ")});
}

TEST(ReportTemplateTest, SavedReportReadsBackAsTheSameReport) {
    ReportDocument prepared = PrepareReport(ParseReport(springTemplate), springValues);
    // Puts a bar, a bracketed name and a line break into text that is already prepared. L0 is a
    // name springValues knows, so if saving did not escape the bracket, the reopened report would
    // show 63.27 in place of "[L0]".
    prepared.items[1].texts[0] += QStringLiteral(" | [L0] с переводом\nстроки");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.frp"));
    SavePreparedReport(prepared, path);
    // A saved report has no variables left: preparing it again changes nothing.
    const ReportDocument reopened = PrepareReport(ReadReportFile(path), springValues);
    // An item takes one line of the file, so a line break inside its text comes back as a space.
    // The expected report is changed the same way before the comparison.
    prepared.items[1].texts[0].replace(u'\n', u' ');
    EXPECT_EQ(reopened, prepared);
}

TEST(ReportTemplateTest, DamagedTemplatesAreRefusedWithTheLine) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "это не шаблон отчета"},
        {"report 1\ntitle x\n", "это не шаблон отчета"},
        {"#report 1\ntitle x\nheadline y\n", "строка 3: неизвестная команда «headline»"},
        {"#report 1\nmargins 1 2 3\n", "строка 2: поля страницы"},
        {"#report 1\nspace -1\n", "строка 2: размер «-1»"},
        {"#report 1\nspace 1e9\n", "строка 2"},
        {"#report 1\nfield a|b|c|d\n", "строка 2: у поля больше трех частей"},
    };
    for (const auto& c : cases) {
        try {
            ParseReport(QByteArray(c.text));
            // Reached only when the parser accepts the damaged text; without it a row that throws
            // nothing would pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const PluginError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason))) << c.text << " -> " << e.Message().toStdString();
        }
    }
    // The header adds ten bytes to a body of ReportFileLimit bytes, so the whole input is over the
    // limit by those ten.
    EXPECT_THROW(ParseReport(QByteArray("#report 1\n") + QByteArray(ReportFileLimit, 'x')), PluginError);
    // A missing template is an empty report, a damaged one names its file.
    QTemporaryDir dir;
    EXPECT_TRUE(ReadReportFile(dir.filePath(QStringLiteral("none.frf"))).items.isEmpty());
    QFile damaged(dir.filePath(QStringLiteral("damaged.frf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("#report 1\nbogus\n");
    // Closing flushes the buffered text to disk; the reader opens the file by name and would
    // otherwise find it still empty.
    damaged.close();
    try {
        ReadReportFile(damaged.fileName());
        ADD_FAILURE();
    } catch (const PluginError& e) {
        EXPECT_TRUE(e.Message().startsWith(damaged.fileName() + QStringLiteral(": строка 2"))) << e.Message().toStdString();
    }
}

// One choice in the scale list with the state expected after it. The flags are named by their
// effect, which differs from the item names: wholePage is compared with Scale100Checked and
// zoom100 with ScaleAllPageChecked. Index 7 therefore checks Scale100, and index 2, factor 1.0,
// checks ScaleAllPage.
struct ScaleCase {
    int index;
    PreviewZoom zoom;
    double factor;
    bool wholePage, pageWidth, zoom100;
};

class PreviewScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PreviewScaleTest, ListChoiceUnchecksTheItemsAndMayCheckOne) {
    ReportPreviewLogic logic;
    // Starts with an item checked and the list at 7, so that a choice of another index has
    // something to uncheck. A fresh object would have the page width item checked instead.
    logic.Scale100Click();
    logic.ScaleChanged(GetParam().index);
    EXPECT_EQ(logic.ScaleIndex(), GetParam().index);
    EXPECT_EQ(logic.Zoom(), GetParam().zoom);
    // The factor has a meaning only in the Factor mode; the rows for whole page, page width and
    // two pages carry 0 as a filler that is not compared.
    if (GetParam().zoom == PreviewZoom::Factor) {
        EXPECT_DOUBLE_EQ(logic.ZoomFactor(), GetParam().factor);
    }
    EXPECT_EQ(logic.Scale100Checked(), GetParam().wholePage);
    EXPECT_EQ(logic.ScaleWidthPageChecked(), GetParam().pageWidth);
    EXPECT_EQ(logic.ScaleAllPageChecked(), GetParam().zoom100);
}

INSTANTIATE_TEST_SUITE_P(ScaleList, PreviewScaleTest, ::testing::Values(
    ScaleCase{0, PreviewZoom::Factor, 2.0, false, false, false}, ScaleCase{2, PreviewZoom::Factor, 1.0, false, false, true},
    ScaleCase{6, PreviewZoom::Factor, 0.1, false, false, false}, ScaleCase{7, PreviewZoom::WholePage, 0, true, false, false},
    ScaleCase{8, PreviewZoom::PageWidth, 0, false, true, false}, ScaleCase{9, PreviewZoom::TwoPages, 0, false, false, false}),
    [](const auto& info) { return suite::testing::CaseName("item", info.param.index); });

// The reverse direction of the list test: a click on an item moves the list. A new object already
// stands at page width, and the clicks then lead to indexes 7, 2 and 8, each time leaving a single
// item checked.
TEST(PreviewScaleItemsTest, EachItemChecksOnlyItselfAndMovesTheList) {
    ReportPreviewLogic logic;
    EXPECT_TRUE(logic.ScaleWidthPageChecked());
    EXPECT_EQ(logic.ScaleIndex(), ReportPreviewLogic::PageWidthIndex);
    logic.Scale100Click();
    EXPECT_TRUE(logic.Scale100Checked() && !logic.ScaleWidthPageChecked() && !logic.ScaleAllPageChecked());
    EXPECT_EQ(logic.ScaleIndex(), 7);
    logic.ScaleAllPageClick();
    EXPECT_TRUE(!logic.Scale100Checked() && !logic.ScaleWidthPageChecked() && logic.ScaleAllPageChecked());
    EXPECT_EQ(logic.ScaleIndex(), 2);
    logic.ScaleWidthPageClick();
    EXPECT_TRUE(!logic.Scale100Checked() && logic.ScaleWidthPageChecked() && !logic.ScaleAllPageChecked());
    EXPECT_EQ(logic.ScaleIndex(), 8);
}

// A correction does not always warn. Seven digits become 100000 and an empty edit becomes 1
// silently, and both rebuild the report; 100001, 0 and 000 are also corrected, but with a warning
// and no rebuild. In these rows exactly one of the two flags is set.
TEST(PreviewTableNumTest, EnterKeepsTheNumberInItsRange) {
    const struct {
        const char* typed;
        const char* result;
        bool warning;
        bool rebuild;
    } cases[] = {
        {"1234567", "100000", false, true}, {"0", "1", true, false},     {"", "1", false, true},
        {"100001", "100000", true, false},  {"42", "42", false, true},   {"000", "1", true, false},
    };
    for (const auto& c : cases) {
        // A new object for each row, so the number kept from one row cannot influence the next.
        ReportPreviewLogic logic;
        const auto entry = logic.TableNumEntered(QString::fromLatin1(c.typed));
        EXPECT_EQ(entry.text, QString::fromLatin1(c.result)) << c.typed;
        EXPECT_EQ(entry.warning, c.warning) << c.typed;
        EXPECT_EQ(entry.rebuild, c.rebuild) << c.typed;
        // The corrected number is stored even when the entry was refused with a warning, so the
        // edit and the logic agree afterwards.
        EXPECT_EQ(logic.TableNum(), entry.text);
    }
    for (QChar key : {u'.', u',', u'-', u'a'}) {
        EXPECT_FALSE(ReportPreviewLogic::TableNumKeyPasses(key)) << key.toLatin1();
    }
    // Backspace and Enter arrive as characters too; a filter that passed digits alone would make
    // the number impossible to erase or confirm.
    for (QChar key : {u'0', u'9', u'\b', u'\r'}) {
        EXPECT_TRUE(ReportPreviewLogic::TableNumKeyPasses(key));
    }
}

TEST(PreviewHelpTest, TopicFollowsTheRoadAndTheCalculation) {
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(QStringLiteral("proj"), false), 83);
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(QStringLiteral("prov"), false), 89);
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(QStringLiteral("proj"), true), 29);
    EXPECT_EQ(ReportPreviewLogic::HelpTopic(QStringLiteral("prov"), true), 43);
}

class PreviewWindowTest : public ::testing::Test {
protected:
    // The application object has to exist before the test body creates its first widget, as Qt
    // requires.
    void SetUp() override {
        plugins::testing::TestApplication();
        SetPrompter(&prompter);
    }
    // The prompter is a member of the fixture and is registered by pointer, so it is withdrawn
    // before the fixture is destroyed.
    void TearDown() override { SetPrompter(nullptr); }
    // Builds a prepared report whose page count is steered by the number of fields: the tests
    // expect at least two pages from 120 and a single one from 3. The value function answers 1.25
    // to whatever name it is asked for.
    static ReportDocument longReport(int fields) {
        QByteArray text = "#report 1\ntitle Длинный отчет\n";
        for (int i = 1; i <= fields; ++i) {
            text += "field Строка " + QByteArray::number(i) + "|[Value]|мм\n";
        }
        return PrepareReport(ParseReport(text), [](const QString&) { return QStringLiteral("1.25"); });
    }
    ReportPrompter prompter;
    QTemporaryDir dir;
};

TEST_F(PreviewWindowTest, PagesAreWalkedAndTheReportSavedReopenedAndPrinted) {
    ReportPreviewOptions options;
    options.prepare = [] { return longReport(120); };
    ReportPreviewWindow window(options);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    ASSERT_GE(window.PageCount(), 2);
    window.Item(QStringLiteral("GoExitReport"))->trigger();
    EXPECT_EQ(window.CurrentPage(), window.PageCount());
    window.Item(QStringLiteral("GoNextPage"))->trigger();
    EXPECT_EQ(window.CurrentPage(), window.PageCount()) << "no page past the last";
    window.Item(QStringLiteral("GoPriorPage"))->trigger();
    EXPECT_EQ(window.CurrentPage(), window.PageCount() - 1);
    window.Item(QStringLiteral("GoFirstReport"))->trigger();
    EXPECT_EQ(window.CurrentPage(), 1);

    window.ScaleList()->setCurrentIndex(ReportPreviewLogic::TwoPagesIndex);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself.
    emit window.ScaleList()->activated(ReportPreviewLogic::TwoPagesIndex);
    EXPECT_EQ(window.Preview()->viewMode(), QPrintPreviewWidget::FacingPagesView);
    for (const char* item : {"Scale100", "ScaleWidthPage", "ScaleAllPage"}) {
        EXPECT_FALSE(window.Item(QString::fromLatin1(item))->isChecked()) << item;
    }

    const QString saved = dir.filePath(QStringLiteral("report.frp"));
    window.SaveReport(saved);
    const ReportDocument shown = window.Report();
    // Empties the window first, so the report compared below can come only from the saved file.
    window.ShowReport({});
    window.OpenReport(saved);
    EXPECT_EQ(window.Report(), shown);
    EXPECT_TRUE(prompter.messages.isEmpty());

    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    window.PrintToPdf(pdf);
    const QString text = plugins::testing::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Длинный отчет"))) << text.toStdString();
    // The last field lies beyond the first page, so finding it in the PDF shows that the printing
    // went on to the end.
    EXPECT_TRUE(text.contains(QStringLiteral("Строка 120"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 2 из"))) << text.toStdString();
}

TEST_F(PreviewWindowTest, OnePageStaysAndADamagedReportIsRefused) {
    ReportPreviewOptions options;
    options.messageCaption = QStringLiteral("Drivax");
    options.prepare = [] { return longReport(3); };
    ReportPreviewWindow window(options);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    ASSERT_EQ(window.PageCount(), 1);
    for (const char* item : {"GoNextPage", "GoExitReport", "GoPriorPage"}) {
        window.Item(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(window.CurrentPage(), 1) << item;
    }
    QFile damaged(dir.filePath(QStringLiteral("damaged.frp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x00\x01garbage");
    damaged.close();
    // Report() returns a reference to the window's own document. The copy is needed, because a
    // reference would be compared with itself.
    const ReportDocument before = window.Report();
    window.OpenReport(damaged.fileName());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Drivax | ") + damaged.fileName())) << prompter.messages[0].toStdString();
    EXPECT_EQ(window.Report(), before) << "the report shown stays";
}

TEST_F(PreviewWindowTest, TableNumberIsTypedAndEnteredInTheDriveWindow) {
    QString number;
    // Counts the calls of prepare: one when the window opens, a second after the accepted number.
    // It is declared before the window, as is the number, because the callbacks hold references to
    // both.
    int prepared = 0;
    ReportPreviewOptions options;
    options.kind = ReportPreviewKind::Drive;
    options.messageCaption = QStringLiteral("ВАНТРЕЛ-MURTEX 5");
    options.tableNumChanged = [&number](const QString& text) { number = text; };
    options.prepare = [&prepared] {
        ++prepared;
        return longReport(1);
    };
    ReportPreviewWindow window(options);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    QLineEdit* edit = window.TableNumEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("12.3,4"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234")) << "a point and a comma are swallowed";
    // setText bypasses the key filter and puts in seven digits at once, the case that is cut to
    // 100000 without a warning.
    edit->setText(QStringLiteral("1234567"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("100000"));
    EXPECT_EQ(number, QStringLiteral("100000"));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(prepared, 2) << "a number in range prepares the report again";
    EXPECT_TRUE(window.isVisible()) << "Enter does not close the window";

    edit->setText(QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0], QStringLiteral("ВАНТРЕЛ-MURTEX 5 | Значение выходит за границы диапазона [1..100000]"));
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(prepared, 2) << "out of range: not prepared again";

    // Leaving the edit shows the table number again.
    edit->setText(QStringLiteral("77"));
    // 77 was typed but never confirmed with Enter, so moving the focus away drops it. The edit
    // returns to 1, the number stored when 0 was corrected, not to the earlier 100000.
    window.CloseButton()->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
}

// The kind is left at its default, Spring, so there is no table number edit and the SaveData item
// is present. F1 asks helpTopic for the number and hands it to showHelp, hence the 43 that arrives
// in topic.
TEST_F(PreviewWindowTest, SpringWindowSavesInputDataAndGivesF1ItsTopic) {
    QString savedTo;
    int topic = 0;
    ReportPreviewOptions options;
    options.prepare = [] { return longReport(2); };
    options.saveInputData = [&savedTo](const QString& name) { savedTo = name; };
    options.helpTopic = [] { return 43; };
    options.showHelp = [&topic](int t) { topic = t; };
    ReportPreviewWindow window(options);
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    EXPECT_EQ(window.TableNumEdit(), nullptr);
    ASSERT_NE(window.Item(QStringLiteral("SaveData")), nullptr);
    // Passing a name skips the file dialog, which would otherwise wait for the user; the callback
    // receives the same path.
    window.SaveInputData(dir.filePath(QStringLiteral("spring.ccs")));
    EXPECT_EQ(savedTo, dir.filePath(QStringLiteral("spring.ccs")));
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(topic, 43);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
