#include "platform/testing/RussianLocale.h"

#include "platform/testing/RequiredTool.h"

#include <QFileInfo>
#include <QProcess>

#include <clocale>

namespace suite::testing {

void RussianLocaleScope::Enter() {
    if (entered_) return;
    entered_ = true;
    previous_ = std::setlocale(LC_ALL, nullptr);
    previousQt_ = QLocale();
    // The machine's own ru_RU.UTF-8 when it has one (./dev makes it); compiling it takes seconds of CPU, which a
    // loaded machine stretches to minutes.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
        SUITE_REQUIRE_PROGRAM(localedef, "localedef", "libc-bin");
        SUITE_REQUIRE_FILE(QStringLiteral("/usr/share/i18n/locales/ru_RU"), "locales");
        QProcess p;
        p.start(localedef, {"-i", "ru_RU", "-f", "UTF-8", dir_.filePath("ru_RU.UTF-8")});
        // A bound for a failure only: localedef ends well before it unless something is wrong.
        ASSERT_TRUE(p.waitForFinished(240000) && QFileInfo::exists(dir_.filePath("ru_RU.UTF-8")))
            << p.readAllStandardError().toStdString();
        qputenv("LOCPATH", dir_.path().toLocal8Bit());
        ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void RussianLocaleScope::Leave() {
    if (!entered_) return;
    entered_ = false;
    QLocale::setDefault(previousQt_);
    std::setlocale(LC_ALL, previous_.c_str());
    qunsetenv("LOCPATH");
}

}  // namespace suite::testing
