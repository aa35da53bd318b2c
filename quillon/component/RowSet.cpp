/*
 * Turns the server's XML row set answer into rows of text columns. ReadRowSet takes the second
 * element under the root as the row list and makes one RowSetRow of each element in it, placing
 * attribute values by the number in their names. Text that is no XML or has no second element
 * raises Error, while an empty row list gives an empty vector.
 */
#include "quillon/component/RowSet.h"

#include "quillon/core/Errors.h"
#include "quillon/core/StringUtils.h"

#include <pugixml.hpp>

namespace quillon {

int RowSetRow::Int(int column) const {
    return StrToInt(Text(column));
}

namespace {

// Rows of the server carry a dozen columns; a number beyond this is no column of ours.
constexpr int kMaxColumn = 1023;

// Column names are "c" and a decimal number; other attributes of a row are not columns.
int columnNumber(const char* name) {
    // "c12" gives 12, while "c", "c1x" and "id" give -1.
    if (name[0] != 'c' || name[1] == '\0')
        return -1;
    int number = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        number = number * 10 + (*p - '0');
        // Checked after each digit, so a long run of digits ends here before the int can overflow.
        if (number > kMaxColumn)
            return -1;
    }
    return number;
}

// Comments and text between the elements are not counted; with fewer than two elements the result
// is a null node.
pugi::xml_node secondElement(const pugi::xml_node& parent) {
    int seen = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && ++seen == 2)
            return child;
    return {};
}

}  // namespace

std::vector<RowSetRow> ReadRowSet(const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.constData(), std::size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw Error(QStringLiteral("Row set answer is no XML: %1").arg(QString::fromUtf8(parsed.description())));
    const pugi::xml_node rowList = secondElement(document.document_element());
    if (!rowList)
        throw Error(QStringLiteral("Row set answer has no row list"));
    std::vector<RowSetRow> rows;
    for (pugi::xml_node row = rowList.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        QStringList columns;
        for (const pugi::xml_attribute& attribute : row.attributes()) {
            const int number = columnNumber(attribute.name());
            if (number < 0)
                continue;
            // Attributes may come in any order and with gaps: "c3" alone makes four columns, the
            // first three empty. kMaxColumn bounds this growth.
            while (columns.size() <= number)
                columns.append(QString());
            columns[number] = QString::fromUtf8(attribute.value());
        }
        // An element without column attributes still gives a row, with no columns.
        rows.emplace_back(std::move(columns));
    }
    return rows;
}

}  // namespace quillon
