#include "platform/testing/RussianLocale.h"

#include "platform/testing/RequiredTool.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <clocale>

namespace suite::testing {

void RussianLocaleTest::SetUp() {
    previous_ = std::setlocale(LC_ALL, nullptr);
    SUITE_REQUIRE_PROGRAM(localedef, "localedef", "libc-bin");
    SUITE_REQUIRE_FILE(QStringLiteral("/usr/share/i18n/locales/ru_RU"), "locales");
    QProcess p;
    p.start(localedef, {"-i", "ru_RU", "-f", "UTF-8", dir_.filePath("ru_RU.UTF-8")});
    ASSERT_TRUE(p.waitForFinished(60000) && QFileInfo::exists(dir_.filePath("ru_RU.UTF-8")))
        << p.readAllStandardError().toStdString();
    qputenv("LOCPATH", dir_.path().toLocal8Bit());
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void RussianLocaleTest::TearDown() {
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, previous_.c_str());
    qunsetenv("LOCPATH");
}

}  // namespace suite::testing
