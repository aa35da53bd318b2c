// The automation API objects over the stand-in's catalog, called late-bound as an automation client calls them.

#include "quillon/component/ApiObjects.h"
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SearchManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/ContentFixture.h"

#include "platform/bus/Error.h"
#include "platform/bus/Invoke.h"

#include "quillon/core/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon {
namespace {

using bus::Reference;
using bus::Variant;

// Tests reach the objects by member name through the bus and compare the answers with the Content
// nodes, the session state and the server's catalog behind them.
class ApiObjectsTest : public testing::ContentTest {
protected:
    // The base set-up comes first because the common object is built over the session state it
    // prepares.
    void SetUp() override {
        ContentTest::SetUp();
        SetApiObjectFactory(AutomationApiFactory());
        common = AutomationApiFactory().commonData(state);
    }

    // A member by name; the failure text when it fails.
    static Variant call(const Reference& object, const char* member, std::initializer_list<Variant> args = {}) {
        return bus::invoke(object, QString::fromLatin1(member), bus::CallKind::Method, args);
    }
    // Turns a failing call into its message so that it can be compared with kApiFailure. Just
    // bus::Error is caught; an exception of another type that got through the bus would fail the
    // test.
    static QString failure(const Reference& object, const char* member, std::initializer_list<Variant> args = {}) {
        try {
            call(object, member, args);
        } catch (const bus::Error& error) {
            return QString::fromUtf8(error.what());
        }
        // A readable text instead of an empty one: a call that wrongly succeeds then shows up in
        // the comparison with kApiFailure.
        return QStringLiteral("(no failure)");
    }
    Reference object(const char* member, std::initializer_list<Variant> args = {}) {
        return call(common, member, args).toObject();
    }
    // Reads one text member from the items of a collection, in collection order, so that a single
    // comparison checks both content and order. Indexes run from 0 to Count less one.
    static QStringList names(const Reference& collection, const char* item, const char* name) {
        QStringList result;
        for (int i = 0; i < call(collection, "Count").toInt(); ++i)
            result.append(call(call(collection, item, {i}).toObject(), name).toString());
        return result;
    }
    Reference bolt() { return object("ClassByID", {"CLS_BOLT_GOST7798"}); }
    // The node behind the API object, for looking at or changing what the API does not show. The
    // class has to be loaded already, since the result of the cast is dereferenced at once.
    AbstractPartNode& boltNode() {
        return *dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));
    }

    Reference common;
};

TEST_F(ApiObjectsTest, TheRootFolderAndTheFoldersBelowIt) {
    // An empty identifier asks for the root. The root then reports an identifier of its own and an
    // empty parent.
    const Reference root = object("FolderByID", {""});
    ASSERT_TRUE(root);
    EXPECT_EQ(call(root, "FolderID").toString(), "rxFMPack");
    EXPECT_EQ(call(root, "ParentFolderID").toString(), "");
    EXPECT_EQ(call(root, "Description").toString(), "-");
    EXPECT_EQ(call(root, "DisplayName").toString(), CatalogTitle());
    // Part folders first, then the design-feature folders; the fastener sets and the user classification are not
    // folders of the API.
    const Reference folders = call(root, "FolderCollection").toObject();
    EXPECT_EQ(names(folders, "Folder", "FolderID"), (QStringList{"FLD_FASTENERS", "BASE_DCEF9A662B9D4B6E"}));
    // With two folders in the collection, 2 is the first index past the end. A folder collection
    // answers a bad index with an empty value, while the class collection further down fails the
    // call.
    EXPECT_TRUE(call(folders, "Folder", {2}).isEmpty());
    EXPECT_TRUE(call(folders, "Folder", {-1}).isEmpty());
    EXPECT_EQ(call(call(root, "ClassCollection").toObject(), "Count").toInt(), 0);

    const Reference bolts = object("FolderByID", {"FLD_BOLTS"});
    EXPECT_EQ(call(bolts, "DisplayName").toString(), "Болты");
    EXPECT_EQ(call(bolts, "ParentFolderID").toString(), "FLD_FASTENERS");
    EXPECT_EQ(call(call(bolts, "FolderCollection").toObject(), "Count").toInt(), 0);
    const Reference classes = call(bolts, "ClassCollection").toObject();
    EXPECT_EQ(names(classes, "nxClass", "nxClassID"), (QStringList{"CLS_BOLT_GOST7798", "CLS_BOLT_ISO4014"}));
    EXPECT_EQ(failure(classes, "nxClass", {2}), kApiFailure);
    const Reference holes = object("FolderByID", {"FLD_KTE_HOLES"});
    EXPECT_EQ(call(call(holes, "ClassCollection").toObject(), "Count").toInt(), 5);
    EXPECT_EQ(call(call(object("FolderByID", {"BASE_DCEF9A662B9D4B6E"}), "FolderCollection").toObject(), "Count").toInt(), 2);

    // Unknown identifiers and the wrong kind give nil; banning changes nothing.
    EXPECT_TRUE(call(common, "FolderByID", {"CLS_BOLT_GOST7798"}).isEmpty());
    EXPECT_TRUE(call(common, "FolderByID", {"NO_SUCH"}).isEmpty());
    EXPECT_TRUE(call(common, "ClassByID", {"FLD_BOLTS"}).isEmpty());
    EXPECT_TRUE(call(common, "ClassByID", {"NO_SUCH"}).isEmpty());
    EXPECT_TRUE(call(bolts, "BanFolder", {"key"}).isEmpty());
    EXPECT_EQ(call(bolts, "IsBanned").toBool(), false);
}

