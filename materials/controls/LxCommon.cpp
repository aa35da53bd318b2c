/*
 * Holds the texts and the key rules shared by the search box and the locator. The texts are
 * resource strings registered under one group name and looked up through Tr at each call, so a
 * caller that stores a result keeps the text of that moment. Captions are chosen by a switch,
 * while suffixes and keys are read from arrays by the ordinal of the button type.
 */
#include "materials/controls/LxCommon.h"

#include "materials/foundation/Localizer.h"

#include <QKeySequence>

namespace materials {

namespace {

constexpr TResourceString rsLxFilterCondition{"Условие фильтра"};
constexpr TResourceString rsLxSearchKindCaption{"Вид поиска"};
constexpr TResourceString rsLxBeginFrom{"Начинается с..."};
constexpr TResourceString rsLxContain{"...содержится..."};
constexpr TResourceString rsLxFullHit{"Полностью совпадает"};
constexpr TResourceString rsLxSQLLike{"SQL Like"};
constexpr TResourceString rsLxFindFirst{"Найти первый"};
constexpr TResourceString rsLxFindPrior{"Найти предыдущий"};
constexpr TResourceString rsLxFindNext{"Найти следующий"};
constexpr TResourceString rsLxFindLast{"Найти последний"};
constexpr TResourceString rsLxSearchText{"Строка для поиска"};
constexpr TResourceString rsLxSearchKindHint{"Вид поиска"};

// Registered in this order when the program starts.
const TResourceStringRegistration lxCommonTexts{
    "lxCommon",
    {&rsLxFilterCondition, &rsLxSearchKindCaption, &rsLxBeginFrom, &rsLxContain, &rsLxFullHit, &rsLxSQLLike,
     &rsLxFindFirst, &rsLxFindPrior, &rsLxFindNext, &rsLxFindLast, &rsLxSearchText, &rsLxSearchKindHint}};

}  // namespace

QString ShortCutToText(TShortCut s) {
    if (IsNoShortCut(s)) return {};
    return QKeySequence(s).toString(QKeySequence::PortableText);
}

// Compares the key and the four modifiers in the mask. Ctrl+End from the keypad carries the keypad
// modifier too, which the mask drops, so it still matches Ctrl+End. An extra Shift does not match,
// and an unset shortcut matches no key.
bool IsShortCut(TShortCut s, int key, Qt::KeyboardModifiers modifiers) {
    if (IsNoShortCut(s)) return false;
    const Qt::KeyboardModifiers relevant = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return s.key() == Qt::Key(key) && (s.keyboardModifiers() & relevant) == (modifiers & relevant);
}

QString FilterConditionHint() { return Tr(rsLxFilterCondition); }
QString SearchKindCaption() { return Tr(rsLxSearchKindCaption); }
QString SearchTextHint() { return Tr(rsLxSearchText); }
QString SearchKindHint() { return Tr(rsLxSearchKindHint); }

QString LocatorMethodCaption(TlxLocatorMethod m) {
    switch (m) {
    case lmBeginFrom: return Tr(rsLxBeginFrom);
    case lmContain: return Tr(rsLxContain);
    case lmFullHit: return Tr(rsLxFullHit);
    case lmSQLLike: return Tr(rsLxSQLLike);
    }
    // Reached just for a value cast from outside the enumeration.
    return {};
}

QString SearchButtonCaption(TlxButtonType b) {
    switch (b) {
    case btFirst: return Tr(rsLxFindFirst);
    case btPrior: return Tr(rsLxFindPrior);
    case btNext: return Tr(rsLxFindNext);
    case btLast: return Tr(rsLxFindLast);
    }
    return {};
}

// The entries must stay in the order of TlxButtonType, since the ordinal is the index: btNext is 2
// and gives "Next". These names become part of toolbar item names, so they are not translated.
QString ButtonNameSuffix(TlxButtonType b) {
    static const std::array<const char*, ButtonTypeCount> suffixes{"First", "Prior", "Next", "Last"};
    return QString::fromLatin1(suffixes[static_cast<int>(b)]);
}

// Indexed like the suffixes: btPrior is 1 and gives Ctrl+Up.
TShortCut ButtonShortCut(TlxButtonType b) {
    static const std::array<Qt::Key, ButtonTypeCount> keys{Qt::Key_Home, Qt::Key_Up, Qt::Key_Down, Qt::Key_End};
    return TShortCut(Qt::ControlModifier, keys[static_cast<int>(b)]);
}

}  // namespace materials
