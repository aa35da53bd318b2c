/*
 * Looks up wire diameters and allowable shear stresses in the DBF catalogue tables for the current
 * spring state, and supplies the rounding and checked arithmetic for the spring formulas. A lookup
 * gets its table from openTable, reads it and hands it back through doneWith. Outside a batch the
 * table is read from its file for each lookup and closed again; between BeginLookupBatch and
 * EndLookupBatch the tables stay in memory. Lookups depend on the class, type and material in the
 * shared state, so these must be set first.
 */
#include "plugins/spring/SpringCore.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/SpringPluginState.h"


#include <cmath>

namespace plugins::spring {

namespace {

const QString diameterColumn = QStringLiteral("DPR");
const QString strengthColumn = QStringLiteral("RM");

}  // namespace

// Wrapped around a single step, it stops the calculation where the bad value arises instead of
// letting infinity or NaN spread into later members.
double Checked(double value) {
    if (!std::isfinite(value)) {
        ThrowInvalidOperation();
    }
    return value;
}

double RoundedLength(double x) {
    return Checked(RoundToStep(0.01, Checked(x)));
}

// Computed as exp(e * ln x) in long double. NaN needs its own test because it compares false with
// 0, and zero is answered before the logarithm, which would be minus infinity there.
double FloatPower(double x, double e) {
    if (x < 0 || std::isnan(x)) {
        ThrowInvalidOperation();
    }
    if (x == 0) {
        return 0;
    }
    return Checked(double(std::exp(static_cast<long double>(e) * std::log(static_cast<long double>(x)))));
}

// nearbyint takes exact halves to the even neighbour by default; the added 0.0001 tips them
// upwards. So 20.5 gives 21 instead of 20, and 7.25 is doubled to 14.5, rounded to 15 and halved
// to 7.5.
double RoundCoils(double x) {
    if (x > 20) {
        return std::nearbyint(x + 0.0001);
    }
    return std::nearbyint(2 * x + 0.0001) / 2;
}

// The limits lie midway between two steps, and a value exactly on a limit goes up: 7.4 gives 7.5,
// 9.9 gives 10, 23.8 gives 24. The step is chosen by the unrounded x.
double RoundLength(double x) {
    const double t = std::trunc(x);
    const double r = x - t;
    if (x < 10) {
        if (r < 0.125) return t;
        if (r < 0.375) return t + 0.25;
        if (r < 0.625) return t + 0.5;
        if (r < 0.875) return t + 0.75;
        return t + 1;
    }
    if (x < 50) {
        if (r < 0.25) return t;
        if (r < 0.75) return t + 0.5;
        return t + 1;
    }
    return r < 0.5 ? t : t + 1;
}

// Both callbacks hold the plug-in by reference, so it must outlive the returned access and any
// core that keeps it.
SpringTableAccess PluginTableAccess(SpringPluginState& plugin) {
    SpringTableAccess access;
    access.pathOf = [&plugin](int n) { return plugin.SpringTablePath(n); };
    access.reportMissing = [&plugin](const QString& name) {
        CurrentPrompter().ShowMessage(nullptr, plugin.ProductCaption(),
                                      TranslateText(QStringLiteral("База %s не доступна")).replace(QStringLiteral("%s"), name),
                                      MessageIcon::Exclamation);
    };
    return access;
}

SpringCore::SpringCore(SpringTableAccess tables, SpringKind k) : kind(k), tables_(std::move(tables)) {}

void SpringCore::SetDesignDefaults(const QString& materialName, const QString& otherMaterialName) {
    state = SpringState{};
    state.materialName = materialName;
    state.otherMaterialName = otherMaterialName;
}

// The lost flag is cleared only here, so TableLost can still be asked after EndLookupBatch.
void SpringCore::BeginLookupBatch() {
    batch_ = true;
    tableLost_ = false;
}

void SpringCore::EndLookupBatch() {
    batch_ = false;
    for (auto& table : kept_) table.reset();
}

// The returned table belongs to the core; callers give it back with doneWith and never delete it.
// A number outside the kept range is not cached, and a negative one goes straight to the failure
// report.
dbffile* SpringCore::openTable(int n, const QString& shownName) {
    const bool keep = batch_ && n >= 0 && n < int(kept_.size());
    if (keep && kept_[std::size_t(n)]) {
        return kept_[std::size_t(n)].get();
    }
    dbffile* table = &single_;
    std::shared_ptr<dbffile> read;
    if (keep) {
        read = std::make_shared<dbffile>();
        table = read.get();
    }
    if (n >= 0 && tables_.pathOf && DbfOpen(*table, tables_.pathOf(n))) {
        // Only a table that opened is kept, so a failed one is tried again at the next lookup.
        // Moving the shared pointer leaves the object in place, so `table` stays valid.
        if (keep) kept_[std::size_t(n)] = std::move(read);
        return table;
    }
    // Read before the flag is set, or the first failure in a batch would go unreported.
    const bool reported = batch_ && tableLost_;
    tableLost_ = true;
    if (!reported && tables_.reportMissing) {
        tables_.reportMissing(shownName);
    }
    return nullptr;
}

void SpringCore::doneWith(dbffile* table) {
    if (table == &single_) DbfClose(single_);
}

double SpringCore::NearestWireDiameter(double d) {
    dbffile* table = openTable(0, QStringLiteral("SPCES000.DBF"));
    // Without the catalogue the diameter stays as it is: the caller's value is the best there is.
    const double nearest = table && DbfRecordCount(*table) > 0 ? DbfNearest(*table, diameterColumn, d) : d;
    if (table) doneWith(table);
    return nearest;
}

// With the table missing or empty all three values are d itself.
DbfNeighbourValues SpringCore::WireDiameterNeighbours(double d) {
    dbffile* table = openTable(0, QStringLiteral("SPCES000.DBF"));
    const DbfNeighbourValues values =
        table && DbfRecordCount(*table) > 0 ? DbfNeighbours(*table, diameterColumn, d) : DbfNeighbourValues{d, d, d};
    if (table) doneWith(table);
    return values;
}

// Rm at d: the record of d itself, else of the first larger diameter, else the last record. Without
// the table the strength is 0, so that no spring passes as admissible on a value nobody read.
double SpringCore::tensileStrength(int tableNumber, const QString& shownName, double d) {
    dbffile* table = openTable(tableNumber, shownName);
    if (!table) {
        return 0;
    }
    DbfLocate(*table, diameterColumn, false, d);
    const double rm = DbfFieldNumber(*table, strengthColumn);
    doneWith(table);
    return rm;
}

double SpringCore::AllowableStress(double d) {
    const double value = allowableStress(d);
    // The extension spring's lookup leaves what it found in the state, also during the design search.
    if (kind == SpringKind::Extension) {
        state.rTau = value;
    }
    return value;
}

// A material of the user's own comes first and bypasses class, type and tables. Class 3 has fixed
// stresses, while classes 1 and 2 take a share of the tensile strength or a fixed value by type:
// for type 1 and a strength of 1800, class 1 gives 540 and class 2 gives 900. Combinations not
// listed give 0.
double SpringCore::allowableStress(double d) {
    const SpringState& s = state;
    if (s.otherMaterial) {
        return s.InpTau;
    }
    if (s.Klass == 3) {
        switch (s.Typ) {
        case 2: return 1350;
        case 3: return 1050;
        default: return 0;
        }
    }
    if (s.Klass != 1 && s.Klass != 2) {
        return 0;
    }
    const bool first = s.Klass == 1;
    switch (s.Typ) {
    case 1:
        return (first ? 0.3 : 0.5) * tensileStrength(1, QStringLiteral("SPCES001.DBF"), d);
    case 2: {
        // The state holds the material name already translated, so it is compared with the
        // translated text; a name in another language would match no table.
        if (s.materialName == TranslateText(QStringLiteral("Проволока Б-2"))) {
            return (first ? 0.3 : 0.5) * tensileStrength(2, QStringLiteral("spces002.DBF"), d);
        }
        if (s.materialName == TranslateText(QStringLiteral("Проволока Б-2А-П"))) {
            return (first ? 0.3 : 0.5) * tensileStrength(3, QStringLiteral("spces003.DBF"), d);
        }
        if (s.materialName == TranslateText(QStringLiteral("51ХФА-Ш"))) {
            return (first ? 0.32 : 0.52) * tensileStrength(4, QStringLiteral("spces004.DBF"), d);
        }
        // A material without a strength table: reported as a table that cannot be opened.
        return (first ? 0.3 : 0.5) * tensileStrength(-1, QString(), d);
    }
    case 3: return first ? 560 : 960;
    case 4: return first ? 480 : 800;
    default: return 0;
    }
}

}  // namespace plugins::spring