TEST_F(ApiObjectsTest, EachObjectAnswersItsOwnInterfaceOnly) {
    // The identifier is looked up in lower case to show that letter case does not matter in it.
    EXPECT_TRUE(bus::supports(common, QString::fromLatin1(kICommonDataId).toLower()));
    EXPECT_TRUE(bus::supports(common, kIUnknownId));
    // The object answers calls by name and yet does not claim IDispatch.
    EXPECT_FALSE(bus::supports(common, "{00020400-0000-0000-C000-000000000046}"));  // IDispatch
    EXPECT_FALSE(bus::supports(common, kIFolderId));
    EXPECT_TRUE(bus::supports(bolt(), kInxClassId));
    // Member names are found whatever their case, and an unknown name gives -1 instead of an
    // exception. Calling a number that no member has does throw.
    EXPECT_EQ(bus::dispidOfName(common, "folderbyid"), 209);
    EXPECT_EQ(bus::dispidOfName(common, "Quit"), -1);
    EXPECT_THROW(bus::call(common, 300), bus::Error);
    // Too few arguments is a failure like any other.
    EXPECT_EQ(failure(common, "FolderByID"), kApiFailure);
}

TEST_F(ApiObjectsTest, Searches) {
    // A search without a hit still answers a collection, one with Count 0, so callers need no test
    // for nil here.
    EXPECT_EQ(call(object("FindByName", {"нигде такого нет", ""}), "Count").toInt(), 0);
    // The name search may find further bolts, so the test looks for the one class and prints the
    // whole list on failure.
    const QStringList byName = names(object("FindByName", {"Болт", "FLD_FASTENERS"}), "nxClass", "DisplayName");
    EXPECT_TRUE(byName.contains("Болт ГОСТ 7798-70")) << byName.join(", ").toStdString();
    EXPECT_TRUE(names(object("FindByDesignation", {"*7798*", 1, ""}), "nxClass", "DisplayName").contains("Болт ГОСТ 7798-70"));
    // Only the low eight bits name the part type.
    EXPECT_EQ(names(object("FindByDesignation", {"*7798*", 257, ""}), "nxClass", "nxClassID"), QStringList{"CLS_BOLT_GOST7798"});
    // The same mask with part type 4 finds nothing: the bolt fits the text but is of part type 1,
    // so both conditions have to hold.
    EXPECT_EQ(call(object("FindByDesignation", {"*7798*", 4, ""}), "Count").toInt(), 0);

    // Rules of the advanced search accumulate and stay for a second search; part type 257 is part type 1.
    const Reference find = object("FindByAttrs");
    // 257 is 256 + 1, so its low eight bits give part type 1. The rule asks for the value 16 in
    // attribute type 3.
    call(find, "AddFindRule", {257, 3, int(bcEq), "16"});
    const QStringList first = names(call(find, "StartSearch", {""}).toObject(), "nxClass", "nxClassID");
    EXPECT_EQ(first, (QStringList{"CLS_BOLT_GOST7798", "CLS_BOLT_ISO4014"}));
    // The second search runs on the same object without adding the rule again, and has to give the
    // same list.
    EXPECT_EQ(names(call(find, "StartSearch", {""}).toObject(), "nxClass", "nxClassID"), first);
    // The new rule joins the one for 16. Were the rules alternatives, the two bolts would still be
    // found; the count of 0 shows that a class must meet them all.
    call(find, "AddFindRule", {1, 3, int(bcEq), "7"});
    EXPECT_EQ(call(call(find, "StartSearch", {""}).toObject(), "Count").toInt(), 0);
    // Without rules every class below the folder is found.
    call(find, "ClearFindRules");
    // With the rules gone the folder alone limits the result, here to the two nut classes.
    EXPECT_EQ(names(call(find, "StartSearch", {"FLD_NUTS"}).toObject(), "nxClass", "nxClassID"),
              (QStringList{"CLS_NUT_GOST5915", "CLS_NUT_ISO4032"}));
    EXPECT_TRUE(call(find, "AddFindRuleForUserAttr", {"SUPPLIER", 2, "x"}).isEmpty());
}

