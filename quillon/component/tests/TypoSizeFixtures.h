#pragma once

#include "quillon/component/ContentServices.h"
#include "quillon/component/TreeNodes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral("|")).toStdString() << '}';
}

namespace quillon::testing {

// One column of a table string as the server writes it.
struct TableColumn {
    QString id;
    QString name;
    int globalIndex = 1;
    QString typeWord = QStringLiteral("real");
    int typeCode = 0;
};

// A table string: counts, column lines (a free-value column followed by its minimum, maximum and default
// lines), then the values column after column; rows are given row by row.
QString MakeTableString(const std::vector<TableColumn>& columns, const std::vector<QStringList>& rows);

// The text in Windows-1251 as iconv writes it (the system's own converter, not ours).
QByteArray Cp1251ByIconv(const QString& text);

// A part node holding the given tables (name, table string) as its key arguments.
std::unique_ptr<PartNode> MakePartNode(const QString& oid, const std::vector<std::pair<QString, QString>>& tables,
                                       quint8 nodeType = ntPartClass);

// The content model as the typo-size model sees it, installed for the test's life: nodes by OID from a list
// the test fills, and fetches that record their calls and run what the test gives.
class FakeContent : public ContentServices {
public:
    FakeContent();
    ~FakeContent() override;

    AbstractNode* GetNodeByOID(const QString& oid) override;
    bool GetDerived(AbstractPartNode& node, SISystemState* state) override;
    bool GetExtraValuedParams(AbstractPartNode& node, SISystemState* state) override;
    bool ReGetOrt(AbstractPartNode& node, ParamTable& table, SISystemState* state, int ortNumber) override;

    std::vector<AbstractNode*> nodes;
    // The fetches; a missing one answers false.
    std::function<bool(AbstractPartNode&)> derived;
    std::function<bool(AbstractPartNode&)> extraValues;
    std::function<bool(AbstractPartNode&, ParamTable&, int)> reGetOrt;
    int derivedCalls = 0;
    int extraValueCalls = 0;
    // (ort number, the table's filter of each column at the time) per re-fetch of a table.
    std::vector<std::pair<int, QStringList>> reGetOrtCalls;
    int lookups = 0;
};

}  // namespace quillon::testing
