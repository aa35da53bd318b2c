/*
 * Runs class searches over the fixture's content and checks the names found, the result text, the
 * server requests and the session log. Each scan builds a fresh FindConditer from the shared
 * state, hands it raw rule pointers and collects hits in the shared listener, so a rule must
 * outlive its scan and the listener holds the results of the latest scan. State changes such as
 * ShowParams must therefore come before the scan they are meant for. The last tests call the value
 * comparison and the mask matcher directly, the matcher against Python's fnmatch.
 */
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/SearchManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/ContentFixture.h"

#include "quillon/core/Errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::ContentTest;
using testing::SessionLogLinesWith;

// The part type comes last here so that it can default to 0, although SearchAttribute takes it
// first. The caller keeps the returned pointer for as long as a conditer uses the rule.
std::unique_ptr<FindCondition> rule(SearchAttrType sat, AttrTypeId type, int condition, const QString& argument,
                                    PartTypeId partType = 0) {
    return std::make_unique<FindCondition>(std::make_unique<SearchAttribute>(partType, sat, type), condition, argument);
}

class SearchTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        load();
    }
    // The names of the classes found under the folder.
    QStringList scan(const std::vector<const FindCondition*>& rules, const QString& folder, bool recursive = false,
                     bool showHidden = false) {
        // A new conditer for each scan keeps the rules of an earlier scan from adding up with
        // these.
        FindConditer conditer(state);
        for (const FindCondition* r : rules)
            conditer.AddCondition(r);
        // The listener is shared by all scans of a test. Clearing it before the scan, not after,
        // leaves SearchResults readable for the checks that follow.
        listener.ClearResults();
        conditer.SetSCallBack(nullptr, listener.CallBack());
        conditer.StartScan(folder, recursive, showHidden);
        QStringList names;
        for (const AbstractNode* node : listener.FindedNodes())
            names.append(node->InternalName());
        return names;
    }
    // Adds a class directly under FLD_BOLTS. The 3D method code is needed because a class without
    // one would be passed over before its name is looked at.
    AbstractNode* addLocal(const QString& oid, const QString& name) {
        auto* node = dynamic_cast<AbstractPartNode*>(Content::AddNode(oid, name, QStringLiteral("FLD_BOLTS"), ntPartClass));
        node->MethodCode3D = QStringLiteral("M3D");
        return node;
    }

    FindListner listener;
};

TEST_F(SearchTest, WithoutRulesEveryClassBelowTheFolderIsReported) {
    // The recursive flag is false here, yet the classes of subfolders are counted too. The part
    // type test below shows a case where the flag does matter.
    const QStringList names = scan({}, QStringLiteral("FLD_FASTENERS"));
    EXPECT_EQ(names.size(), 12);
    EXPECT_TRUE(names.contains(QStringLiteral("Болт ГОСТ 7798-70")));
    // A record is the name, character 1, the location and a carriage return. The literal is split
    // after \x01 because C is a hex digit: written in one piece, the escape would swallow it.
    EXPECT_TRUE(listener.SearchResults().startsWith(QStringLiteral("Болт ГОСТ 7798-70\x01" "CLS_BOLT_GOST7798\r")))
        << qPrintable(listener.SearchResults());
    EXPECT_TRUE(server->requests.isEmpty());
    // Both log lines are counted before the next scan, which may write a finish line of its own.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|Start Searching. ParentFolder: FLD_FASTENERS|")).size(), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|Searching Finished|")).size(), 1);
    // A class without a method for the document kind is no candidate.
    dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")))->MethodCode3D = QStringLiteral("-");
    EXPECT_EQ(scan({}, QStringLiteral("FLD_BOLTS")), QStringList{"Болт ISO 4014"});
}

