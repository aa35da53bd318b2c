#pragma once
// The reader of the server's row-set answers, which the content model and the user attributes take their rows
// from:
//
//   for (const RowSetRow& row : ReadRowSet(answer))
//       add(row.Int(0), row.Text(1));

#include <QString>
#include <QStringList>

#include <vector>

namespace quillon {

// One row of a row-set answer: its columns "c0", "c1", ... as texts (a missing column reads empty).
class RowSetRow {
public:
    explicit RowSetRow(QStringList columns) : columns_(std::move(columns)) {}

    QString Text(int column) const { return columns_.value(column); }
    // The column as a decimal integer; raises the conversion error (Error) for any other text.
    int Int(int column) const;
    int ColumnCount() const { return int(columns_.size()); }

private:
    QStringList columns_;
};

// Several server members answer with a row set: an XML text whose document element's second element is the
// row list, each of its elements one row with the columns as attributes "c0", "c1", ... Elements are counted,
// never other nodes, so a declaration, comments or whitespace between elements shift nothing. Raises Error
// when the text is no XML or has no row list.
std::vector<RowSetRow> ReadRowSet(const QString& xml);

}  // namespace quillon
