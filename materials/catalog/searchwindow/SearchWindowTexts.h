/*
 * Defines the captions and messages of the search windows as constants and registers them together
 * under the section "Search". Everything is inline, so all source files that include the header
 * share one copy of each text and one registration object. The registration keeps the addresses of
 * the texts, so a new text has to be both defined and added to its list.
 */
#pragma once
// The texts of the search window, its context window and its condition editor: one section of the program's texts
// ("Search"), registered once by whichever of the three windows the program holds.

#include "materials/foundation/Localizer.h"

namespace materials {

inline constexpr TResourceString rsSearchCaption{"Поиск"};
inline constexpr TResourceString rsSearchConditions{"Условия поиска"};
inline constexpr TResourceString rsSearchFor{"Искать"};
// In Qt captions the ampersand marks the next letter as the keyboard shortcut, here Г. Shortcuts
// within one window should differ, also after translation.
inline constexpr TResourceString rsSearchRange{"О&граничить область поиска"};
inline constexpr TResourceString rsSearchSet{"Набор условий"};
inline constexpr TResourceString rsSearchAll{"Удовлетворяющие всем условиям"};
inline constexpr TResourceString rsSearchAny{"Удовлетворяющие любому из условий"};
inline constexpr TResourceString rsSearchResults{"Результаты поиска"};
inline constexpr TResourceString rsSearchGoing{"Идет поиск..."};
inline constexpr TResourceString rsSearchStop{"Стоп"};
// Ends with a space and has no placeholder, so a count has to be appended, unlike rsSearchHidden
// with its %d.
inline constexpr TResourceString rsSearchFound{"Найдено объектов: "};
// A Qt file dialog filter: ;; separates the entries and the brackets hold the patterns, so a
// translation may change only the words.
inline constexpr TResourceString rsSearchFiles{"Файлы условий поиска (*.xml);;Все файлы (*)"};
inline constexpr TResourceString rsContextCaption{"Область поиска"};
inline constexpr TResourceString rsContextChoose{"Вы&брать"};
inline constexpr TResourceString rsContextCancel{"О&тмена"};
inline constexpr TResourceString rsEditorBy{"Поиск по"};
inline constexpr TResourceString rsEditorProperty{"Свойство"};
inline constexpr TResourceString rsEditorCondition{"Условие"};
inline constexpr TResourceString rsEditorValue{"Значение"};
inline constexpr TResourceString rsEditorUnit{"Ед.измерения"};
inline constexpr TResourceString rsEditorPartial{"Учитывать частичное вхождение значения в &диапазон"};
inline constexpr TResourceString rsEditorSqlLike{"Использовать &синтаксис SQL LIKE"};
inline constexpr TResourceString rsEditorYes{"Да"};
inline constexpr TResourceString rsEditorNo{"Нет"};
inline constexpr TResourceString rsEditorAllowed{"Разрешен к применению"};
inline constexpr TResourceString rsEditorLimited{"Ограниченно разрешен"};
inline constexpr TResourceString rsEditorForbidden{"Запрещен к применению"};
inline constexpr TResourceString rsEditorOK{"O&K"};
inline constexpr TResourceString rsEditorClose{"&Закрыть"};
inline constexpr TResourceString rsEditorNotSearchable{"Данный тип свойства не применяется для поиска!"};
inline constexpr TResourceString rsEditorHelp{"С&правка"};

// Being an inline variable, it is constructed once per program, however many files include the
// header. It stands below the texts because its list takes their addresses.
inline const TResourceStringRegistration searchWindowTexts{
    "Search",
    {&rsSearchCaption, &rsSearchConditions, &rsSearchFor, &rsSearchRange, &rsSearchSet, &rsSearchAll, &rsSearchAny,
     &rsSearchResults, &rsSearchGoing, &rsSearchStop, &rsSearchFound, &rsSearchFiles, &rsContextCaption,
     &rsContextChoose, &rsContextCancel, &rsEditorBy, &rsEditorProperty, &rsEditorCondition, &rsEditorValue,
     &rsEditorUnit, &rsEditorPartial, &rsEditorSqlLike, &rsEditorYes, &rsEditorNo, &rsEditorAllowed, &rsEditorLimited,
     &rsEditorForbidden, &rsEditorOK, &rsEditorClose, &rsEditorNotSearchable, &rsEditorHelp}};

}  // namespace materials