TEST_F(ApiObjectsTest, AClassDescribesItself) {
    const Reference b = bolt();
    EXPECT_EQ(call(b, "DisplayName").toString(), "Болт ГОСТ 7798-70");
    EXPECT_EQ(call(b, "ParentFolderID").toString(), "FLD_BOLTS");
    EXPECT_EQ(call(b, "GetPositioning").toString(), "");
    EXPECT_TRUE(call(b, "Has2D").toBool());
    EXPECT_TRUE(call(b, "BanClass", {"k"}).isEmpty());
    EXPECT_TRUE(call(b, "UnBanClass", {"k"}).isEmpty());
    EXPECT_FALSE(call(b, "IsBanned").toBool());
    // "-" is no method; an empty code counts as one.
    const Reference chamfer = object("ClassByID", {"CLS_CHAMFER"});
    EXPECT_FALSE(call(chamfer, "Has3D").toBool());
    EXPECT_TRUE(call(chamfer, "Has2D").toBool());
    boltNode().MethodCode2D.clear();
    EXPECT_TRUE(call(b, "Has2D").toBool());
    // A design feature's placement: its name, CR, its parameters.
    const QString placement = call(object("ClassByID", {"CLS_HOLE_ISO273"}), "GetPositioning").toString();
    // Just the start is compared: the name and the CR that separates it from the parameters.
    EXPECT_TRUE(placement.startsWith(QStringLiteral("Face_Hole\r"))) << placement.toStdString();
}

