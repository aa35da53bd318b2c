#pragma once

// A fixture for tests of text and number output under a Russian locale, whose decimal separator is a comma:
// the machine's ru_RU.UTF-8, or where it has none, one built with localedef (libc-bin, from the locales package's
// sources) into a folder of the test's own, set as the C library's locale and Qt's default for the test's duration.

#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

namespace suite::testing {

class RussianLocaleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    QTemporaryDir dir_;
    std::string previous_;
};

}  // namespace suite::testing
