#pragma once

#include "outside/partsserver/Catalog.h"

#include <QString>

#include <map>
#include <vector>

namespace outside::partsserver {

// The conditions of a prefilter that this server evaluates. A prefilter is a sequence of conditions, each
// ended by the character 1, the whole ended by the character 2. Understood forms:
//   [Group][Name] = "value"                      a column (named "[Group]Name" or in table Group) equals value
//   MatchMask(LowerCase([Обозначение]),'*x*')=1  the row's designation matches the mask (* and ?)
//   [ВАНТРЕЛ 3D][Placement] [Name]=value         a placement parameter by the class's name for it or by the
//                                                host's key (with or without the blank); a free column takes
//                                                the value, any other keeps the rows holding it
// A condition of another form, or one naming nothing of the class, leaves the class's rows as they are.
struct Condition {
    enum class Kind { Column, Mask, Placement };
    Kind kind = Kind::Column;
    QString group;
    QString name;
    QString value;
};

std::vector<Condition> ParsePrefilter(const QString& prefilter);

// Values given for columns by global index (from 1), as requests carry them.
using KeyValues = std::map<int, QString>;

// The rows of each table that a class offers under a prefilter, and the free values in force.
struct Selection {
    std::vector<std::vector<int>> rows;  // per table, row positions in table order
    KeyValues freeValues;                // global index -> value of every free column
};

// Raises std::invalid_argument with the client-visible text when a free value is not a number within the
// column's range.
Selection SelectRows(const PartClass& part, const std::vector<Condition>& conditions, const KeyValues& freeValues = {});

// The table string of one table over the selected rows: column count, row count, a line per column
// ("id{|}name{|}global index{|}type word{|}type code"), three more lines (minimum, maximum, default) after the
// line of a free column, then per column its values row by row. Every line ends with a carriage return.
QString TableString(const PartClass& part, std::size_t table, const Selection& selection);

// One typo-size: per table the row chosen, and every column's value by global index.
struct Typesize {
    std::vector<int> rows;
    KeyValues values;
};

// The first row of each table that agrees with the given values ("_PositioningParam" and missing values
// match anything; numbers compare as numbers); free columns take the given value or their default.
// Raises std::invalid_argument when a table has no such row or a free value is out of range.
Typesize FindTypesize(const PartClass& part, const KeyValues& given);

// A value of the typo-size by column id, empty when the class has no such column.
QString ValueById(const PartClass& part, const Typesize& typesize, const QString& id);

// The designation of the typo-size: the class's template with "{ID}" replaced by the values.
QString Designation(const PartClass& part, const Typesize& typesize);
// The designation of one row of the first table (for masks), other tables taken at their first row.
QString RowDesignation(const PartClass& part, int row);

// Mass in kilograms of steel parts, from the dimensions; 0 for shapes without a body.
double Mass(const PartClass& part, const Typesize& typesize);

// The name of a column without its group or range: "[Размеры]Длина" -> "Длина", "Глубина [1;200]" -> "Глубина".
QString ShortColumnName(const QString& name);

// Numbers as this server writes them: "." as separator, no trailing zeros.
QString FormatNumber(double value);
// Reads "," or "." as separator; false when the text is no number.
bool ReadNumber(const QString& text, double& value);

}  // namespace outside::partsserver
