/*
 * Holds the Russian texts of the database update and hands them out translated or as loaded. The
 * messages form one table indexed by TUpdateMessage, and their addresses are registered under a
 * unit name when static objects are initialized. The step titles and progress captions are plain
 * UTF-8 literals outside that registration, so they are translated by their own text through
 * UpdateText. Message lookups go through UpdateMessage, whose second form also fills in the %s
 * places. Positions carry meaning in every table here, so an entry inserted in the middle shifts
 * the numbers of those after it.
 */
#include "materials/admin/UpdateDataBaseConst.h"

namespace materials {

namespace {

// The texts exactly as the program has always written them: "\n\r" separates the lines of the report, "спиcка"
// is written with a Latin "c".
constexpr TResourceString rsUpdateMessages[umMessageCount] = {
    TResourceString{"Ошибка при получении текущего BOLD_ID. %s."},
    TResourceString{"Обновление данных не выполнено. "},
    TResourceString{"Начало обновления: %s \n\rОкончание обновления: %s\n\rОбновление данных завершено.\n\r\n\r"
                    "Рекомендуется выполнить проверку данных."},
    TResourceString{"Обновление данных завершено."},
    TResourceString{"Прервано пользователем"},
    TResourceString{"Ошибка при создании таблицы %s. %s."},
    TResourceString{"Ошибка при создании групп документов. %s."},
    TResourceString{"Ошибка при получении BOLD_TYPE. %s."},
    TResourceString{"Ошибка при записи BOLD_TYPE: %s."},
    TResourceString{"Ошибка копировании описания из таблицы %s."},
    TResourceString{"Ошибка при обновлении структуры таблицы %s. %s."},
    TResourceString{"Ошибка при обновлении документов. %s."},
    TResourceString{"Ошибка при обновлении свойств. %s."},
    TResourceString{"Ошибка при копировании таблицы \"%s\". %s."},
    TResourceString{"Ошибка при сохранении текущего BOLD_ID. %s."},
    TResourceString{"Ошибка при обновлении спиcка объектов таблицы %s. %s."},
    TResourceString{"Данная версия базы данных не поддерживается."},
    TResourceString{"Ошибка при обновлении кодификатора. %s."},
    TResourceString{"Ошибка при обновлении документов на ТУ. %s."},
    TResourceString{"Ошибка при проверке индексации базы данных. %s."},
    TResourceString{"&Выполнить"},
    TResourceString{"Обновление групп обработок..."},
    TResourceString{"Обновление групп форм..."},
    TResourceString{"Обновление групп контекстов..."},
    TResourceString{"Обновление групп свойств..."},
    TResourceString{"Обновление форм..."},
    TResourceString{"Обновление процессов..."},
    TResourceString{"Обновление определяемых размеров..."},
    TResourceString{"Обновление значений определяемых размеров..."},
    TResourceString{"Сортаменты..."},
    TResourceString{"Типоразмеры..."},
    TResourceString{"Обновление кодификатора (1) ..."},
    TResourceString{"Обновление кодификатора (2) ..."},
    TResourceString{"Обновление кодификатора (3) ..."},
};

// The address list is written by hand and covers indexes 0 to 33, the 34 entries of the table. A
// message added to the table needs its address here as well, since the compiler does not notice
// one left out. The pointers stay valid for the whole run, because the table is constexpr data
// with static storage.
const TResourceStringRegistration updateDataBaseConstTexts{
    "UpdateDataBaseConst",
    {&rsUpdateMessages[0], &rsUpdateMessages[1], &rsUpdateMessages[2], &rsUpdateMessages[3], &rsUpdateMessages[4],
     &rsUpdateMessages[5], &rsUpdateMessages[6], &rsUpdateMessages[7], &rsUpdateMessages[8], &rsUpdateMessages[9],
     &rsUpdateMessages[10], &rsUpdateMessages[11], &rsUpdateMessages[12], &rsUpdateMessages[13],
     &rsUpdateMessages[14], &rsUpdateMessages[15], &rsUpdateMessages[16], &rsUpdateMessages[17],
     &rsUpdateMessages[18], &rsUpdateMessages[19], &rsUpdateMessages[20], &rsUpdateMessages[21],
     &rsUpdateMessages[22], &rsUpdateMessages[23], &rsUpdateMessages[24], &rsUpdateMessages[25],
     &rsUpdateMessages[26], &rsUpdateMessages[27], &rsUpdateMessages[28], &rsUpdateMessages[29],
     &rsUpdateMessages[30], &rsUpdateMessages[31], &rsUpdateMessages[32], &rsUpdateMessages[33]}};

}  // namespace

// Row 16 begins its title and caption with the Latin "C", as the program has always shown it.
const std::array<TUpdateStepRow, 21> kUpdateSteps = {{
    {"Создание новых таблиц версии 2.0", "Создание новых таблиц...", "133"},
    {"Создание новых типов данных версии 2.0", "Создание новых типов данных...", "133"},
    {"Копирование групп", "Копирование групп...", "133"},
    {"Обновление структуры таблиц до версии 2.0", "Обновление структуры таблиц...", "133"},
    {"Обновление свойств", "Обновление свойств...", "133"},
    {"Обновление значений свойств", "Сортаменты...", "133"},
    {"Обновление документов", "Обновление документов...", "133"},
    {"Обновление типов объектов", "Обновление типов объектов...", "133"},
    {"Обновление ролей, пользователей, прав доступа", "Обновление ролей...", "133"},
    {"Создание новых таблиц версии 3.0", "Создание новых таблиц...", "210"},
    {"Создание новых типов данных версии 3.0", "Создание новых типов данных...", "210"},
    {"Обновление структуры таблиц до версии 3.0", "Обновление структуры таблиц...", "210"},
    {"Удаление устаревших данных", "Удаление устаревших данных...", "210"},
    {"Проверка индексации базы данных", "Проверка индексации базы данных...", "210"},
    {"Обновление структуры таблиц до версии 3.1", "Обновление структуры таблиц...", "300"},
    {"Проверка данных", "Проверка данных...", "133"},
    {"Cортировка определяемых размеров", "Cортировка определяемых размеров...", "200"},
    {"Проверка применяемости", "Проверка применяемости...", "210"},
    {"Обновление документов на ТУ", "Обновление документов на ТУ...", "210"},
    {"Обновление кодификатора", "Обновление кодификатора (1) ...", "210"},
    {"Заполнение шаблонов обозначения типоразмеров", "Сортаменты...", "210"},
}};

// The short list for version 3.0.1 repeats the titles and captions of rows 9, 10, 11, 14 and 19 of
// the full list, renumbered 0 to 4. The codifier step is therefore row 19 there but row 4 here,
// and a row number means nothing without knowing which list it belongs to. The third field is
// empty in all five rows.
const std::array<TUpdateStepRow, 5> kUpdateSteps301 = {{
    {"Создание новых таблиц версии 3.0", "Создание новых таблиц...", ""},
    {"Создание новых типов данных версии 3.0", "Создание новых типов данных...", ""},
    {"Обновление структуры таблиц до версии 3.0", "Обновление структуры таблиц...", ""},
    {"Обновление структуры таблиц до версии 3.1", "Обновление структуры таблиц...", ""},
    {"Обновление кодификатора", "Обновление кодификатора (1) ...", ""},
}};

// Gives the text without passing it through Tr, unlike UpdateMessage. The message is used directly
// as an array index with no range check, so it must be below umMessageCount, and the order of the
// table must match the enumerators.
QString UpdateMessageText(TUpdateMessage message) { return rsUpdateMessages[message].Loaded(); }

// The registered entry itself goes to Tr, not a string made from it.
QString UpdateMessage(TUpdateMessage message) { return Tr(rsUpdateMessages[message]); }

// Translation comes before filling, so the lookup sees the constant pattern with its %s marks and
// not a text that changes with each table name or error. The values follow the order of the marks:
// message 10 takes the table first and the error text second, message 9 only the table. A
// translation has to keep the marks in the same order.
QString UpdateMessage(TUpdateMessage message, const QStringList& values) {
    return FillFormat(UpdateMessage(message), values);
}

// The literals hold Cyrillic as UTF-8 bytes, hence the explicit decoding. The text itself is what
// Tr receives, together with the context "UpdateDataBase", so a changed letter, even the Latin "C"
// of row 16, makes it a different text to translate.
QString UpdateText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("UpdateDataBase")); }

}  // namespace materials
