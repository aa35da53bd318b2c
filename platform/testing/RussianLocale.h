#pragma once

// A fixture for tests of text and number output under a Russian locale, whose decimal separator is a comma:
// the machine's ru_RU.UTF-8, or where it has none, one built with localedef (libc-bin, from the locales package's
// sources) into a folder of the test's own, set as the C library's locale and Qt's default for the test's duration.

#include <QLocale>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

namespace suite::testing {

// The same for a stretch of a test (a case that runs one road in either locale, in a process of its own as
// SUITE_RUN_UNPRIVILEGED() makes one): Enter() takes the Russian locale, a fatal failure when there is none to take;
// Leave(), or the end of the scope, gives back the locales before.
class RussianLocaleScope {
public:
    RussianLocaleScope() = default;
    RussianLocaleScope(const RussianLocaleScope&) = delete;
    RussianLocaleScope& operator=(const RussianLocaleScope&) = delete;
    ~RussianLocaleScope() { Leave(); }
    void Enter();
    void Leave();

private:
    QTemporaryDir dir_;
    std::string previous_;
    QLocale previousQt_;
    bool entered_ = false;
};

class RussianLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { locale_.Enter(); }
    void TearDown() override { locale_.Leave(); }

private:
    RussianLocaleScope locale_;
};

}  // namespace suite::testing