TEST_F(SearchTest, NameRules) {
    addLocal(QStringLiteral("L1"), QStringLiteral("болт малый"));
    addLocal(QStringLiteral("L2"), QStringLiteral("Винт м6"));
    addLocal(QStringLiteral("L3"), QStringLiteral("Винт М8"));
    addLocal(QStringLiteral("L4"), QStringLiteral("Винт М10"));
    // This condition minds case: "болт малый" is left out although it differs from the argument
    // only in its first letter.
    const auto contains = rule(satName, 101, bcContainStr, QStringLiteral("Болт"));
    EXPECT_EQ(scan({contains.get()}, QStringLiteral("FLD_BOLTS")), (QStringList{"Болт ГОСТ 7798-70", "Болт ISO 4014"}));
    // The argument is a list of words, and one hit is enough. Case is ignored, so "М6" finds "Винт
    // м6", while "Винт М10" holds neither word.
    const auto any = rule(satName, 101, bcContainAnyStr, QStringLiteral("М6, М8"));
    EXPECT_EQ(scan({any.get()}, QStringLiteral("FLD_BOLTS")), (QStringList{"Винт м6", "Винт М8"}));
    const auto both = rule(satName, 101, bcContainAllStr, QStringLiteral("винт;м10"));
    // Several rules must all pass. The first admits only М6 and М8, the second only М10, so
    // nothing is left.
    EXPECT_EQ(scan({any.get(), both.get()}, QStringLiteral("FLD_BOLTS")), QStringList{});
    EXPECT_EQ(scan({both.get()}, QStringLiteral("FLD_BOLTS")), QStringList{"Винт М10"});
    const auto mask = rule(satName, 101, bcMatchMask, QStringLiteral("*гост*"));
    EXPECT_EQ(scan({mask.get()}, QStringLiteral("FLD_BOLTS")), QStringList{"Болт ГОСТ 7798-70"});
}

TEST_F(SearchTest, KeyAttributeRulePicksTheTypoSizeUnderAnyDecimalSeparator) {
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto diameter = rule(satIndexAttr, 3, bcMore, QStringLiteral("10,5"));
    EXPECT_EQ(scan({diameter.get()}, QStringLiteral("FLD_BOLTS")), (QStringList{"Болт ГОСТ 7798-70", "Болт ISO 4014"}));
    // Restored before the first ASSERT, which leaves the function when it fails and would
    // otherwise carry the Russian locale into later tests.
    QLocale::setDefault(saved);
    // The first diameter above ten and a half; the location is that typo-size's.
    const QStringList lines = listener.SearchResults().split(QChar(13), Qt::SkipEmptyParts);
    // Every record ends with a carriage return, so the empty piece after the last one is skipped.
    // The count must hold before lines[0] is read.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Болт ГОСТ 7798-70\x01PART:CLS_BOLT_GOST7798[12;"))) << qPrintable(lines[0]);
    // A text column under a number rule fails value by value, and ends nothing.
    const auto material = rule(satIndexAttr, 1, bcLess, QStringLiteral("abc"));
    EXPECT_EQ(scan({material.get()}, QStringLiteral("FLD_BOLTS")), QStringList{});
}

TEST_F(SearchTest, DesignationAndConstraintRulesAskTheServer) {
    // A designation rule yields NEWLOC locations with the selected value on a line of its own,
    // D==16, where the key attribute rule above yields a PART location.
    const auto designation = rule(satDesignation, 102, bcMatchMask, QStringLiteral("М16x"));
    EXPECT_EQ(scan({designation.get()}, QStringLiteral("FLD_BOLTS")), (QStringList{"Болт ГОСТ 7798-70", "Болт ISO 4014"}));
    EXPECT_TRUE(listener.SearchResults().contains(QStringLiteral("\x01NEWLOC:CLS_BOLT_GOST7798[")));
    EXPECT_TRUE(listener.SearchResults().contains(QStringLiteral("\nD==16\n")));
    // The constraint names a group, an attribute and a value and closes with characters 1 and 2.
    // No bolt has the diameter 7, so the list stays empty.
    const auto constraint = rule(satConstraint, 255, bcConstraint, QStringLiteral("[Резьба][Диаметр резьбы] = \"7\"\x01\x02"));
    EXPECT_EQ(scan({constraint.get()}, QStringLiteral("FLD_BOLTS")), QStringList{});
    // The prefilter is static state of Content. A constraint left in it after the scan would still
    // be there for later requests.
    EXPECT_TRUE(Content::PreFilter().isEmpty());
}

