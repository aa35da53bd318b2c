// A parameter table of 10,000 typo-sizes (two key-argument tables of 100 rows each, five columns) built and
// filtered by two columns, as the browser does on every filter change; beside it the same cross product and
// filter loop written by hand over plain vectors.

#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quillon;

constexpr int kRows = 100;

// Row r of the first table: diameter, pitch, key width; of the second: length, thread length.
QString firstValue(int row, int col) {
    switch (col) {
    case 0: return QStringLiteral("M%1").arg(6 + row % 10);
    case 1: return QString::number(0.75 + 0.25 * (row % 10));
    default: return QString::number(10 + row);
    }
}
QString secondValue(int row, int col) {
    return col == 0 ? QString::number(20 + 5 * (row % 20)) : QString::number(12 + row);
}

QString tableString(int columns, int firstIndex, QString (*value)(int, int)) {
    const QChar cr(13);
    QString text = QString::number(columns) + cr + QString::number(kRows) + cr;
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral("C%1{|}[Группа]Столбец %1{|}%2{|}real{|}0").arg(firstIndex + c).arg(firstIndex + c) + cr;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < kRows; ++r)
            text += value(r, c) + cr;
    return text;
}

std::unique_ptr<PartNode> benchNode() {
    auto node = std::make_unique<PartNode>(QStringLiteral("BENCH"), QStringLiteral("Болт"), QString(), ntPartClass);
    auto keys = std::make_unique<KeyArguments>();
    keys->AddOrt(QStringLiteral("Основные"), tableString(3, 1, firstValue));
    keys->AddOrt(QStringLiteral("Основные"), tableString(2, 4, secondValue));
    node->SetKeyArguments(std::move(keys));
    return node;
}

void BM_ParamTableBuildAndFilter(benchmark::State& state) {
    const auto node = benchNode();
    for (auto _ : state) {
        ParamTable table(*node, QStringLiteral("Основные"), nullptr);
        table.GenerateTable();
        table.SetFilter(0, QStringLiteral("M10"));
        table.SetFilter(3, QStringLiteral("40"));
        table.GenerateTable();
        benchmark::DoNotOptimize(table.VisibleRowCount());
    }
}

void BM_ParamTableFilterChange(benchmark::State& state) {
    const auto node = benchNode();
    ParamTable table(*node, QStringLiteral("Основные"), nullptr);
    table.GenerateTable();
    int i = 0;
    for (auto _ : state) {
        table.SetFilter(0, QStringLiteral("M%1").arg(6 + i++ % 10));
        table.SetFilter(3, QStringLiteral("40"));
        table.GenerateTable();
        benchmark::DoNotOptimize(table.VisibleRowCount());
    }
}

// The same work by hand: the cross product as rows of strings, then per column the values of the rows that
// pass the other columns' filters, sorted.
void BM_HandWrittenCrossProductAndFilter(benchmark::State& state) {
    std::vector<std::vector<std::string>> first(kRows), second(kRows);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < 3; ++c)
            first[std::size_t(r)].push_back(firstValue(r, c).toStdString());
        for (int c = 0; c < 2; ++c)
            second[std::size_t(r)].push_back(secondValue(r, c).toStdString());
    }
    const std::vector<std::string> filters = {"M10", "*", "*", "40", "*"};
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        rows.reserve(kRows * kRows);
        for (const auto& a : first)
            for (const auto& b : second) {
                std::vector<std::string> row = a;
                row.insert(row.end(), b.begin(), b.end());
                rows.push_back(std::move(row));
            }
        std::vector<std::set<std::string>> possible(filters.size());
        for (std::size_t col = 0; col < filters.size(); ++col)
            for (const auto& row : rows) {
                bool visible = true;
                for (std::size_t other = 0; other < filters.size() && visible; ++other)
                    visible = other == col || filters[other] == "*" || row[other] == filters[other];
                if (visible)
                    possible[col].insert(row[col]);
            }
        benchmark::DoNotOptimize(possible);
    }
}

BENCHMARK(BM_ParamTableBuildAndFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParamTableFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenCrossProductAndFilter)->Unit(benchmark::kMillisecond);

}  // namespace
