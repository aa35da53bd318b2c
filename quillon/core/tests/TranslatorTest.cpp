/*
 * Follows language files from their lines to translated strings. PLanguage reads, edits and saves
 * one language, and PLanguages lists the files of a folder. Translator looks a text up in the
 * default language and returns the text with the same ID from the current one, while
 * InitLocalization starts all this from the machine settings. The last three keep static state, so
 * each test of the fixture begins with fresh files and ends by resetting that state.
 */
#include "TestEnvironment.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"
#include "quillon/core/Translator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillon;

// In a saved file this character followed by two decimal digits stands for a control character, so
// a text that contains it is refused.
const QChar kBelChar(7);

// A default language with two data and two interface texts, and its English translation.
class QuillonTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = quillon::testing::TestRoot() + QStringLiteral("/lng/");
        // The listener has cleared the test folders by now, so the folder is made anew for each
        // test.
        QDir().mkpath(folder);
        // ID 3 stands before any section line on purpose; the first test relies on it. IDs are
        // eight decimal digits, then one blank, then the text.
        write(QStringLiteral("default.lng"), {QStringLiteral("_Default"), QStringLiteral("00000003 Отмена"),
                                              QStringLiteral("#D"), QStringLiteral("00000000 Болт"),
                                              QStringLiteral("00000001 Гайка"), QStringLiteral("#I"),
                                              QStringLiteral("00000002 Выбрать")});
        // Uses the same IDs and as many words in each section as the default, which a translation
        // needs to be accepted.
        write(QStringLiteral("english.lng"), {QStringLiteral("English"), QStringLiteral("#D"),
                                              QStringLiteral("00000000 Bolt"), QStringLiteral("00000001 Nut"),
                                              QStringLiteral("#I"), QStringLiteral("00000002 Select"),
                                              QStringLiteral("00000003 Cancel")});
    }
    void TearDown() override {
        // Tests that call Translator::Init or PLanguages::Scan directly depend on this too;
        // ScanNeedsFilesAndUniqueNames expects to start with nothing scanned.
        DoneLocalization();
        PLanguages::Reset();
    }
    void write(const QString& name, const QStringList& lines) { quillon::testing::WriteUtf16File(folder + name, lines); }
    QString folder;
};

TEST_F(QuillonTranslatorTest, TokensBeforeAnySectionLineAreInterfaceTexts) {
    PLanguage language(QStringLiteral("_Default"));
    language.LoadFromFile(folder + QStringLiteral("default.lng"));
    EXPECT_EQ(language.IDByToken(PSection::psInterface, QStringLiteral("Отмена")), 3);
    // The lookup is by section, and a text missing there gives -1.
    EXPECT_EQ(language.IDByToken(PSection::psData, QStringLiteral("Отмена")), -1);
    EXPECT_EQ(language.SectionCount(PSection::psInterface), 2);
    EXPECT_EQ(language.SectionCount(PSection::psData), 2);
    EXPECT_EQ(language.GetTokenByID(1), QStringLiteral("Гайка"));
    // An unknown ID raises, unlike an unknown text.
    EXPECT_THROW(language.GetTokenByID(9), SilentAbort);
}

TEST_F(QuillonTranslatorTest, MalformedLinesAreRefusedWithTheirMessages) {
    struct Bad {
        QString line;
        QString message;
    };
    const QString file = folder + QStringLiteral("bad.lng");
    // The cases are a wrong character where the blank belongs, a letter in the ID, a section other
    // than D or I, and an empty line.
    for (const Bad& bad : {Bad{QStringLiteral("00000001XБолт"), QStringLiteral("Invalid string \"00000001XБолт\"")},
                           Bad{QStringLiteral("0000000A Болт"), QStringLiteral("Invalid ID for string \"0000000A Болт\"")},
                           Bad{QStringLiteral("#X"), QStringLiteral("Invalid section char \"X\"")},
                           Bad{QString(), QStringLiteral("Invalid string \"\"")}}) {
        // A good line follows the bad one, so the empty case is a line inside the file and not
        // merely its end.
        write(QStringLiteral("bad.lng"), {QStringLiteral("Bad"), bad.line, QStringLiteral("00000009 tail")});
        PLanguage language(QStringLiteral("Bad"));
        try {
            language.LoadFromFile(file);
            // Reached only when the load did not throw.
            ADD_FAILURE() << bad.line.toStdString();
        } catch (const SilentAbort& error) {
            // Just the beginning is compared, which leaves room for further details in the
            // message.
            EXPECT_TRUE(error.message().startsWith(bad.message)) << error.message().toStdString();
        }
    }
    // In the default language a text has to lead to one ID, so the same text twice in a section is
    // refused.
    write(QStringLiteral("bad.lng"), {QStringLiteral("_Default"), QStringLiteral("00000001 Болт"), QStringLiteral("00000002 Болт")});
    PLanguage duplicated(QStringLiteral("_Default"));
    EXPECT_THROW(duplicated.LoadFromFile(file), SilentAbort);
    // An empty file lacks even the first line with the language name.
    QFile(file).resize(0);
    EXPECT_THROW(duplicated.LoadFromFile(file), SilentAbort);
}