TEST_F(SearchTest, PartTypeRulesTakeTheServersClassesNarrowedByTheFolder) {
    const auto nuts = rule(satName, 101, bcContainStr, QStringLiteral("Гайка"), 4);
    EXPECT_EQ(scan({nuts.get()}, QStringLiteral("FLD_FASTENERS"), true), (QStringList{"Гайка ГОСТ 5915-70", "Гайка ISO 4032"}));
    // The nuts lie in a subfolder, so without recursion FLD_FASTENERS gives none, while their own
    // folder FLD_NUTS gives both. An empty folder name does not narrow at all.
    EXPECT_EQ(scan({nuts.get()}, QStringLiteral("FLD_FASTENERS"), false), QStringList{});
    EXPECT_EQ(scan({nuts.get()}, QStringLiteral("FLD_NUTS"), false).size(), 2);
    EXPECT_EQ(scan({nuts.get()}, QString(), true).size(), 2);
}

TEST_F(SearchTest, HiddenTabsStopAndProgress) {
    // Hiding a tab takes its classes out of the scan unless showHidden is passed.
    state.ShowParams = gspHideKTETab;
    EXPECT_EQ(scan({}, QStringLiteral("BASE_DCEF9A662B9D4B6E")), QStringList{});
    // Six features, the chamfer without a 3D method.
    EXPECT_EQ(scan({}, QStringLiteral("BASE_DCEF9A662B9D4B6E"), false, true).size(), 5);
    state.ShowParams = gspHideMainTab;
    EXPECT_EQ(scan({}, QStringLiteral("FLD_BOLTS")), QStringList{});

    // With the main tab still hidden FLD_BOLTS would have no candidates, and the progress check
    // below could not see its two classes.
    state.ShowParams = 0;
    const auto diameter = rule(satIndexAttr, 3, bcMore, QStringLiteral("1"));
    // Built by hand because scan passes no progress callback, and stopping is possible only
    // through that callback.
    FindConditer conditer(state);
    conditer.AddCondition(diameter.get());
    std::vector<std::pair<int, int>> progress;
    int found = 0;
    // The callback asks for a stop on its first call, which comes before a class is tested: two
    // candidates, none scanned. Both bolts would pass the rule, so zero hits shows that the stop
    // took effect.
    conditer.SetSCallBack([&](int max, int scanned, bool& stop) { progress.emplace_back(max, scanned); stop = true; },
                          [&](const QString&, const QString&, AbstractNode*) { ++found; });
    conditer.StartScan(QStringLiteral("FLD_BOLTS"), false, false);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(server->requests.isEmpty());
    EXPECT_THROW(SearchAttribute(0, satUserAttr, 5), Error);
    // EXPECT_THROW discards the exception, so the call is repeated to read its message. Should
    // nothing be thrown, the line above reports it.
    try {
        SearchAttribute(0, satUserAttr, 5);
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unknown SAT.");
    }
}

struct ValueCase {
    const char* value;
    int condition;
    const char* argument;
    bool passes;
};