TEST_F(ApiObjectsTest, InstancesGridsAndDerivedAttributes) {
    const Reference instances = call(bolt(), "Instances", {"", "2D"}).toObject();
    ASSERT_TRUE(instances);
    // The second argument of Instances becomes the document kind of the shared session state, so
    // it also affects calls made after this one.
    EXPECT_EQ(state.DocumentID, "2D");
    ASSERT_GE(call(instances, "ParamGridCount").toInt(), 1);
    // The count itself is the first index past the end, and a grid asked for there is a failure,
    // not an empty answer.
    EXPECT_EQ(failure(instances, "ParamGrid", {call(instances, "ParamGridCount").toInt()}), kApiFailure);
    // The main table (the tables come in name order).
    int main = -1;
    // Looks the table up by its title, because its index depends on the name order. If no title
    // matches, main stays -1 and the assertion below stops the test before it is used as an index.
    for (int i = 0; i < call(instances, "ParamGridCount").toInt(); ++i)
        if (call(call(instances, "ParamGrid", {i}).toObject(), "PGDisplayName").toString() == "Основные параметры")
            main = i;
    ASSERT_GE(main, 0);
    const Reference grid = call(instances, "ParamGrid", {main}).toObject();
    EXPECT_EQ(call(grid, "ParamCount").toInt(), 6);
    // Six cells for the six parameters, separated by the character 1. The literal is split after
    // each separator because a hex escape takes in all hex digits that follow: "\x011" would be
    // one character, not a separator and a 1.
    EXPECT_EQ(call(grid, "PGRow", {0}).toString(), QStringLiteral("6\x01" "1\x01" "30\x01" "18\x01" "10\x01" "4"));
    EXPECT_EQ(failure(grid, "PGRow", {call(grid, "PGRowCount").toInt()}), kApiFailure);
    EXPECT_FALSE(call(grid, "IsPGRowBanned", {0}).toBool());

    // Fixing a value the column does not offer keeps the filter; fixing the current one answers true.
    EXPECT_EQ(call(grid, "GetParamPossibleValues", {0}).toString().left(8), "*,6,8,10");
    // 7 lies between offered values but is not one of them, so the call answers false and the
    // filter read below is still the star.
    EXPECT_FALSE(call(grid, "FixParam", {0, "7"}).toBool());
    ParamTable& table = boltNode().GetInstanceHolder()->GetPT(main);
    EXPECT_EQ(table.GetFilter(0), "*");
    EXPECT_TRUE(call(grid, "UnFixParam", {0}).toBool());
    EXPECT_TRUE(call(grid, "FixParam", {0, "8"}).toBool());
    EXPECT_TRUE(call(grid, "FixParam", {0, "8"}).toBool());
    // Row numbers count the unfiltered table. Row 0 has diameter 6 and is hidden by the filter 8,
    // while row 6 keeps its number and is visible.
    EXPECT_FALSE(call(grid, "IsPGRowVisible", {0}).toBool());
    EXPECT_TRUE(call(grid, "IsPGRowVisible", {6}).toBool());
    EXPECT_TRUE(call(grid, "UnFixParam", {0}).toBool());
    EXPECT_EQ(table.GetFilter(0), "*");

    // Two grids over one table share it.
    const Reference other = call(instances, "ParamGrid", {main}).toObject();
    // The row is selected through the second grid and then read from the table itself. Comparing
    // addresses proves that it is the same row, not an equal one.
    call(other, "SelectRow", {8});
    EXPECT_EQ(table.SelectedRow(), &table.GetRow(8));
    // The argument picks the form of the location: 0 and 1 give PART, 42 gives NEWLOC and 2 gives
    // an empty text. The values 8;1.25;50 are those of row 8, selected just before through the
    // other grid.
    EXPECT_TRUE(call(instances, "CreateLocation", {0}).toString().startsWith(QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;")));
    EXPECT_TRUE(call(instances, "CreateLocation", {1}).toString().startsWith(QStringLiteral("PART:CLS_BOLT_GOST7798[")));
    EXPECT_TRUE(call(instances, "CreateLocation", {42}).toString().startsWith(QStringLiteral("NEWLOC:CLS_BOLT_GOST7798[")));
    EXPECT_EQ(call(instances, "CreateLocation", {2}).toString(), "");

    const Reference derived = call(instances, "GetDerivedAttributes").toObject();
    const int count = call(derived, "DerParamCount").toInt();
    ASSERT_GT(count, 0);
    const Reference designation = call(derived, "DerParam", {0}).toObject();
    EXPECT_EQ(call(designation, "DisplayName").toString(), "Обозначение");
    // The designation follows the selected row: diameter 8 and length 50 give M8x50, and the pitch
    // 1.25 does not appear in it.
    EXPECT_EQ(call(designation, "DisplayValue").toString(), "Болт М8x50 ГОСТ 7798-70");
    EXPECT_FALSE(call(designation, "ExtendedName").toString().isEmpty());
    EXPECT_EQ(failure(derived, "DerParam", {count}), kApiFailure);

    // Once the class is fetched anew its old tables are gone: the objects over them fail instead of reading them.
    ASSERT_TRUE(Content::InstantizeNode(&boltNode(), state, true));
    // The variable table refers to a table of the replaced holder, so it must not be used from
    // here on. The API objects can still be called, as they notice the replacement and fail.
    EXPECT_EQ(failure(grid, "ParamCount"), kApiFailure);
    EXPECT_EQ(failure(instances, "ParamGridCount"), kApiFailure);
    EXPECT_EQ(failure(designation, "DisplayValue"), kApiFailure);
    // Asking the class for its instances again gives a working object over the new holder.
    EXPECT_EQ(call(call(bolt(), "Instances", {"", "2D"}).toObject(), "ParamGridCount").toInt(),
              boltNode().GetInstanceHolder()->PTCount());
}

// A value is quoted when it holds a space, a comma, a quote or a tab, and a quote inside it is
// doubled: x"y becomes "x""y". One empty value gives a pair of quotes, which keeps it apart from
// an empty list, whose text is empty.
TEST(QuillonCommaTextTest, Table) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"a", "b", "c d"}, R"(a,b,"c d")"},
        {{""}, R"("")"},
        {{}, ""},
        {{"x\"y", "a,b", "\tq"}, "\"x\"\"y\",\"a,b\",\"\tq\""},
        {{"М8", "1.25"}, "М8,1.25"},
    };
    for (const auto& [values, expected] : cases)
        EXPECT_EQ(CommaText(values), expected) << values.join('|').toStdString();
}

