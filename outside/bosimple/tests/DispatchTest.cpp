/*
 * Drives the business objects as a late-bound client does, with numeric member identifiers and
 * Variant arguments passed through Invoke, and compares the outcome with the typed C++ methods. An
 * identifier has meaning only together with its target: 1 gives the request on a query, the
 * attributes on a request and the count on a response.
 */
#include "outside/bosimple/Dispatch.h"
#include "outside/bosimple/Error.h"
#include "outside/bosimple/RequestResponse.h"

#include <gtest/gtest.h>

using namespace outside::bosimple;

namespace {

// Reads a property that holds an object; toObject gives null for an empty result and raises
// ConversionError for any other type.
Reference member(const Reference& target, int dispid, std::vector<Variant> args = {}) {
    return Invoke(target, dispid, CallKind::Get, args).toObject();
}

}  // namespace

TEST(BoSimpleDispatchTest, ClientRoadBuildsARequestAndReadsTheAnswerByDispatchId) {
    const auto query = std::make_shared<Query>();
    const Reference request = member(query, 1);
    Invoke(request, 2, CallKind::Put, {Variant("getmethod")});
    const Reference attributes = member(request, 1);
    const Reference location = Invoke(attributes, 201, CallKind::Method, {Variant("Location"), Variant("PART:X[d=8]")}).toObject();
    EXPECT_EQ(Invoke(location, 2, CallKind::Get).toString(), "PART:X[d=8]");
    // The calls work on the query's own request, not on a copy, so the typed side sees the name.
    EXPECT_EQ(query->Request()->Name(), "getmethod");
    EXPECT_EQ(Invoke(attributes, 1, CallKind::Get).toInt(), 1);

    const Reference response = member(query, 2);
    const Reference method = Invoke(response, 6, CallKind::Method, {Variant("Method"), Variant("7"), Variant("M")}).toObject();
    Invoke(member(method, 5), 201, CallKind::Method, {Variant("MethodBody"), Variant("bolt.mth")});
    EXPECT_EQ(Invoke(response, 1, CallKind::Get).toInt(), 1);
    const Reference first = member(response, 3, {Variant(0)});
    EXPECT_EQ(first, method);
    EXPECT_EQ(Invoke(first, 3, CallKind::Get).toString(), "Method");
    EXPECT_EQ(Invoke(member(first, 6, {Variant("MethodBody")}), 4, CallKind::Get).toString(), "bolt.mth");
    EXPECT_EQ(member(response, 201), query->Response()->Objects());
    EXPECT_TRUE(Invoke(response, 4, CallKind::Get).toString().contains(QStringLiteral("<classid>Method</classid>")));
}

TEST(BoSimpleDispatchTest, BadCallsRaise) {
    const auto response = std::make_shared<Response>();
    EXPECT_THROW(Invoke(response, 99, CallKind::Get), Error);
    EXPECT_THROW(Invoke(response, 1, CallKind::Put, {Variant(1)}), Error);
    // Member 3 takes a position: here it is absent, then past the end of an empty response, then
    // text that is no number.
    EXPECT_THROW(Invoke(response, 3, CallKind::Get), Error);
    EXPECT_THROW(Invoke(response, 3, CallKind::Get, {Variant(0)}), Error);
    EXPECT_THROW(Invoke(response, 3, CallKind::Get, {Variant("x")}), ConversionError);
    EXPECT_THROW(Invoke(nullptr, 1, CallKind::Get), Error);
    EXPECT_THROW(Invoke(response->Attributes(), 6, CallKind::Method, {Variant(3)}), ConversionError);
}
