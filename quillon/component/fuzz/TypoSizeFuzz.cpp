// Texts of the server that the typo-size model reads: table strings (with the parameter table built over
// them), row sets and attribute-type texts. None may crash, hang or exhaust memory; a refusal is the
// component's own Error.

#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/RowSet.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/TypesManager.h"

#include "quillon/core/Errors.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace quillon;

// Takes one server table text as far as it will go: parsed as an Ort, then built into filtered
// tables and read back as locations. An Error at any stage ends the whole chain, because the later
// stages need what the earlier ones made.
void tableString(const QString& text) {
    try {
        PartNode node(QStringLiteral("F"), QStringLiteral("F"), QString(), ntPartClass);
        auto keys = std::make_unique<KeyArguments>();
        Ort& ort = keys->AddOrt(QStringLiteral("T"), text);
        (void)keys->getColIndexByName(ort.ColCount() > 0 ? ort.GetColName(0) : QString());
        // The keys pointer is empty after this move, but ort stays usable: the KeyArguments object
        // it belongs to only changes owner.
        node.SetKeyArguments(std::move(keys));
        // A table of a size a browser shows is built; a larger one only parses.
        if (qint64(ort.RowCount()) * std::max(ort.ColCount(), 1) > 20000)
            return;
        // The holder gets no session state, so the tables are built from the parsed text alone.
        node.SetInstanceHolder(std::make_unique<InstanceHolder>(node, nullptr, QString()));
        InstanceHolder& holder = *node.GetInstanceHolder();
        for (int i = 0; i < holder.PTCount(); ++i) {
            ParamTable& table = holder.GetPT(i);
            // The table is built once unfiltered, so that the choices of column 0 can be read;
            // value(1) is the second choice, or an empty value when the list is shorter.
            table.GenerateTable();
            if (table.ColCount() > 0)
                table.SetFilter(0, table.GetPossibleFilters(0).value(1));
            // The filter takes effect with this second build. It may leave no rows, hence the
            // count check before row 0 is read.
            table.GenerateTable();
            if (table.RowCount() > 0)
                (void)table.GetRow(0).Hash();
        }
        (void)holder.BigLocation();
        (void)holder.SmallLocation();
        (void)holder.FavLocation();
        (void)holder.NewLocation();
        (void)holder.SetPTSelectedRowFromAttrs();
    } catch (const Error&) {
    }
}

// Gives the text to four independent readers. Each has its own try block, so a refusal by one does
// not keep the text from the next.
void rowSet(const QString& text) {
    try {
        for (const RowSetRow& row : ReadRowSet(text))
            (void)row.Text(row.ColumnCount());
    } catch (const Error&) {
    }
    try {
        ExtraParams params;
        params.Fill(text);
    } catch (const Error&) {
    }
    try {
        ExtraValuedParams values;
        values.Fill(text);
    } catch (const Error&) {
    }
    try {
        TypesManager manager;
        manager.Fill(text);
    } catch (const Error&) {
    }
}

// The table is fixed, two columns and one row with L 40 and D 8, so only the type texts vary.
void attrTypes(const QString& text) {
    const QChar cr(13);
    PartNode node(QStringLiteral("F"), QStringLiteral("F"), QString(), ntPartClass);
    auto keys = std::make_unique<KeyArguments>();
    keys->AddOrt(QStringLiteral("T"), QStringLiteral("2") + cr + QStringLiteral("1") + cr +
                                          QStringLiteral("L{|}[Размеры]L{|}1{|}real{|}0") + cr +
                                          QStringLiteral("D{|}Диаметр [1;20]{|}2{|}real{|}2") + cr + QStringLiteral("1") + cr +
                                          QStringLiteral("20") + cr + QStringLiteral("8") + cr + QStringLiteral("40") + cr +
                                          QStringLiteral("8") + cr);
    node.SetKeyArguments(std::move(keys));
    node.SetInstanceHolder(std::make_unique<InstanceHolder>(node, nullptr, QString()));
    // This call stands outside the try block: SetAttrTypes has to take any text, and an Error from
    // it would end the run. SetPartType below may refuse.
    node.GetInstanceHolder()->SetAttrTypes(text);
    try {
        node.GetInstanceHolder()->SetPartType(text);
    } catch (const Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    tableString(text);
    rowSet(text);
    attrTypes(text);
    return 0;
}
