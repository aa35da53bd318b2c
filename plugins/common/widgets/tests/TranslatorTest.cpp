/*
 * Exercises dictionary reading, text lookup and form translation against small dictionaries
 * written into temporary folders. The fixture encodes a dictionary, saves it and loads it, so its
 * tests start with a loaded translator and a path they can load again. The form test passes real
 * widgets through two translations, and the last test uses a translator of its own for the
 * line-list way of reading.
 */
#include "plugins/common/Translator.h"
#include "plugins/common/widgets/PluginWindows.h"

#include "plugins/common/tests/DbfTestTables.h"
#include "plugins/common/tests/TestApplication.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plugins;

namespace {

class TranslatorTest : public ::testing::Test {
protected:
    // The lines cover a repeated key, #13#10 in place of CR LF, a value with one quote too many, a
    // line without a separator and a last line without a line end.
    void SetUp() override {
        // Windows-1251 lines ending in CR LF, as the dictionaries are written.
        const QString text = QStringLiteral(
            "\"Отмена\"=\"Cancel\"\r\n"
            "\"Отмена\"=\"Second entry of the same text\"\r\n"
            "\"A#13#10B\"=\"First#13#10Second\"\r\n"
            "\"Расчет\"=\"Design\"\"\r\n"
            "a line without separator\r\n"
            "\"Проволока Б-2\"=\"Wire B-2\"");
        QStringEncoder encoder("windows-1251");
        path = dir.filePath(QStringLiteral("Helvo.Dic"));
        // A failed write ends SetUp here, and gtest then skips the test body instead of running it
        // without a dictionary.
        ASSERT_TRUE(plugins::testing::WriteFile(path, encoder.encode(text)));
        translator.LoadDictionary(path);
    }

    QTemporaryDir dir;
    QString path;
    Translator translator;
};

// Letter case counts, so "отмена" comes back unchanged. Trailing blanks don't take part in the
// match but are kept: "Отмена" with two blanks gives "Cancel" with two. For the repeated key the
// first entry wins.
TEST_F(TranslatorTest, TranslatesExactTextsAndKeepsTrailingBlanks) {
    ASSERT_TRUE(translator.IsLoaded());
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Отмена"), QStringLiteral("Cancel")},
        {QStringLiteral("Отмена "), QStringLiteral("Cancel ")},
        {QStringLiteral("Отмена  "), QStringLiteral("Cancel  ")},
        {QStringLiteral("отмена"), QStringLiteral("отмена")},
        {QStringLiteral("A\r\nB"), QStringLiteral("First\r\nSecond")},
        {QStringLiteral("Расчет"), QStringLiteral("Design")},
        {QStringLiteral("Проволока Б-2"), QStringLiteral("Wire B-2")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QString(), QString()},
        {QStringLiteral("Неизвестный"), QStringLiteral("Неизвестный")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translator.TranslateText(c.in), c.out) << c.in.toStdString();
    }
}

// The failed load must also drop the dictionary from SetUp, or "Отмена" would still give "Cancel".
TEST_F(TranslatorTest, MissingDictionaryTurnsTranslationOff) {
    translator.LoadDictionary(dir.filePath(QStringLiteral("absent.Dic")));
    EXPECT_FALSE(translator.IsLoaded());
    EXPECT_EQ(translator.TranslateText(QStringLiteral("Отмена")), QStringLiteral("Отмена"));
    // Loads the good file again so that ClearDictionary has entries to drop.
    translator.LoadDictionary(path);
    translator.ClearDictionary();
    EXPECT_EQ(translator.TranslateText(QStringLiteral("Отмена")), QStringLiteral("Отмена"));
}

TEST_F(TranslatorTest, TranslatesAFormOnceForItsLife) {
    // Qt needs its application object before the first widget is built, so this comes before the
    // dialog.
    plugins::testing::TestApplication();
    InstallPluginWindows();  // the combo box's items, as every call that opens windows has them
    QDialog form;
    form.setWindowTitle(QStringLiteral("Расчет"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена "), &form);
    auto* label = new QLabel(QStringLiteral("A\r\nB"), &form);
    auto* materials = new QComboBox(&form);
    materials->addItems({QStringLiteral("Проволока Б-2"), QStringLiteral("60С2А")});
    cancel->setToolTip(QStringLiteral("Отмена"));

    translator.TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Design"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel "));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(label->text(), QStringLiteral("First\r\nSecond"));
    EXPECT_EQ(materials->itemText(0), QStringLiteral("Wire B-2"));
    EXPECT_EQ(materials->itemText(1), QStringLiteral("60С2А"));

    // Text set by code after the first translation stays as the code set it.
    label->setText(QStringLiteral("Отмена"));
    // The new label text is itself a key, so translating the label again would show up as
    // "Cancel".
    translator.TranslateForm(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Отмена"));
}

}  // namespace

namespace {

TEST(TranslatorLineListTest, ReadsUtf16WithByteOrderMarkAndAnyLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestrumPlus.Dic"));
    const QString text = QStringLiteral("\"Ремень\"=\"Belt\"\n\n\"Шкив\"=\"Pulley\"\r\"Отмена\"=\"Cancel\"\r\n");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // The encoder writes no byte order mark by default, so the bytes FF FE are put in front by
    // hand.
    ASSERT_TRUE(plugins::testing::WriteFile(path, QByteArray("\xFF\xFE") + utf16.encode(text)));
    Translator t;
    t.LoadDictionary(path, DictionaryReading::LineList);
    ASSERT_TRUE(t.IsLoaded());
    // LF LF, CR and CR LF end the three entries; the blank line between the first two adds none.
    EXPECT_EQ(t.EntryCount(), 3);
    EXPECT_EQ(t.TranslateText(QStringLiteral("Шкив")), QStringLiteral("Pulley"));
    EXPECT_EQ(t.TranslateText(QStringLiteral("Отмена ")), QStringLiteral("Cancel "));

    // The same translator is used again, so this also shows that the three earlier entries don't
    // survive.
    ASSERT_TRUE(plugins::testing::WriteFile(path, QByteArray()));
    t.LoadDictionary(path, DictionaryReading::LineList);
    EXPECT_FALSE(t.IsLoaded()) << "an empty file leaves translation off";
}

}  // namespace