TEST_F(ApiObjectsTest, ExtraAttributesAreAddedChangedAndDeleted) {
    const Reference system = AutomationApiFactory().nxSystem(state);
    ASSERT_TRUE(bus::supports(system, kInxSystemId));
    // Finds a parameter in the server's catalog by its exact code, or gives null. It is looked up
    // afresh for each check, because a call in between may change the list the pointer leads into.
    const auto stored = [&](const QString& code) -> const outside::partsserver::ExtraParam* {
        for (const auto& param : catalog().extraParams)
            if (param.code == code)
                return &param;
        return nullptr;
    };
    // A new code: added with the mapped type and an empty list.
    call(system, "SetExtraAttrs", {"Имя|single|FreeValue|CODE", false});
    ASSERT_NE(stored("CODE"), nullptr);
    // The item reads name, type, list, code. The word single becomes type 3, and FreeValue stands
    // for no list, so an empty text is stored.
    EXPECT_EQ(stored("CODE")->type, 3);
    EXPECT_EQ(stored("CODE")->name, "Имя");
    EXPECT_EQ(stored("CODE")->list, "");
    // The list is the one fetched once: the same item asks again (the stand-in refuses the second one).
    EXPECT_EQ(failure(system, "SetExtraAttrs", {"Имя|single|FreeValue|CODE", false}), kApiFailure);
    // Member 337 adds, 338 changes and 339 deletes. The count is 2 because the refused second
    // request reached the server too.
    EXPECT_EQ(server->count(337), 2);
    // Differing only in case from a stored one: nothing is sent.
    call(system, "SetExtraAttrs", {"поставщик|string|FreeValue|supplier", false});
    // The sum over the three members is still the two additions from before, so this call sent
    // nothing of any kind.
    EXPECT_EQ(server->count(337) + server->count(338) + server->count(339), 2);
    // Another name or list: changed, the type kept.
    call(system, "SetExtraAttrs", {"Цена с НДС|string|{1}{2}|PRICE", false});
    EXPECT_EQ(server->count(338), 1);
    EXPECT_EQ(stored("PRICE")->name, "Цена с НДС");
    // The item says string, yet the stored type 3 remains: a change carries over the name and the
    // list, not the type.
    EXPECT_EQ(stored("PRICE")->type, 3);
    // An empty type field keeps its place: type 4.
    call(system, "SetExtraAttrs", {"Второе||FreeValue|CODE2\r", false});
    // The two adjacent bars hold the empty type field. Were it skipped, FreeValue would be read as
    // the type and the code would be missing. The CR at the end adds no second item.
    EXPECT_EQ(stored("CODE2")->type, 4);
    // An item without a code fails the call before anything is sent.
    const int sent = int(server->members.size());
    // The first item is complete and would be added by itself. C1 stays absent because the whole
    // text is read before the first request goes out.
    EXPECT_EQ(failure(system, "SetExtraAttrs", {"A|single|FreeValue|C1\rИмя|single|FreeValue|", false}), kApiFailure);
    // This text asks for deletion as well, and the unchanged request count shows that a refused
    // text deletes nothing.
    EXPECT_EQ(failure(system, "SetExtraAttrs", {"Имя|single", true}), kApiFailure);
    EXPECT_EQ(int(server->members.size()), sent);
    EXPECT_EQ(stored("C1"), nullptr);

    // Everything not named goes: the four the catalog had when the list was fetched.
    call(system, "SetExtraAttrs", {"", true});
    // An empty text names no attribute, so with the deletion flag the whole fetched list goes.
    // CODE was added after that list was fetched, is not in it and therefore survives.
    EXPECT_EQ(server->count(339), 4);
    for (const char* code : {"SUPPLIER", "PRICE", "STOCK", "USAGE"})
        EXPECT_EQ(stored(code), nullptr) << code;
    EXPECT_NE(stored("CODE"), nullptr);
}

