/*
 * Builds what the typo-size tests feed on: table texts in the server's layout, part nodes that
 * hold them, Windows-1251 bytes from an outside converter and a fake content service. FakeContent
 * installs itself while it lives, counts each call and then runs the callback a test has set.
 */
#include "platform/testing/Waiting.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"

#include <QProcess>

namespace quillon::testing {

QString MakeTableString(const std::vector<TableColumn>& columns, const std::vector<QStringList>& rows) {
    const QChar cr(13);
    QString text = QString::number(columns.size()) + cr + QString::number(rows.size()) + cr;
    for (const TableColumn& column : columns) {
        text += column.id + QLatin1String("{|}") + column.name + QLatin1String("{|}") + QString::number(column.globalIndex) +
                QLatin1String("{|}") + column.typeWord + QLatin1String("{|}") + QString::number(column.typeCode) + cr;
        // The three extra lines must be there exactly when the flag is set, or every later line
        // would be read out of place.
        if (column.typeCode & kColFlagFreeValue)
            text += QStringLiteral("min") + cr + QStringLiteral("max") + cr + QStringLiteral("default") + cr;
    }
    // Values go column by column: rows (a, 1) and (b, 2) become a, b, 1, 2. A row that is too
    // short yields empty lines, which keeps the count right.
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (const QStringList& row : rows)
            text += row.value(qsizetype(c)) + cr;
    return text;
}

QByteArray Cp1251ByIconv(const QString& text) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP1251")});
    iconv.write(text.toUtf8());
    // Ends iconv's input; without it the process would wait for more and run into the deadline.
    iconv.closeWriteChannel();
    iconv.waitForFinished(suite::testing::kDeadlineMs);
    return iconv.readAllStandardOutput();
}

std::unique_ptr<PartNode> MakePartNode(const QString& oid, const std::vector<std::pair<QString, QString>>& tables,
                                       quint8 nodeType) {
    auto node = std::make_unique<PartNode>(oid, QStringLiteral("Class ") + oid, QStringLiteral("FOLDER"), nodeType);
    auto keys = std::make_unique<KeyArguments>();
    for (const auto& [name, table] : tables)
        keys->AddOrt(name, table);
    node->SetKeyArguments(std::move(keys));
    return node;
}

FakeContent::FakeContent() {
    // One instance at a time: destroying any of them sets the services to null, even if another
    // was installed since.
    SetContentServices(this);
}

FakeContent::~FakeContent() {
    SetContentServices(nullptr);
}

AbstractNode* FakeContent::GetNodeByOID(const QString& oid) {
    // Counted before the search, so misses count too. The nodes are not owned and must outlive
    // their use.
    ++lookups;
    for (AbstractNode* node : nodes)
        if (node->OID().compare(oid, Qt::CaseInsensitive) == 0)
            return node;
    return nullptr;
}

bool FakeContent::GetDerived(AbstractPartNode& node, SISystemState*) {
    ++derivedCalls;
    // The callback is tested first because calling an empty std::function throws.
    return derived && derived(node);
}

bool FakeContent::GetExtraValuedParams(AbstractPartNode& node, SISystemState*) {
    ++extraValueCalls;
    return extraValues && extraValues(node);
}

bool FakeContent::ReGetOrt(AbstractPartNode& node, ParamTable& table, SISystemState*, int ortNumber) {
    // The filters are copied before the callback runs, since it gets the table by reference and
    // may change them.
    QStringList filters;
    for (int col = 0; col < table.ColCount(); ++col)
        filters.append(table.GetFilter(col));
    reGetOrtCalls.emplace_back(ortNumber, filters);
    return reGetOrt && reGetOrt(node, table, ortNumber);
}

}  // namespace quillon::testing
