#pragma once

#include "platform/objectmodel/ocl/Value.h"

#include <QChar>
#include <QString>

#include <optional>

namespace om::ocl {

// The decided meaning of the language where the model's expressions rely on it.
//
// Nil:
// - navigation from nil gives nil; nil used as a collection ("->") is the empty collection;
// - in a condition (if, and, or, not, select) nil counts as false;
// - text operations (asString, length, toUpper, subString, +, =, <, ...) see nil as the empty text, so
//   "partOf.fullCode + code" of a top group is its code, and "userUnit.designation <> ''" is false for
//   a missing unit;
// - arithmetic with nil gives nil; nil compared with a number by < > <= >= is false, by = is false;
// - nil = nil is true; an empty collection equals nil.
//
// Collections (elements compared by identity for objects, by value otherwise):
// - union: the receiver's elements in order, then those of the argument not already present;
// - intersection: the receiver's elements, in its order, that the argument holds;
// - difference: the receiver's elements the argument does not hold;
// - the receiver's own duplicates are kept by all three; asSet removes them, keeping first occurrences;
// - navigation over a collection (collect) keeps duplicates.
//
// Ordering (orderby, orderBy, sortedBy, orderdescending): stable; texts by Russian collation ignoring case
// ("ёлка" between "елка" and "жесть", "Б" before "в"); numbers by value; nil first; Booleans false first.

bool OclEquals(const Value& a, const Value& b);
// -1, 0, 1; none when the two values cannot be ordered against each other.
std::optional<int> OclCompare(const Value& a, const Value& b);
// + - * / div mod; sets error (and returns nil) for operands the operator does not take.
Value Arithmetic(const QString& op, const Value& a, const Value& b, QString& error);

ValueList AsSet(const ValueList& items);
ValueList Union(const ValueList& a, const ValueList& b);
ValueList Intersection(const ValueList& a, const ValueList& b);
ValueList Difference(const ValueList& a, const ValueList& b);
ValueList OrderBy(const ValueList& items, const ValueList& keys, bool descending);

// Real as text: integral values without a fraction, others with up to 15 significant digits, with the
// given decimal separator.
QString FormatReal(double value, QChar decimalSeparator);

}  // namespace om::ocl