// A translation may hold one text under several ids; saved and read again it must give the same file, and a
// text of blanks and control characters alone, which would be saved as a line no reader takes, is refused.
TEST_F(QuillonTranslatorTest, LanguageReadAndSavedReadsBackAsSaved) {
    // The IDs 7, 3 and 5 are out of order, so a save that sorted them would show.
    write(QStringLiteral("twice.lng"), {QStringLiteral("English"), QStringLiteral("#I"), QStringLiteral("00000007 Болт"),
                                        QStringLiteral("00000003 Болт"), QStringLiteral("00000005 Болт"),
                                        QStringLiteral("00000004 Гайка")});
    const auto saved = [](const PLanguage& language) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        language.Save(&buffer);
        return buffer.data();
    };
    PLanguage first(QStringLiteral("English"));
    first.LoadFromFile(folder + QStringLiteral("twice.lng"));
    // The first save may differ from the handwritten file, for example by the "#D" line it adds,
    // so one save is compared with the next.
    const QByteArray once = saved(first);
    const QString again = folder + QStringLiteral("again.lng");
    QFile file(again);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(once);
    file.close();
    PLanguage second(QStringLiteral("English"));
    second.LoadFromFile(again);
    EXPECT_EQ(saved(second), once);
    const QStringList lines = ReadUtf16Lines(again);
    EXPECT_EQ(lines.mid(3, 3), QStringList({QStringLiteral("00000007 Болт"), QStringLiteral("00000003 Болт"),
                                            QStringLiteral("00000005 Болт")}));
    // With several IDs for one text, the one read first is found.
    EXPECT_EQ(first.IDByToken(PSection::psInterface, QStringLiteral("Болт")), 7);

    write(QStringLiteral("blank.lng"), {QStringLiteral("English"), QStringLiteral("00000001 ") + QChar(1) + QChar(9)});
    PLanguage blank(QStringLiteral("English"));
    EXPECT_THROW(blank.LoadFromFile(folder + QStringLiteral("blank.lng")), SilentAbort);
}

TEST_F(QuillonTranslatorTest, TranslationFollowsIdsFromDefaultToCurrent) {
    Translator::Init(folder);
    // Takes the file name without its extension, while SetLanguage takes the name in the file's
    // first line.
    Translator::SetLanguageByFileName(QStringLiteral("english"));
    EXPECT_EQ(Translator::CurrentLanguage()->Name(), "English");
    EXPECT_EQ(Translator::Translate(PSection::psData, QStringLiteral("Болт")), "Bolt");
    // Blanks around the text are ignored for the lookup and are not put back.
    EXPECT_EQ(Translator::Translate(PSection::psInterface, QStringLiteral("  Выбрать ")), "Select");
    // "Болт" is a data text only; a text not found in the asked section comes back unchanged.
    EXPECT_EQ(Translator::Translate(PSection::psInterface, QStringLiteral("Болт")), "Болт");
    EXPECT_EQ(Translator::Translate(PSection::psData, QStringLiteral("Шайба")), "Шайба");
    // A blank text raises here, but TranslateInterfaceString returns it as it is.
    EXPECT_THROW(Translator::Translate(PSection::psData, QStringLiteral(" ")), SilentAbort);
}

TEST_F(QuillonTranslatorTest, TranslationWithOneDataWordLessIsRefusedAndDefaultKept) {
    // ID 1 has moved to the interface section. The file still has four words in all, so the
    // shortage shows only when the sections are counted separately.
    write(QStringLiteral("short.lng"), {QStringLiteral("Short"), QStringLiteral("#D"), QStringLiteral("00000000 Bolt"),
                                        QStringLiteral("#I"), QStringLiteral("00000002 Select"),
                                        QStringLiteral("00000003 Cancel"), QStringLiteral("00000001 Nut")});
    Translator::Init(folder);
    // Starting from English shows that a refused language leads back to the default, not to the
    // language used before.
    Translator::SetLanguage(QStringLiteral("English"));
    try {
        Translator::SetLanguage(QStringLiteral("Short"));
        ADD_FAILURE() << "a language with a missing data word was accepted";
    } catch (const SilentAbort& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Language \"Short\" has 1 words in section \"Data\" (default has 2 words)"));
    }
    EXPECT_EQ(Translator::CurrentLanguage()->Name(), "_Default");
    EXPECT_EQ(Translator::Translate(PSection::psData, QStringLiteral("Болт")), "Болт");
}

