#include "quillon/component/ErrorTexts.h"

#include "quillon/component/ServerConnect.h"

#include "platform/bus/Error.h"

#include "quillon/core/Localization.h"

#include "outside/bosimple/Error.h"

#include <new>

namespace quillon {

namespace {

// A text in the user's words begins so: a library's English text may end with a translated reason ("Can't open file
// "x": открываемый файл является каталогом"), and is still no sentence of the user's.
bool speaksRussian(const QString& text) {
    for (const QChar c : text)
        if (c.isLetter())
            return c.script() == QChar::Script_Cyrillic;
    return false;
}

// What an error of this kind means to the user.
QString meaningOf(const std::exception& error) {
    if (dynamic_cast<const bus::SessionLost*>(&error))
        return TranslateInterfaceString(QStringLiteral("Связь с сервером стандартных изделий прервана"));
    if (dynamic_cast<const bus::TransportError*>(&error))
        return TranslateInterfaceString(QStringLiteral("Сервер стандартных изделий недоступен"));
    if (dynamic_cast<const bus::Error*>(&error))
        return TranslateInterfaceString(QStringLiteral("Сервер стандартных изделий не выполнил запрос"));
    if (dynamic_cast<const outside::bosimple::ConversionError*>(&error))
        return TranslateInterfaceString(QStringLiteral("Значение не прочитано"));
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return TranslateInterfaceString(QStringLiteral("Недостаточно памяти"));
    return TranslateInterfaceString(QStringLiteral("Внутренняя ошибка компонента"));
}

}  // namespace

QString UserText(const QString& text, const QString& meaning) {
    if (text.isEmpty())
        return meaning;
    if (speaksRussian(text) || meaning.isEmpty())
        return text;
    return meaning + QStringLiteral(" (") + text + QLatin1Char(')');
}

QString UserErrorText(const std::exception& error, const QString& meaning) {
    return UserText(MessageOf(error), meaning.isEmpty() ? meaningOf(error) : meaning);
}

QString UserErrorText(const std::exception_ptr& error, const QString& meaning) {
    if (!error)
        return meaning;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return UserErrorText(failure, meaning);
    } catch (...) {
        return meaning.isEmpty() ? TranslateInterfaceString(QStringLiteral("Внутренняя ошибка компонента")) : meaning;
    }
}

}  // namespace quillon
