#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>

namespace materials {

// Raised when a formula cannot be read; what() is the text the user sees, in UTF-8.
class ECalcExpressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCalcNode;

// The interpreter of unit-conversion formulas. A formula is read into a tree once and the tree is then
// computed for as many sets of variable values as needed.
//
// Language: numbers written with the program's decimal separator, variables from Variables(),
// + - * / ^, "mod", "div", the logical "и"/"И" and "или"/"ИЛИ", the comparisons <= >= <> < > =,
// and the functions cos sin tg ctg abs sgn sign sqrt ln exp arcsin arccos arctg arcctg sh ch th cth
// heaviside h. All operators of the "*" level (logic and comparisons included) bind equally tightly;
// every binary operator groups from the left; "^" takes a number or a variable as its exponent.
class TCalcExpress {
public:
    TCalcExpress();
    ~TCalcExpress();
    TCalcExpress(const TCalcExpress&) = delete;
    TCalcExpress& operator=(const TCalcExpress&) = delete;

    // The names a formula may use; a name's place in the list is its place in the values of Calculate.
    // Names compare without regard to case. Fill the list before setting a formula.
    QStringList& Variables() { return variables_; }
    const QStringList& Variables() const { return variables_; }

    // Reads a new formula in place of the old one; raises ECalcExpressError("Ошибка в формуле") when the
    // text is no valid formula. After a rejection the old formula is gone: a text rejected only because
    // its parentheses do not balance computes what was read, any other rejected text computes 0.
    void SetFormula(const QString& text);
    // The current formula as read (Latin letters lower-cased); "0" after creation.
    const QString& Formula() const { return formula_; }

    // Computes the formula, values[i] standing for variable i (a missing value counts as 0). Never raises:
    // floating-point faults give infinities and NaN; an integer division by 0, an integer out of range
    // or a failed guard comparison end the calculation with 0.
    double Calculate(std::span<const double> values) const;
    double Calculate(std::initializer_list<double> values) const {
        return Calculate(std::span<const double>(values.begin(), values.size()));
    }

private:
    QStringList variables_;
    QString formula_;
    std::unique_ptr<TCalcNode> root_;
};

}  // namespace materials
