// What a failure tells the user: the component's and the server's Russian texts as they stand, the English of the
// bus, the network and the libraries after what it means, in brackets.

#include "quillon/component/ErrorTexts.h"

#include "platform/bus/Error.h"
#include "platform/testing/CaseName.h"

#include "quillon/core/Errors.h"

#include "outside/bosimple/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace quillon {
namespace {

// One row of the table: what is thrown, the meaning passed along with it, and the exact text
// expected back.
struct ErrorTextCase {
    // Becomes part of the generated test name, so it must differ from the other rows; it is read
    // as Latin-1, so keep it ASCII.
    const char* name;
    // A callable rather than a stored exception, so the throw happens inside the test's try block
    // and keeps its concrete type, bus::SessionLost for instance.
    std::function<void()> raise;
    // A given meaning takes the place of the words picked for the kind of error: Component and
    // MeaningGiven both throw Error, but only the first reads "Внутренняя ошибка компонента".
    const char* meaning;  // given by the caller, or none
    const char* shown;
};
class ComponentErrorTextsTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ComponentErrorTextsTest, TheUserReadsWordsAndTheLibrarysTextInBrackets) {
    const ErrorTextCase& c = GetParam();
    try {
        c.raise();
        // Without this, a row whose callable returned normally would pass with nothing compared.
        FAIL() << "nothing raised";
    } catch (const std::exception& error) {
        // Caught by reference, the exception keeps its dynamic type, so the overload taking
        // std::exception can still tell the kinds apart.
        EXPECT_EQ(UserErrorText(error, QString::fromUtf8(c.meaning)), QString::fromUtf8(c.shown));
        // The exception_ptr overload must give the same text; std::current_exception() is non-null
        // here only because the handler is still running.
        EXPECT_EQ(UserErrorText(std::current_exception(), QString::fromUtf8(c.meaning)), QString::fromUtf8(c.shown));
    }
}

// Type alone does not settle the result: ServersOwnText and Refused both throw bus::Error, yet the
// Russian text comes back bare and the English one is wrapped. Nor does the mere presence of
// Cyrillic or Latin letters, since ServersOwnText contains "XT" and MeaningGiven ends in Russian.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ComponentErrorTextsTest,
    ::testing::Values(
        ErrorTextCase{"ServersOwnText",
                      [] { throw bus::Error(QStringLiteral("Формат \"XT\" не поддерживается: сервер не записывает файлы этого формата")); },
                      "", "Формат \"XT\" не поддерживается: сервер не записывает файлы этого формата"},
        ErrorTextCase{"Unreachable", [] { throw bus::TransportError(QStringLiteral("Cannot connect to 127.0.0.1:1: Connection refused")); }, "",
                      "Сервер стандартных изделий недоступен (Cannot connect to 127.0.0.1:1: Connection refused)"},
        ErrorTextCase{"Lost", [] { throw bus::SessionLost(QStringLiteral("com.zorvan.Norvex.Server: unknown session")); }, "",
                      "Связь с сервером стандартных изделий прервана (com.zorvan.Norvex.Server: unknown session)"},
        ErrorTextCase{"Refused", [] { throw bus::Error(QStringLiteral("Unknown member 999")); }, "",
                      "Сервер стандартных изделий не выполнил запрос (Unknown member 999)"},
        ErrorTextCase{"Conversion", [] { throw outside::bosimple::ConversionError(QStringLiteral("\"abc\" is not a number")); }, "",
                      "Значение не прочитано (\"abc\" is not a number)"},
        ErrorTextCase{"Memory", [] { throw std::bad_alloc(); }, "", "Недостаточно памяти (std::bad_alloc)"},
        ErrorTextCase{"Component", [] { throw Error(QStringLiteral("Invalid mask")); }, "",
                      "Внутренняя ошибка компонента (Invalid mask)"},
        // An English text with a translated reason at its end is still the library's.
        ErrorTextCase{"MeaningGiven",
                      [] { throw Error(QStringLiteral("Can't open file \"/x\": открываемый файл является каталогом")); },
                      "Не удалось записать файл избранного",
                      "Не удалось записать файл избранного (Can't open file \"/x\": открываемый файл является каталогом)"}),
    [](const ::testing::TestParamInfo<ErrorTextCase>& info) { return suite::testing::CaseName(QString::fromLatin1(info.param.name)); });

// UserText takes the raw text first and the meaning second, with no exception involved.
TEST(ComponentUserTextTest, ATextWithoutAnErrorIsTheMeaningAndRussianStaysAsItIs) {
    EXPECT_EQ(UserText(QString(), QStringLiteral("Система не ответила")), QStringLiteral("Система не ответила"));
    EXPECT_EQ(UserText(QStringLiteral("«Документ» не найден"), QStringLiteral("Система не ответила")), QStringLiteral("«Документ» не найден"));
    // English text goes in brackets after the meaning, while the Russian text above drops the
    // meaning altogether.
    EXPECT_EQ(UserText(QStringLiteral("Did not receive a reply"), QStringLiteral("Система не ответила")),
              QStringLiteral("Система не ответила (Did not receive a reply)"));
    // A null exception_ptr has nothing to rethrow, so the meaning is returned alone, without empty
    // brackets.
    EXPECT_EQ(UserErrorText(std::exception_ptr(), QStringLiteral("Нет")), QStringLiteral("Нет"));
}

}  // namespace
}  // namespace quillon
