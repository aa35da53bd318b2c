#pragma once
// Patterns that let the database narrow a text search before the objects are loaded and matched in memory. The
// in-memory tests ignore case in several ways (upper-casing both sides, simple case folding, caseless regular
// expressions, a case-folded LIKE); the databases ignore case only in ways of their own (SQLite's LIKE folds ASCII
// alone, PostgreSQL's depends on the server's locale). A narrowing pattern therefore matches with case kept and
// lists every case form of each letter itself: a value the in-memory test accepts always passes it, whatever the
// database's locale, so loading what passes and matching that in memory gives what matching everything would.
// A character that some case mapping turns into several (or that stands in such an expansion, like the S of
// "ß" -> "SS") becomes a wildcard under the full mapping, so the pattern stays a superset there too.
//
//   TextNarrowingGlob(TTextMatch::Contains, u"ль 1_2")   ->  "*[Лл][Ьь] 1_2*"     (SQLite GLOB)
//   TextNarrowingRegex(TTextMatch::Equal, u"4.5")        ->  "^4\.5$"           (PostgreSQL ~)

#include <QString>

namespace materials {

// How the text is matched in memory: equal to, beginning, contained in the value; or an SQL LIKE pattern whose
// "%" and "_" are wildcards (the value matches it whole).
enum class TTextMatch { Equal, BeginsWith, Contains, Like };

// Whether the in-memory test upper-cases (or lower-cases) whole strings, where one character may become several
// (QString::toUpper), or compares character by character (folding, caseless expressions).
enum class TTextCase { Simple, Full };

// A SQLite GLOB pattern (case kept) every value matching the text passes; "*" alone when nothing narrows.
QString TextNarrowingGlob(TTextMatch match, const QString& text, TTextCase cases = TTextCase::Full);
// The same as a PostgreSQL regular expression for the case-sensitive "~"; empty when nothing narrows.
QString TextNarrowingRegex(TTextMatch match, const QString& text, TTextCase cases = TTextCase::Full);
// The longest run of the text's characters that have no other case form and stand in no case expansion: every value
// the patterns above pass holds it as it stands, so a database can look for it first with a plain substring test
// (cheaper than the pattern); empty when there is none.
QString TextNarrowingLiteral(TTextMatch match, const QString& text, TTextCase cases = TTextCase::Full);

}  // namespace materials
