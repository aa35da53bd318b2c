/*
 * Sends component requests through ServerConnect to an in-process server and checks the decoded
 * answers. The fixture attaches the connection to the server's root before each test body runs.
 * The first test carries one bolt class and one set of key values through the class, derived data,
 * attribute type, method and path requests. The second asks for a placement, object names, the
 * status and the options.
 */
#include "quillon/component/ServerConnect.h"

#include "quillon/component/SessionState.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"

#include "outside/partsserver/tests/ServerFixture.h"

#include "quillon/core/ClientFunctions.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using outside::partsserver::testing::ServerConnection;
using outside::partsserver::testing::Transport;
using testing::SessionLogLinesWith;

// The requests against the stand-in server linked into the test.
class ComponentServerRoundTest : public ::testing::Test {
protected:
    void SetUp() override { connect.AttachServer(server.root()); }

    // Declared before the connection, so it is built first and destroyed last: the root handed
    // over in SetUp outlives the connection that uses it.
    ServerConnection server{Transport::InProcess};
    ServerConnect connect;
    SISystemState state;
};

TEST_F(ComponentServerRoundTest, PartClassThenTypoSizeRequestsOfOneBolt) {
    const QString bolt = QStringLiteral("CLS_BOLT_GOST7798");
    const PartClassAnswer part = connect.GetPartClass(bolt, QStringLiteral("M3D_CLS_BOLT_GOST7798"), QString(), QString());
    ASSERT_TRUE(part.found);
    EXPECT_FALSE(part.keyArguments.empty());
    EXPECT_FALSE(part.keyArguments[0].tableString.isEmpty());

    // Key numbers and values travel as text. The values 8 and 40 reappear joined as 8x40 in the
    // designation checked below; 1.25 is not part of that fragment.
    const KeyValueList keys{{"1", "8"}, {"2", "1.25"}, {"3", "40"}};
    bool finished = false;
    const std::vector<DerivedRecord> derived =
        connect.GetDerivedData(bolt, QStringLiteral("M3D_CLS_BOLT_GOST7798"), QString(), keys, finished).value();
    EXPECT_TRUE(finished);
    const auto designation = std::find_if(derived.begin(), derived.end(),
                                          [](const DerivedRecord& r) { return r.name == QStringLiteral("Обозначение"); });
    // Has to stop the test on failure, because the next check dereferences the iterator and end()
    // points at no record.
    ASSERT_NE(designation, derived.end());
    EXPECT_TRUE(designation->value.contains("8x40"));

    const AttrTypesAnswer types = connect.GetAttrTypes(QStringLiteral("M3D_CLS_BOLT_GOST7798"), bolt, QString(), "3DSolid", keys);
    EXPECT_EQ(types.partType, "1");
    EXPECT_FALSE(types.attrTypes.isEmpty());

    const bus::Reference method =
        connect.GetMethod(QStringLiteral("M3D_CLS_BOLT_GOST7798"), bolt, QString(), QStringLiteral("WRL"), state, keys);
    EXPECT_TRUE(ExtractMethodPath(*LocalResponse(method)).endsWith(".wrl", Qt::CaseInsensitive));
    // Exactly one matching line means the method request was logged once, and as ok.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("REQUEST GetMethod(Format=\"WRL\")...ok|")).size(), 1);

    EXPECT_FALSE(connect.GetPathToItem("Vantrel", "3DSolid", bolt).isEmpty());
}

TEST_F(ComponentServerRoundTest, PlacementOfADesignFeatureAndNamesOfEntities) {
    const PlacementAnswer placement = connect.GetPlacementForClass(QStringLiteral("CLS_HOLE_ISO273"), QStringLiteral("M3D_CLS_HOLE_ISO273"));
    EXPECT_EQ(placement.name, "Face_Hole");
    EXPECT_EQ(placement.type, 1);
    EXPECT_TRUE(placement.params.contains("[d][diameter]\r"));

    EXPECT_EQ(connect.GetObjectName(QStringLiteral("CLS_BOLT_GOST7798")), "Болт ГОСТ 7798-70");
    EXPECT_EQ(connect.GetObjectName(QStringLiteral("FLD_BOLTS")), "Болты");
    // An unknown identifier gives an empty name, not an exception.
    EXPECT_TRUE(connect.GetObjectName(QStringLiteral("NO_SUCH_OID")).isEmpty());
    EXPECT_EQ(connect.ServerStatus(), 0);
    EXPECT_TRUE(connect.DBOptions().contains("ForceUDUniqueNames"));
}

}  // namespace
}  // namespace quillon
