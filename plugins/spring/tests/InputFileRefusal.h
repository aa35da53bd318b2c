#pragma once
// What both spring plug-ins' tests of their input files expect of a refused file.

#include "platform/testing/CaseName.h"
#include "plugins/common/PluginError.h"

#include <QString>

#include <gtest/gtest.h>

namespace plugins::spring::testing {

// A line of an input file replaced by a value its field would refuse.
struct OutOfRangeLine {
    int line;  // 1-based
    const char* text;
};

// A row's name: its line and its text ("12_78500").
struct OutOfRangeLineName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return suite::testing::CaseName(info.param.line, info.param.text);
    }
};

// The load must fail with an error naming the file and the line.
template <class Load>
void ExpectFileRefused(Load load, const QString& path, const OutOfRangeLine& c) {
    try {
        load(path);
        ADD_FAILURE() << "line " << c.line << " = " << c.text << " was taken";
    } catch (const PluginError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("line %1").arg(c.line))) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
}

}  // namespace plugins::spring::testing
