// The link to the material picker: the request text, the answer's parsing and what the state takes
// from it, with a scripted picker and with the picker stand-in library itself.
#include "plugins/common/PluginError.h"
#include "plugins/spring/MaterialLink.h"
#include "plugins/spring/tests/SpringWindowTestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::spring;

namespace {

// Plays the picker without a dialog: it keeps the request for the test to inspect and hands back
// the scripted answer and status. The default status 1 is the one under which an answer is taken.
class AnsweringPicker : public MaterialPicker {
public:
    bool Call(QWidget*, const QString& request, QString& answerText, int& statusValue) override {
        sent = request;
        answerText = answer;
        statusValue = status;
        return true;
    }
    QString sent;
    QString answer;
    int status = 1;
};

// The starting values differ from those in the scripted answers, so a test can tell a value that
// was taken from one left alone.
SpringState otherMaterialState() {
    SpringState s;
    s.materialName = QStringLiteral("Другой материал");
    s.Ro = 8000;
    s.G = 78500;
    s.InpTau = 0;
    return s;
}

// The request is the name and seven pairs of value and flag, fifteen fields, each closed by "#".
// Density, modulus and stress are the first, third and fifth pair and carry flag 1, the stress
// even when it is 0.
TEST(MaterialLinkTest, RequestText) {
    EXPECT_EQ(BuildMaterialRequest(MaterialRequestRecord(otherMaterialState())),
              QStringLiteral("Другой материал#8000.000#1#0.000#0#78500.000#1#0.000#0#0.000#1#0.000#0#0.000#0#"));
    SpringState s = otherMaterialState();
    // "#" separates the fields, so "Сталь #5" would shift all that follows by one. Such a name,
    // like an empty or blank one, is sent as "_".
    for (const char16_t* name : {u"", u"   ", u"Сталь #5"}) {
        s.materialName = QString::fromUtf16(name);
        EXPECT_TRUE(BuildMaterialRequest(MaterialRequestRecord(s)).startsWith(QStringLiteral("_#8000.000#1#")));
    }
}

TEST(MaterialLinkTest, ChosenMaterialSetsNameDensityModulusAndStress) {
    SpringState s = otherMaterialState();
    AnsweringPicker picker;
    picker.answer = QStringLiteral("Бронза#8400#1#0.5#0#41000.000#1#2#0#300.000#1#0.000#0#0.000#0#");
    const MaterialRecord record = PickMaterial(s, picker, nullptr);
    EXPECT_EQ(picker.sent.left(16), QStringLiteral("Другой материал#"));
    EXPECT_EQ(s.materialName, QStringLiteral("Бронза"));
    // The state takes values 0, 2 and 4 of the record: 8400, 41000 and 300.
    EXPECT_DOUBLE_EQ(s.Ro, 8400);
    EXPECT_DOUBLE_EQ(s.G, 41000);
    EXPECT_DOUBLE_EQ(s.InpTau, 300);
    // The other values stay in the record only.
    EXPECT_DOUBLE_EQ(record.values[1], 0.5);
    EXPECT_DOUBLE_EQ(record.values[3], 2);
    EXPECT_EQ(record.flags, (std::array<int, 7>{1, 0, 1, 0, 1, 0, 0}));
}

// Statuses 0 and 2 come with a complete answer, which shows that the status alone is enough to
// reject it. The third case has status 1, but its text shrinks to "a#1#2#3#", 8 characters.
TEST(MaterialLinkTest, NothingChosenLeavesTheState) {
    const struct {
        int status;
        const char* answer;
    } cases[] = {
        {0, "Бронза#8400#1#0#0#41000#1#0#0#300#1#0#0#0#0#"},
        {2, "Бронза#8400#1#0#0#41000#1#0#0#300#1#0#0#0#0#"},
        {1, "a # 1 # 2 #  3#"},  // fewer than 16 characters without blanks
    };
    for (const auto& c : cases) {
        SpringState s = otherMaterialState();
        AnsweringPicker picker;
        picker.status = c.status;
        picker.answer = QString::fromUtf8(c.answer);
        const MaterialRecord record = PickMaterial(s, picker, nullptr);
        EXPECT_EQ(s.materialName, QStringLiteral("Другой материал")) << c.status;
        EXPECT_DOUBLE_EQ(s.InpTau, 0);
        EXPECT_DOUBLE_EQ(s.G, 78500);
        EXPECT_TRUE(record.name.isEmpty()) << "the record is reset";
    }
}

TEST(MaterialLinkTest, AnswerWithoutANumberWhereOneBelongsIsAnError) {
    SpringState s = otherMaterialState();
    AnsweringPicker picker;
    // The bad text stands where the modulus belongs, after a valid name and density. Both must
    // still be missing from the state at the end, so the whole answer is read before anything is
    // copied.
    picker.answer = QStringLiteral("Бронза#8400#1#0#0#modulus#1#0#0#300#1#0#0#0#0#");
    try {
        PickMaterial(s, picker, nullptr);
        ADD_FAILURE() << "taken";
    } catch (const PluginError& e) {
        // In the user's words; the conversion's own text in brackets.
        EXPECT_EQ(e.Message(), QStringLiteral("В ответе выбора материала «modulus» не число ('modulus' is not a valid floating point value)"));
    }
    // "_" marks an empty position, which is no number either.
    picker.answer = QStringLiteral("Бронза#8400#1#0#0#41000#1#_#0#300#1#0#0#0#0#");
    EXPECT_THROW(PickMaterial(s, picker, nullptr), PluginError);
    EXPECT_DOUBLE_EQ(s.Ro, 8000);
    EXPECT_EQ(s.materialName, QStringLiteral("Другой материал"));
}

// A flag is a 32-bit integer: a flag beyond that range, from a picker of another program, is a malformed answer
// and changes nothing; the largest ones are still read.
TEST(MaterialLinkTest, FlagBeyondTheIntegerRangeIsAnError) {
    // The last text is within range until it is rounded: 2147483647.6 becomes 2147483648, one more
    // than the largest flag.
    for (const char* flag : {"3e9", "-3e9", "1e300", "2147483647.6"}) {
        SpringState s = otherMaterialState();
        AnsweringPicker picker;
        picker.answer = QStringLiteral("Бронза#8400#%1#0#0#41000#1#0#0#300#1#0#0#0#0#").arg(QLatin1String(flag));
        EXPECT_THROW(PickMaterial(s, picker, nullptr), PluginError) << flag;
        EXPECT_DOUBLE_EQ(s.Ro, 8000) << flag;
    }
    EXPECT_THROW(ParseMaterialAnswer(QStringLiteral("a#1#3e9")), PluginError);
    const MaterialRecord record =
        ParseMaterialAnswer(QStringLiteral("a#1#2147483647#2#-2147483648#3#2147483646.6#4#1#5#1#6#1#7#1#"));
    // Fractions are rounded, not cut off: 2147483646.6 gives 2147483647 in the third flag.
    EXPECT_EQ(record.flags[0], 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
    // apply to a wider type.
    EXPECT_EQ(record.flags[1], -2147483647 - 1);
    EXPECT_EQ(record.flags[2], 2147483647);
}

TEST(MaterialLinkTest, StandInLibraryAnswersThroughItsEntryPoint) {
    plugins::spring::testing::SpringTestApplication();
    SpringState s = otherMaterialState();
    // A library that cannot be loaded counts as nothing chosen: no error is raised, and the state
    // goes unchanged into the second half of the test.
    LibraryMaterialPicker missing(QStringLiteral("/nonexistent/Melvane.so"));
    PickMaterial(s, missing, nullptr);
    EXPECT_DOUBLE_EQ(s.InpTau, 0);

    LibraryMaterialPicker picker(QStringLiteral(MELVANE_PATH));
    // PickMaterial blocks while the dialog is open, so the script is queued beforehand and runs
    // inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 4);
        EXPECT_EQ(edits[0]->text(), QStringLiteral("Другой материал"));
        edits[0]->setText(QStringLiteral("Бронза БрКМц3-1"));
        edits[3]->setText(QStringLiteral("320"));
        dialog->accept();
    });
    PickMaterial(s, picker, nullptr);
    EXPECT_EQ(s.materialName, QStringLiteral("Бронза БрКМц3-1"));
    EXPECT_DOUBLE_EQ(s.InpTau, 320);
    // The density field was not edited, so 8000 has made the full trip through request and answer.
    EXPECT_DOUBLE_EQ(s.Ro, 8000);
}

}  // namespace
