/*
 * Moves the input values between the window and DriveState, judges them and starts the search for
 * the road fixed at construction. InputsForShow reads the state, CheckInput writes it and renews
 * the validity flag, and Search loads the catalogue before it calculates.
 */
#include "plugins/drivax/CalcWindowLogic.h"

#include "plugins/common/Translator.h"

#include <cmath>

namespace plugins::drivax {

CalcWindowLogic::CalcWindowLogic(DriveState& state, CalcRoad road) : state_(state), road_(road) {}

QString CalcWindowLogic::Caption() const {
    return road_ == CalcRoad::Design ? QStringLiteral("Проектный расчет") : QStringLiteral("Проверочный расчет");
}

CalcInputs CalcWindowLogic::InputsForShow() const {
    CalcInputs in;
    in.U_ = state_.U_;
    in.A_ = state_.A_;
    in.N = state_.N;
    in.N1 = state_.N1;
    in.Kf = state_.Kf;
    in.D1 = state_.D1;
    in.Zmax = state_.Zmax;
    in.TypeBelt = state_.TypeBelt == 0 ? 0 : 1;
    return in;
}

// An early return for Loading leaves the validity flag as it was. Otherwise values are stored even
// when they fail the test. Zmax is rounded to the nearest whole number, so 6.5 becomes 7; only the
// check road tests its range.
void CalcWindowLogic::CheckInput(const CalcInputs& in) {
    if (state_.Loading) {
        return;
    }
    state_.U_ = in.U_;
    state_.A_ = in.A_;
    state_.N1 = in.N1;
    state_.Kf = in.Kf;
    state_.Zmax = int(std::lround(in.Zmax));
    state_.TypeBelt = in.TypeBelt == 0 ? 0 : 1;
    if (road_ == CalcRoad::Design) {
        state_.N = in.N;
        inputsValid_ = state_.U_ > 0 && state_.A_ > 0 && state_.N > 0 && state_.N1 > 0 && state_.Kf >= 1;
    } else {
        state_.D1 = in.D1;
        state_.D1max = in.D1;
        inputsValid_ = state_.U_ > 0 && state_.A_ > 0 && state_.D1 > 0 && state_.Zmax >= 1 && state_.Zmax <= 20
                       && state_.Kf >= 1;
    }
}

SearchResult CalcWindowLogic::Search() {
    // Reloaded for each search. If loading throws, the catalogue from the previous search stays in
    // place.
    catalog_ = LoadCatalog(state_.UserFolder, state_.ModuleFolder);
    return road_ == CalcRoad::Design ? DesignSearch(state_, catalog_) : CheckSearch(state_, catalog_);
}

QString CalcWindowLogic::NoVariantsText() {
    return TranslateText(QStringLiteral("Нет вариантов расчета!")) + u'\r'
           + TranslateText(QStringLiteral("Измените исходные данные."));
}

QString CalcWindowLogic::UnsupportedText(const QStringList& sections) {
    return TranslateText(QStringLiteral("Для нормативного документа ремня нет формулы допускаемого напряжения; "
                                        "варианты этих ремней пропущены:"))
           + u'\r' + sections.join(u'\r');
}

}  // namespace plugins::drivax
