/*
 * Keeps the found variants as sortable rows and recomputes a chosen one in the shared drive state.
 * Row arguments are positions in the present order, while RECNO ties a row to its section however
 * the rows are sorted. Viewing, editing and restoring first load the row's section into the state;
 * the ones that calculate then set both diameters and recompute. Only applied or restored
 * diameters are written back to the row.
 */
#include "plugins/drivax/ResultsLogic.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"

#include <algorithm>

namespace plugins::drivax {

namespace {

double resultsSortKey(const VariantRow& r, ResultColumn c) {
    switch (c) {
    case ResultColumn::D1: return r.D1;
    case ResultColumn::D2: return r.D2;
    case ResultColumn::L: return r.L;
    case ResultColumn::U: return r.U;
    case ResultColumn::A: return r.A;
    case ResultColumn::Z: return r.Z;
    case ResultColumn::KZ: return r.KZ;
    case ResultColumn::MarkNtd: break;
    }
    // MarkNtd has no key of its own and falls back to the original order.
    return r.RECNO;
}

}  // namespace

ResultsLogic::ResultsLogic(DriveState& state, const DriveCatalog& catalog, CalcRoad road, MainWindowLogic& main)
    : state_(state), catalog_(catalog), road_(road), main_(main) {}

void ResultsLogic::SetRows(std::vector<VariantRow> rows) {
    rows_ = std::move(rows);
    sortRows();
}

QString ResultsLogic::ColumnTitle(ResultColumn column) {
    switch (column) {
    case ResultColumn::MarkNtd: return QStringLiteral("Обозначение ремня");
    case ResultColumn::D1: return QStringLiteral("Диаметр ведушего шкива");
    case ResultColumn::D2: return QStringLiteral("Диаметр ведомого шкива");
    case ResultColumn::L: return QStringLiteral("Длина ремня");
    case ResultColumn::U: return QStringLiteral("Передаточное отношение");
    case ResultColumn::A: return QStringLiteral("Межосоевое расстояние");
    case ResultColumn::Z: return QStringLiteral("Число ремней");
    case ResultColumn::KZ: return QStringLiteral("Коэффициент запаса");
    }
    return {};
}

void ResultsLogic::ClickTitle(ResultColumn column) {
    // The belt mark column has no marker; a click on it clears the others and so brings the rows
    // back to RECNO order.
    if (column == ResultColumn::MarkNtd) {
        markers_.fill(SortMarker::None);
    } else if (IsSortButton(column)) {
        SortMarker& m = markers_[std::size_t(column)];
        m = m == SortMarker::None ? SortMarker::Down : m == SortMarker::Down ? SortMarker::Up : SortMarker::None;
    }
    sortRows();
}

void ResultsLogic::sortRows() {
    // Starting from RECNO order makes the result depend on the markers alone and not on the
    // earlier sorts.
    std::stable_sort(rows_.begin(), rows_.end(), [](const VariantRow& a, const VariantRow& b) { return a.RECNO < b.RECNO; });
    // Each marked column sorts in turn, so the last marked column of this order decides the final order.
    for (ResultColumn c : {ResultColumn::D1, ResultColumn::L, ResultColumn::U, ResultColumn::A, ResultColumn::Z,
                           ResultColumn::KZ}) {
        const SortMarker m = Marker(c);
        if (m == SortMarker::None) {
            continue;
        }
        // Stability keeps the earlier order among equal keys. With U and A both marked Down, the
        // U/A pairs 2/500, 1.5/500, 3/400 become 1.5/500, 2/500, 3/400 after U and 3/400, 1.5/500,
        // 2/500 after A.
        std::stable_sort(rows_.begin(), rows_.end(), [c, m](const VariantRow& a, const VariantRow& b) {
            return m == SortMarker::Down ? resultsSortKey(a, c) < resultsSortKey(b, c)
                                         : resultsSortKey(a, c) > resultsSortKey(b, c);
        });
    }
}

void ResultsLogic::loadVariant(int row) {
    // RECNO indexes VariantSection, so the right section is found after any sorting. An index out
    // of range throws from at().
    LoadSection(state_, catalog_, state_.VariantSection.at(std::size_t(rows_.at(std::size_t(row)).RECNO)));
}

// Works on the diameters in the state, so callers set D1 and D2 first. The road chosen at
// construction decides which calculation runs.
void ResultsLogic::recompute() {
    if (road_ == CalcRoad::Design) {
        CalcVariant(state_, catalog_, ModeGivenDiameters);
    } else {
        CalcCheckVariant(state_, catalog_, ModeGivenDiameters);
    }
}

// Uses the row's current diameters, changed or not, and leaves the row itself untouched.
void ResultsLogic::View(int row) {
    loadVariant(row);
    state_.D1 = rows_.at(std::size_t(row)).D1;
    state_.D2 = rows_.at(std::size_t(row)).D2;
    recompute();
}

void ResultsLogic::Finish(int row) {
    View(row);
    main_.FinishCalculation();
}

DiameterEdit ResultsLogic::EditDiameters(int row) {
    // Needed before DMIN is read below, since the state may still hold the section of another row.
    loadVariant(row);
    const VariantRow& r = rows_.at(std::size_t(row));
    DiameterEdit e;
    e.ViewD1 = QString::number(r.D1B, 'g', 15);
    e.ViewD2 = QString::number(r.D2B, 'g', 15);
    e.MinValue = state_.Section.DMIN;
    e.MaxValue = 4000;
    e.D1 = r.D1;
    e.D2 = r.D2;
    return e;
}

// Both ends of a range count as covered. With ranges 63–80 and 81–100, the diameter 80 passes and
// 80.5 is refused. The driving pulley is tested first, and only the first uncovered diameter is
// reported.
std::optional<QString> ResultsLogic::GrooveProblem(int row, double d1, double d2) {
    loadVariant(row);
    QStringList ranges;
    bool covered[2] = {false, false};
    const double diameters[2] = {d1, d2};
    // The loop does not stop at a match, because the message lists every range of the section.
    for (const GrooveAngle& g : catalog_.angles) {
        if (g.NAME != state_.Section.NAME) {
            continue;
        }
        ranges << ShownNumbers(QStringLiteral("%1–%2").arg(g.DMIN).arg(g.DMAX));
        for (int i = 0; i < 2; ++i) {
            covered[i] = covered[i] || (g.DMIN <= diameters[i] && diameters[i] <= g.DMAX);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!covered[i]) {
            return FormatPercentS(
                TranslateText(QStringLiteral("Для сечения %s диаметр %s мм не входит ни в один диапазон углов канавки шкива (%s мм).")),
                {state_.Section.NAME, ShownNumbers(QString::number(diameters[i])),
                 ranges.isEmpty() ? TranslateText(QStringLiteral("нет строк")) : ranges.join(QStringLiteral(", "))});
        }
    }
    return std::nullopt;
}

void ResultsLogic::ApplyDiameters(int row, double d1, double d2) {
    // The check comes before any diameter is stored, so a refusal leaves the row's results as they
    // were.
    if (const auto problem = GrooveProblem(row, d1, d2)) {
        throw PluginError(*problem);
    }
    applyDiameters(row, d1, d2);
}

void ResultsLogic::applyDiameters(int row, double d1, double d2) {
    loadVariant(row);
    state_.D1 = d1;
    state_.D2 = d2;
    recompute();
    // The row takes the new results but keeps its place; rows are sorted again only by SetRows or
    // a title click.
    StoreVariantResults(state_, road_, rows_.at(std::size_t(row)));
}

void ResultsLogic::Restore(int row) {
    // The search's own diameters come back as they were found.
    const VariantRow& r = rows_.at(std::size_t(row));
    // Goes past the groove check of ApplyDiameters, so the search's diameters return without a
    // refusal.
    applyDiameters(row, r.D1B, r.D2B);
}

bool ResultsLogic::RestoreEnabled(int row) const {
    // The window passes -1 when no row is current.
    if (row < 0 || row >= int(rows_.size())) {
        return false;
    }
    const VariantRow& r = rows_[std::size_t(row)];
    return r.D1 != r.D1B || r.D2 != r.D2B;
}

}  // namespace plugins::drivax