TEST_F(QuillonTranslatorTest, EditingKeepsIdsAndDefaultRefusesDuplicates) {
    Translator::Init(folder);
    // With true the constructor loads the words of the named language from the scanned folder, so
    // Init has to come first.
    PLanguage language(QStringLiteral("English"), true);
    EXPECT_EQ(language.SetTokenByID(0, PSection::psData, QStringLiteral("Hex bolt")), 0);
    EXPECT_EQ(language.GetTokenByID(0), "Hex bolt");
    // The first letter of the text is not part of the word: "DLock nut" is stored as "Lock nut".
    EXPECT_EQ(language.SetDicTokenByID(1, PSection::psData, QStringLiteral("DLock nut")), 1);
    EXPECT_EQ(language.GetTokenByID(1), "Lock nut");
    // Both calls replaced words, so the count is still two.
    EXPECT_EQ(language.SectionCount(PSection::psData), 2);
    // Setting a text does not create a missing ID.
    EXPECT_THROW(language.SetTokenByID(42, PSection::psData, QStringLiteral("x")), SilentAbort);

    // The IDs in use are 0 to 3, so the new one is 4. A translation accepts the text although ID 0
    // already has it.
    EXPECT_EQ(language.AddToken(PSection::psData, QStringLiteral("Hex bolt")), 4);
    PLanguage defaults(QStringLiteral("_Default"), true);
    EXPECT_THROW(defaults.AddToken(PSection::psData, QStringLiteral("Болт")), SilentAbort);
    // The same text is allowed in the other section. It gets 4, so the refused call before it used
    // up no ID.
    EXPECT_EQ(defaults.AddToken(PSection::psInterface, QStringLiteral("Болт")), 4);
    EXPECT_THROW(defaults.AddToken(PSection::psData, QStringLiteral("  ")), SilentAbort);
    EXPECT_THROW(defaults.AddToken(PSection::psData, QStringLiteral("a") + kBelChar), SilentAbort);
    // ID 1 already holds "Гайка", and changing a text must not bring in a duplicate either.
    EXPECT_THROW(defaults.SetTokenByID(0, PSection::psData, QStringLiteral("Гайка")), SilentAbort);
    defaults.DeleteToken(4);
    EXPECT_EQ(defaults.IndexByID(4), -1);
    // Deleting an ID that is gone raises, while IndexByID only returns -1.
    EXPECT_THROW(defaults.DeleteToken(4), SilentAbort);
}

TEST_F(QuillonTranslatorTest, LineBreaksSurviveSaveAndLoad) {
    Translator::Init(folder);
    PLanguage language(QStringLiteral("English"), true);
    const int id = language.AddToken(PSection::psInterface, QStringLiteral("First line\r\nSecond\tline"));
    const QString saved = folder + QStringLiteral("saved.lng");
    language.SaveToFile(saved);
    const QStringList lines = ReadUtf16Lines(saved);
    // CR, LF and tab become the codes 13, 10 and 09, each behind kBelChar. Written as they are,
    // the line break would split the entry into two lines of the file.
    EXPECT_TRUE(lines.contains(QStringLiteral("00000004 First line") + kBelChar + QStringLiteral("13") + kBelChar
                               + QStringLiteral("10Second") + kBelChar + QStringLiteral("09line")));
    // The data section comes first, right after the name.
    EXPECT_EQ(lines.at(1), "#D");

    PLanguage reloaded(QStringLiteral("English"));
    reloaded.LoadFromFile(saved);
    EXPECT_EQ(reloaded.GetTokenByID(id), QStringLiteral("First line\r\nSecond\tline"));
    EXPECT_EQ(reloaded.Count(), language.Count());
    EXPECT_THROW(language.Save(nullptr), SilentAbort);
}

TEST_F(QuillonTranslatorTest, ScanNeedsFilesAndUniqueNames) {
    // Nothing can be asked before a successful scan.
    EXPECT_THROW(PLanguages::LanguageCount(), SilentAbort);
    EXPECT_THROW(PLanguages::Scan(quillon::testing::TestRoot() + QStringLiteral("/nowhere/")), SilentAbort);
    PLanguages::Scan(folder);
    EXPECT_EQ(PLanguages::LanguageCount(), 2);
    EXPECT_EQ(PLanguages::GetLanguageFileName(QStringLiteral("English")), folder + QStringLiteral("english.lng"));
    // Finding a file by language name depends on case.
    EXPECT_THROW(PLanguages::GetLanguageFileName(QStringLiteral("english")), SilentAbort);
    // Indexes count from 0, so with two languages 2 is the first one out of range.
    EXPECT_THROW(PLanguages::LanguageName(2), SilentAbort);
    // Differs from "English" in case alone, yet the scan refuses the pair, although the lookup
    // above tells such names apart.
    write(QStringLiteral("copy.lng"), {QStringLiteral("ENGLISH")});
    EXPECT_THROW(PLanguages::Scan(folder), SilentAbort);
}