TEST(QuillonExtraAttrsTextTest, ItemsAndFields) {
    // The empty piece between the two CRs is skipped and the fifth field of the second item is
    // ignored. The word list gives type 14, and the unknown word other falls back to type 4.
    const auto items = ParseExtraAttrs("A|list|{1}{2}|C1\r\rB|other|FreeValue|C2|extra\r");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, 14);
    EXPECT_EQ(items[0].dataList, "{1}{2}");
    EXPECT_EQ(items[1].type, 4);
    EXPECT_EQ(items[1].dataList, "");
    EXPECT_EQ(items[1].code, "C2");
    // Line feed separates nothing.
    EXPECT_EQ(ParseExtraAttrs("A|string||C\nB").front().code, "C\nB");
    // An empty text is a valid request without items, whereas three fields leave no place for the
    // code and are refused.
    EXPECT_TRUE(ParseExtraAttrs("").empty());
    EXPECT_THROW(ParseExtraAttrs("A|string|FreeValue"), Error);
}

TEST_F(ApiObjectsTest, UserDataMovesAndAnswersTheRestEmpty) {
    const Reference user = object("InitUserData");
    ASSERT_TRUE(bus::supports(user, kIUserDataId));
    EXPECT_EQ(call(user, "SetFolderName", {"FLD_BOLTS", "Другое"}).toInt(), -3);
    // FLD_FASTENERS is the parent of FLD_BOLTS, so this would put a folder into its own child. The
    // answer is -1, against 0 for the class move that follows.
    EXPECT_EQ(call(user, "MoveElement", {"FLD_FASTENERS", "FLD_BOLTS"}).toInt(), -1);
    EXPECT_EQ(call(user, "MoveElement", {"CLS_BOLT_ISO4014", "FLD_SCREWS"}).toInt(), 0);
    // The move shows in the loaded tree at once, without loading the catalog again.
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_ISO4014"))->ParentOID(), "FLD_SCREWS");
    EXPECT_EQ(call(user, "CreateFolder", {"FLD_BOLTS", "Новая"}).toString(), "");
    EXPECT_EQ(call(user, "GetPartMass", {"CLS_BOLT_ISO4014"}).toDouble(), 0.0);
    EXPECT_FALSE(call(user, "IsPartNameUnique", {"x"}).toBool());
    // The call answers empty without a failure, and the class is still in the tree afterwards.
    EXPECT_TRUE(call(user, "DeleteElement", {"CLS_BOLT_ISO4014"}).isEmpty());
    EXPECT_NE(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_ISO4014")), nullptr);
    // The session's document kind.
    call(common, "SetFindOptions", {"2D"});
    // SetFindOptions works on the common object but writes into the session state the test shares
    // with it.
    EXPECT_EQ(state.DocumentID, "2D");
}

}  // namespace
}  // namespace quillon
