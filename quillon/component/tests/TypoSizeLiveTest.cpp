/*
 * Checks the component's class tree and method lookup against a running parts server on a session
 * bus. A catalog class is fetched over the bus, its key arguments are put into a PartNode, and an
 * InstanceHolder built on that node gives the parameter tables and the location string under test.
 * The expected table sizes come from the shipped catalog, so catalog and server answers have to
 * agree. Every test needs the provider that the fixture's base class sets up.
 */
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/TypesManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include "quillon/core/ClientFunctions.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
using outside::partsserver::testing::ShippedCatalog;

// The stand-in server on a session bus of the test's own, reached by a provider as a host reaches it.
class QuillonTypoSizeLiveTest : public testing::LiveProviderTest {
protected:
    // The class as the server delivers it: a node with the answer's key arguments and a holder over them.
    std::unique_ptr<PartNode> fetch(const outside::partsserver::PartClass& part) {
        auto node = std::make_unique<PartNode>(part.oid, part.name, part.folder, ntPartClass);
        node->MethodCode3D = part.method3D;
        const PartClassAnswer answer =
            provider->Server().GetPartClass(part.oid, part.method3D, QString(), QString());
        // The function returns a value, so gtest's ASSERT macros can't be used here: an unknown
        // class is reported, and the node is still built from whatever key arguments the answer
        // holds.
        EXPECT_TRUE(answer.found) << qPrintable(part.oid);
        auto keys = std::make_unique<KeyArguments>();
        for (const KeyArgumentTable& table : answer.keyArguments)
            keys->AddOrt(table.name, table.tableString);
        node->SetKeyArguments(std::move(keys));
        // The holder gets a reference to the node. The node lives on the heap, so returning the
        // unique_ptr does not move it.
        node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &provider->State(), QString()));
        return node;
    }
};

TEST_F(QuillonTypoSizeLiveTest, TablesOfServedClassesMatchTheCatalog) {
    for (const char* oid : {"CLS_BOLT_GOST7798", "CLS_NUT_GOST5915", "CLS_WASHER_GOST11371", "CLS_HOLE_ISO273"}) {
        const outside::partsserver::PartClass* part = ShippedCatalog().findClass(QString::fromLatin1(oid));
        ASSERT_NE(part, nullptr) << oid;
        const auto node = fetch(*part);
        const InstanceHolder& holder = *node->GetInstanceHolder();
        // Tables of one name make one parameter table: columns add up, rows multiply.
        std::map<QString, std::pair<int, qint64>> expected;
        for (const auto& table : part->tables) {
            // A new name starts at 0 columns and 1 row, the neutral values for adding and
            // multiplying. Two tables of one name with 2 columns by 3 rows and 1 column by 4 rows
            // end as 3 columns and 12 rows.
            auto& [columns, rows] = expected.try_emplace(table.name, 0, 1).first->second;
            columns += int(table.columns.size());
            rows *= qint64(table.rows.size());
        }
        ASSERT_EQ(holder.PTCount(), int(expected.size())) << oid;
        for (int i = 0; i < holder.PTCount(); ++i) {
            const ParamTable& table = holder.GetPT(i);
            // An unknown name has to stop the test here, since the subscripts below would insert
            // an empty entry for it.
            ASSERT_TRUE(expected.count(table.OrtName())) << oid << " " << qPrintable(table.OrtName());
            EXPECT_EQ(table.ColCount(), expected[table.OrtName()].first) << oid << " " << qPrintable(table.OrtName());
            // A free-value column's table has the rows of its one value.
            if (!table.HasFreeValues()) {
                EXPECT_EQ(table.RowCount(), expected[table.OrtName()].second) << oid << " " << qPrintable(table.OrtName());
            }
        }
    }
}

TEST_F(QuillonTypoSizeLiveTest, BigLocationOfTheSelectedRowGetsTheMethodFile) {
    const auto node = fetch(*ShippedCatalog().findClass(QStringLiteral("CLS_BOLT_GOST7798")));
    const QString location = node->GetInstanceHolder()->BigLocation();
    ASSERT_TRUE(location.startsWith(QLatin1String("PART:CLS_BOLT_GOST7798["))) << qPrintable(location);
    bo::ResponsePtr response;
    ASSERT_EQ(provider->GetMethod(location, QStringLiteral("ВАНТРЕЛ 3D"), response), kSOk);
    // A success code alone does not prove that a response was filled in, and the lines below
    // dereference it. On failure the session log is printed.
    ASSERT_TRUE(response) << qPrintable(testing::SessionLogLines().join('\n'));
    EXPECT_EQ(response->Object(0)->ClassID(), "Method");
    const QString file = ExtractMethodPath(*response);
    EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
}

TEST_F(QuillonTypoSizeLiveTest, AttributeTypesOfTheServerCatalogue) {
    TypesManager manager;
    manager.Fill(bus::call(provider->Server().NorvexServer(), 306, {QString()}).toString());
    EXPECT_GT(manager.ClassCount(), 10);
    const ClassTypeObj* bolt = manager.FindClassType(1);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->clTypeName, "Болт");
    int keyTypes = 0;
    // The class's bit set and the attribute list share the index i: an attribute counts only when
    // the class has it and it is marked as a key argument.
    for (int i = 0; i < manager.AttrTypeCount(); ++i)
        if (bolt->clTypeAttrs.test(std::size_t(i)) && manager.GetAttrTypeObjByInd(i).atIsKeyArg)
            ++keyTypes;
    EXPECT_EQ(keyTypes, 4);
}

}  // namespace
}  // namespace quillon
