#pragma once

#include <QKeyCombination>
#include <QString>

#include <array>

namespace materials {

// The search kinds of the search box and the locator.
enum class TlxLocatorMethod { lmBeginFrom, lmContain, lmFullHit, lmSQLLike };
using enum TlxLocatorMethod;
constexpr int LocatorMethodCount = 4;

// A set of search kinds: bit n for the kind of ordinal n.
using TlxLocatorMethods = unsigned;
constexpr TlxLocatorMethods MethodBit(TlxLocatorMethod m) { return 1u << static_cast<int>(m); }
constexpr TlxLocatorMethods AllLocatorMethods = 15;

// The four find buttons.
enum class TlxButtonType { btFirst, btPrior, btNext, btLast };
using enum TlxButtonType;
constexpr int ButtonTypeCount = 4;

// A set of button types is a 4-bit mask, bit n for the button of ordinal n (all four = 15).
using TlxButtonTypes = unsigned;
constexpr TlxButtonTypes ButtonBit(TlxButtonType b) { return 1u << static_cast<int>(b); }
constexpr TlxButtonTypes AllButtons = 15;

// A keyboard shortcut: a key with its modifiers; the default-made value is "no shortcut".
using TShortCut = QKeyCombination;
inline bool IsNoShortCut(TShortCut s) { return s.key() == Qt::Key(0); }
// "Ctrl+K" and the like; empty for no shortcut.
QString ShortCutToText(TShortCut s);
// Whether a key pressed with its modifiers is exactly the shortcut (keypad and the like ignored).
bool IsShortCut(TShortCut s, int key, Qt::KeyboardModifiers modifiers);

// Translated texts of the search box and the locator.
QString FilterConditionHint();       // the locator's two fields
QString SearchKindCaption();         // the caption of the search box
QString LocatorMethodCaption(TlxLocatorMethod m);
QString SearchButtonCaption(TlxButtonType b);
QString SearchTextHint();            // the search box's text field
QString SearchKindHint();            // the search box's list of kinds

// Item-name suffixes "First" .. "Last" and the button shortcuts Ctrl+Home, Ctrl+Up, Ctrl+Down, Ctrl+End.
QString ButtonNameSuffix(TlxButtonType b);
TShortCut ButtonShortCut(TlxButtonType b);

}  // namespace materials