TEST_F(QuillonTranslatorTest, StartUpTakesTheMachineLanguage) {
    // Has to be stored before InitLocalization reads it. The value is a file name without its
    // extension, not a language name.
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("Language"), QStringLiteral("english"));
    InitLocalization(folder);
    ASSERT_TRUE(IsTranslationOn());
    EXPECT_EQ(TranslateInterfaceString(QStringLiteral("Выбрать")), "Select");
    EXPECT_EQ(TranslateInterfaceString(QStringLiteral(" ")), " ");
    EXPECT_EQ(TranslateDataString(QStringLiteral("Гайка")), "Nut");
    // An empty text comes back as it is instead of raising.
    EXPECT_EQ(TranslateDataString(QString()), "");
    const QStringList log = ReadUtf16Lines(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName));
    // The log gives the name from inside the file, "English", not the file name from the settings.
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("|EVENT|Translator: Language set to: English|")));
}

TEST_F(QuillonTranslatorTest, NumbersInTheCurrentFormatAreNotTranslated) {
    // Replaces the files from SetUp. Every entry translates to "twelve", so a number that comes
    // back unchanged was left alone and not merely missing from the language.
    write(QStringLiteral("default.lng"), {QStringLiteral("_Default"), QStringLiteral("#D"), QStringLiteral("00000000 12.5"),
                                          QStringLiteral("00000001 12,5"), QStringLiteral("00000002 M12")});
    write(QStringLiteral("english.lng"), {QStringLiteral("English"), QStringLiteral("#D"), QStringLiteral("00000000 twelve"),
                                          QStringLiteral("00000001 twelve"), QStringLiteral("00000002 twelve")});
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("Language"), QStringLiteral("english"));
    InitLocalization(folder);
    // With a point as separator both spellings pass as numbers and stay. With a comma "12.5" no
    // longer does, so it is looked up like any word.
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(TranslateDataString(QStringLiteral("12,5")), "12,5");
    EXPECT_EQ(TranslateDataString(QStringLiteral("12.5")), "12.5");
    EXPECT_EQ(TranslateDataString(QStringLiteral("M12")), "twelve");
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(TranslateDataString(QStringLiteral("12.5")), "twelve");
    // The separator outlives the test and TearDown does not touch it, so it is put back here.
    SetDecimalSeparator(QLatin1Char('.'));
}

TEST_F(QuillonTranslatorTest, LanguageNameWithAPathSeparatorIsRefused) {
    // The file lies one level above the language folder and has the right number of words in both
    // sections, so nothing but the path in its name can be the reason for refusing it.
    write(QStringLiteral("../outside.lng"), {QStringLiteral("Outside"), QStringLiteral("#D"), QStringLiteral("00000000 x"),
                                             QStringLiteral("00000001 y"), QStringLiteral("#I"),
                                             QStringLiteral("00000002 z"), QStringLiteral("00000003 w")});
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("Language"), QStringLiteral("../outside"));
    InitLocalization(folder);
    // A refused setting does not switch translation off; the default language is used and texts
    // come back unchanged.
    ASSERT_TRUE(IsTranslationOn());
    EXPECT_EQ(Translator::CurrentLanguage()->Name(), "_Default");
    EXPECT_EQ(TranslateInterfaceString(QStringLiteral("Выбрать")), QStringLiteral("Выбрать"));
}

TEST_F(QuillonTranslatorTest, WithoutLanguageFilesTranslationStaysOffAndSaysWhy) {
    // The folder was never created. InitLocalization does not throw for it but leaves translation
    // off and writes a warning.
    InitLocalization(quillon::testing::TestRoot() + QStringLiteral("/empty/"));
    EXPECT_FALSE(IsTranslationOn());
    EXPECT_EQ(TranslateInterfaceString(QStringLiteral("Выбрать")), QStringLiteral("Выбрать"));
    const QStringList log = ReadUtf16Lines(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName));
    // The path of the folder follows in the message, so the end of the line is not compared.
    EXPECT_TRUE(log.last().contains(QStringLiteral("|WARNG|Error in initTranslator: Language files are not found at")));
}