// Numbers are compared by value with either decimal separator: 9 is less than 10, though as text
// it sorts after it, and 10 equals 10.0. If either side is no number the comparison fails. An
// empty argument passes the two contain conditions tried with it but not equality, and an unknown
// condition passes nothing.
TEST(QuillonSearchValueTest, Table) {
    for (const ValueCase& c : {ValueCase{"10.5", bcEq, "10,5", true}, ValueCase{"11", bcMore, "10,5", true},
                               ValueCase{"10,5", bcMore, "10.5", false}, ValueCase{"10,5", bcMoreOrEq, "10.5", true},
                               ValueCase{"9", bcLess, "10", true}, ValueCase{"10", bcLessOrEq, "10", true},
                               ValueCase{"10", bcNotEq, "10.0", false}, ValueCase{"M10", bcMore, "1", false},
                               ValueCase{"10", bcMore, "x", false}, ValueCase{"Болт М6", bcContainAnyStr, "м6, м8", true},
                               ValueCase{"Болт", bcContainAnyStr, "", true}, ValueCase{"Болт М6", bcContainAllStr, "м6;болт", true},
                               ValueCase{"Болт М6", bcContainAllStr, "м6 гайка", false}, ValueCase{"Болт", bcContainStr, "", true},
                               ValueCase{"Болт", bcContainStr, "болт", false}, ValueCase{"Болт", bcNotContainStr, "болт", true},
                               ValueCase{"Болт", bcNotContainStr, "Бол", false}, ValueCase{"ГОСТ 7798-70", bcMatchMask, "*гост*", true},
                               ValueCase{"Болт М6", bcEqualStr, "Болт М6", true}, ValueCase{"Болт М6", bcEqualStr, "Болт", false},
                               ValueCase{"Болт", bcEqualStr, "болт", false}, ValueCase{"Болт", bcEqualStr, "", false},
                               ValueCase{"x", bcConstraint, "x", false}, ValueCase{"x", 99, "x", false}})
        EXPECT_EQ(SearchValuePasses(QString::fromUtf8(c.value), c.condition, QString::fromUtf8(c.argument)), c.passes)
            << c.value << " " << c.condition << " " << c.argument;
    // A set that is never closed is an error here. In "[!]" the bracket after the exclamation mark
    // counts as a member, so that set is open as well. fnmatch reads such brackets literally,
    // which is why these masks are not in the comparison below.
    EXPECT_THROW(SearchValuePasses(QStringLiteral("a"), bcMatchMask, QStringLiteral("[a")), Error);
    EXPECT_THROW(MatchesMask(QStringLiteral("a"), QStringLiteral("[!]")), Error);
}

// Masks agree with Python's fnmatch on lower-cased texts (for the forms both read alike).
TEST(QuillonSearchValueTest, MasksAgreeWithFnmatch) {
    // Sixteen masks against sixteen texts give 256 cases. Among them "*.*" demands a real dot, and
    // "[]a]" has the closing bracket as its first member.
    const QStringList masks = {"*", "?", "*гост*", "г?ст*", "[a-c]*", "[!x]y", "*[0-9]", "a*b*c", "*.*", "[аб]?", "",
                               "**a", "a?", "[]a]", "[!a-c]*z", "*-70"};
    const QStringList texts = {"", "a", "b", "xy", "zy", "гост 7798-70", "абв", "abc", "a.b", "aXbYc", "]", "q9",
                               "б1", "ab", "dz", "az"};
    QJsonArray cases;
    for (const QString& mask : masks)
        for (const QString& text : texts)
            cases.append(QJsonArray{text, mask});
    SUITE_REQUIRE_PROGRAM(program, "python3", "python3");
    QProcess python;
    // One process answers the whole batch. The results carry no key, so they are matched to the
    // cases by position.
    python.start(program,
                 {QStringLiteral("-c"), QStringLiteral("import sys,json,fnmatch\n"
                                                       "print(json.dumps([fnmatch.fnmatchcase(t.lower(), m.lower()) "
                                                       "for t, m in json.load(sys.stdin)]))")});
    python.write(QJsonDocument(cases).toJson());
    // json.load reads up to the end of input; without closing the channel Python would wait until
    // the deadline.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(suite::testing::kDeadlineMs));
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // If the script fails its output parses to an empty array, so the size check catches that too
    // and shows Python's own error text.
    ASSERT_EQ(expected.size(), cases.size()) << python.readAllStandardError().toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString text = cases[i].toArray()[0].toString();
        const QString mask = cases[i].toArray()[1].toString();
        EXPECT_EQ(MatchesMask(text.toLower(), mask.toLower()), expected[i].toBool())
            << qPrintable(text) << " ~ " << qPrintable(mask);
    }
}

}  // namespace
}  // namespace quillon
