/*
 * Evaluates a line of text with a hand-written shift-reduce parser. Calc builds a Parser, whose
 * Run asks the Scanner for one token at a time and either pushes it on a symbol stack or reduces
 * the symbols on top, computing values as it goes; there is no syntax tree. Names become indexes
 * into one process-wide list that outlives the call, so an assignment in one text is seen by the
 * next. Errors travel as return codes, and asking for new names turns evaluation errors into
 * deferred ones.
 */
#include "ornil2/base/Calculator.h"

#include <QChar>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/Strings.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// ---- named values ----------------------------------------------------------------------------

std::unique_ptr<PArray<Ident>>& identSlot() {
    static std::unique_ptr<PArray<Ident>> list;
    return list;
}

// Makes the list on first use, so a lookup works before the start-up step has run; after
// dropIdents it starts again empty.
PArray<Ident>& idents() {
    auto& list = identSlot();
    if (!list) list = std::make_unique<PArray<Ident>>(0, 1, true);
    return *list;
}

void makeIdents() { idents(); }
void dropIdents() { identSlot().reset(); }

const StartupPart kCalcIdentsPart(StartupStep::CalculatorIdentifiers, 0, "calculator identifiers", makeIdents, dropIdents);

// ---- scanner -----------------------------------------------------------------------------------

enum Token : int {
    TK_END = 0,
    // Named tokens begin at 256 so that a single character can stand as its own token. As
    // characters, the codes 256 to 268 are letters, which the scanner turns into names, so the two
    // cannot be confused.
    TK_NUMBER = 256,
    TK_NAME,
    TK_FUNC,
    TK_EQ,
    TK_NE,
    TK_LE,
    TK_GE,
    TK_AND,
    TK_OR,
    TK_LT,
    TK_GT,
    TK_EXIT,     // a character that ends the evaluation with its code - 1000
    TK_TOO_LONG, // a name the scanner cannot hold
};

// The position here is the function code that applyFunction switches on (TAND is 10, ROUND 15), so
// entries and cases must change together.
constexpr const char* kFunctions[] = {"SIN",  "COS",  "TAN",   "SQRT", "ATAN", "EXP",  "LN",    "ABS",
                                      "SIND", "COSD", "TAND",  "ATAND", "LG",  "CEIL", "FLOOR", "ROUND",
                                      "ACOS", "ACOSD", "ASIN", "ASIND", "RAD", "DEG"};
constexpr int kFunctionCount = int(sizeof kFunctions / sizeof kFunctions[0]);

// Letters are Unicode letters: Cyrillic names are names, as the host's code page made them.
bool isCalcLetter(char16_t c) { return c == u'_' || QChar(c).isLetter(); }
bool isCalcDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isCalcSpace(char16_t c) { return QChar(c).isSpace(); }

struct Scanner {
    const char16_t* at;
    PArray<o1::string>* newNames;
    double number = 0;
    int index = 0;

    int next() {
        while (*at && isCalcSpace(*at)) ++at;
        const char16_t c = *at;
        if (c == 0) return TK_END;
        // Blanks are already skipped here, so U+2116, which is 8470 and no letter, ends the
        // evaluation with 7470.
        if (c >= 1000 && !isCalcLetter(c)) {
            index = int(c) - 1000;
            return TK_EXIT;
        }
        if (isCalcDigit(c) || c == u'.') {
            const char16_t* end = nullptr;
            number = FsWcsToD(at, &end);
            if (end && end != at) at = end;
            return TK_NUMBER;
        }
        if (isCalcLetter(c)) return name();
        ++at;
        const char16_t n = *at;
        auto pair = [&](int token) {
            ++at;
            return token;
        };
        switch (c) {
        case u'=': return n == u'=' ? pair(TK_EQ) : int(u'=');
        case u'!': return n == u'=' ? pair(TK_NE) : int(u'!');
        case u'<': return n == u'=' ? pair(TK_LE) : TK_LT;
        case u'>': return n == u'=' ? pair(TK_GE) : TK_GT;
        case u'&':
            if (n == u'&') return pair(TK_AND);
            if (n) ++at;  // the following character goes with it, but never the terminator
            return int(u'&');
        case u'|':
            if (n == u'|') return pair(TK_OR);
            if (n) ++at;
            return int(u'|');
        default: return int(c);
        }
    }

    // Functions are tried first and without regard to case, so sin cannot be a named value, while
    // L and l are two values. Characters beyond ASCII become '?' in the copy used for that test
    // and cannot match a function.
    int name() {
        const char16_t* begin = at;
        while (*at && (isCalcLetter(*at) || isCalcDigit(*at))) ++at;
        const std::size_t length = std::size_t(at - begin);
        if (length > std::size_t(kCalcMaxName)) return TK_TOO_LONG;
        std::string upper;
        for (const char16_t* p = begin; p < at; ++p) upper += (*p < 0x80) ? char(std::toupper(int(*p))) : '?';
        for (int f = 0; f < kFunctionCount; ++f)
            if (upper == kFunctions[f]) {
                index = f;
                return TK_FUNC;
            }
        const std::u16string_view text(begin, length);
        PArray<Ident>& list = idents();
        for (unsigned i = 0; i < list.Count(); ++i)
            if (std::u16string_view(list[i]->name.u16()).substr(0, 256) == text.substr(0, 256)) {
                index = int(i);
                return TK_NAME;
            }
        // A new name is listed as soon as it is scanned, so it stays listed even when the text
        // later fails. A name known from an earlier call is not reported in newNames again.
        auto* ident = new Ident{o1::string(text), 0.0};
        if (!list.Add(ident)) {
            delete ident;
            return TK_TOO_LONG;
        }
        index = int(list.Count() - 1);
        if (newNames) {
            auto* copy = new o1::string(text);
            if (!newNames->Add(copy)) delete copy;
        }
        return TK_NAME;
    }
};

// ---- evaluation --------------------------------------------------------------------------------

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// A cosine smaller than this counts as zero. The cosine of 90 degrees comes out near 6.1e-17 in
// doubles, so TAND(90) reports CALC_TANGENT instead of a huge number.
constexpr double kCosZero = 2.220446e-16;

// Truncation toward zero to 32 bits; a value out of range gives the processor's "integer
// indefinite" value, as the host's conversion did.
std::int64_t truncate32(double x) {
    // Written as a negated range so that a NaN, for which the comparisons are false, also takes
    // this branch.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
    return std::int64_t(std::int32_t(x));
}

int applyFunction(int code, double x, double& out) {
    switch (code) {
    case 0: out = std::sin(x); return 0;
    case 1: out = std::cos(x); return 0;
    case 2:
    case 10: {
        const double a = code == 10 ? x * kDegToRad : x;
        if (std::fabs(std::cos(a)) < kCosZero) return CALC_TANGENT;
        out = std::sin(a) / std::cos(a);
        return 0;
    }
    case 3:
        if (x < 0) return CALC_SQRT;
        out = std::sqrt(x);
        return 0;
    case 4: out = std::atan(x); return 0;
    case 5: out = std::exp(x); return 0;
    case 6:
    case 12:
        if (x <= 0) return CALC_LOG;
        out = code == 6 ? std::log(x) : std::log10(x);
        return 0;
    case 7: out = std::fabs(x); return 0;
    case 8: out = std::sin(x * kDegToRad); return 0;
    case 9: out = std::cos(x * kDegToRad); return 0;
    case 11: out = std::atan(x) * kRadToDeg; return 0;
    case 13: out = std::ceil(x); return 0;
    case 14: out = std::floor(x); return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cut to 32 bits limits the
    // range, so ROUND(3000000000) gives -2147483648.
    case 15: out = double(x > 0 ? truncate32(x + 0.5) : truncate32(x - 0.5)); return 0;
    case 16:
    case 17:
    case 18:
    case 19:
        if (x < -1 || x > 1) return CALC_ARC;
        out = code < 18 ? std::acos(x) : std::asin(x);
        if (code == 17 || code == 19) out *= kRadToDeg;
        return 0;
    case 20: out = x * kDegToRad; return 0;
    case 21: out = x * kRadToDeg; return 0;
    default: return CALC_SYNTAX;
    }
}

// Both operands are already values here, so || and && do not short-circuit: 1 || 1/0 fails on the
// division.
int applyBinary(int op, double a, double b, double& out) {
    switch (op) {
    case TK_OR: out = (a != 0 || b != 0) ? 1 : 0; return 0;
    case TK_AND: out = (a == 0 || b == 0) ? 0 : 1; return 0;
    case TK_EQ: out = a == b; return 0;
    case TK_NE: out = a != b; return 0;
    case TK_LT: out = a < b; return 0;
    case TK_LE: out = a <= b; return 0;
    case TK_GT: out = a > b; return 0;
    case TK_GE: out = a >= b; return 0;
    case u'+': out = a + b; return 0;
    case u'-': out = a - b; return 0;
    case u'*': out = a * b; return 0;
    case u'/':
        if (b == 0) return CALC_DIVISION;
        out = a / b;
        return 0;
    case u'%': {
        // The integer quotient; taken in 64 bits so that the smallest value divided by -1 cannot trap.
        const std::int64_t d = truncate32(b);
        // Tested after the cut, so 5 % 0.5 is a division error too, while 7.9 % 2 becomes 7 / 2
        // and gives 3.
        if (d == 0) return CALC_DIVISION;
        out = double(truncate32(a) / d);
        return 0;
    }
    default: return CALC_SYNTAX;
    }
}

// Higher binds tighter. A token without a rank, such as ')' or the end, gives 0, so pending binary
// operators are reduced before it.
int precedence(int token) {
    switch (token) {
    case u'?':
    case u':': return 1;
    case TK_OR: return 2;
    case TK_AND: return 3;
    case TK_EQ:
    case TK_NE: return 4;
    case TK_LT:
    case TK_LE:
    case TK_GT:
    case TK_GE: return 5;
    case u'+':
    case u'-': return 6;
    case u'*':
    case u'/':
    case u'%': return 7;
    default: return 0;
    }
}

bool isBinaryToken(int token) { return precedence(token) >= 2; }

// A symbol of the parser stack: what was shifted or reduced.
enum SymbolKind { SY_NUMBER, SY_NAME, SY_FUNC, SY_EXPR, SY_OP, SY_UNARY };

struct Symbol {
    SymbolKind kind;
    int token = 0;  // operator token, name index or function code
    double value = 0;
};

// The deepest index of the host parser's 81-entry stacks is 80: at most 80 symbols over its
// bottom state.
constexpr std::size_t kStackSymbols = 80;

class Parser {
public:
    // Asking for new names also switches to deferred errors, so that names after a failed
    // operation are still collected.
    Parser(const char16_t* text, PArray<o1::string>* newNames) : scan_{text, newNames}, deferErrors_(newNames != nullptr) {
        stack_.reserve(kStackSymbols);
    }

    int Run(double& result);

private:
    bool push(Symbol s) {
        if (stack_.size() >= kStackSymbols) return false;
        stack_.push_back(s);
        return true;
    }
    // An evaluation error: returned at once, or remembered (+1000) when names are being collected.
    bool fail(int code) {
        if (!deferErrors_) {
            failure_ = code;
            return true;
        }
        // The first error is the one kept: 1/0 + A returns 1008, yet A is scanned and added.
        if (deferred_ == 0) deferred_ = code + CALC_DEFERRED;
        return false;
    }
    bool computing() const { return deferred_ == 0; }
    double evaluate(int code, double a, double b, bool function, bool& stop);
    Symbol& at(std::size_t fromTop) { return stack_[stack_.size() - 1 - fromTop]; }
    bool isOp(std::size_t fromTop, int token) {
        return stack_.size() > fromTop && at(fromTop).kind == SY_OP && at(fromTop).token == token;
    }

    Scanner scan_;
    std::vector<Symbol> stack_;
    bool deferErrors_;
    int deferred_ = 0;
    int failure_ = 0;
};

// Once an error is deferred, operations are skipped and give 0, so the rest of the text is checked
// for syntax without errors from meaningless values.
double Parser::evaluate(int code, double a, double b, bool function, bool& stop) {
    stop = false;
    if (!computing()) return 0;
    double out = 0;
    const int error = function ? applyFunction(code, a, out) : applyBinary(code, a, b, out);
    if (error) stop = fail(error);
    return out;
}

// A reduction keeps the waiting token and loops again; a shift reads the next one. The token is
// thus a lookahead that decides whether the top of the stack is finished.
int Parser::Run(double& result) {
    int token = scan_.next();
    for (;;) {
        if (token == TK_EXIT) return scan_.index;
        if (token == TK_TOO_LONG) return CALC_SYNTAX;
        bool stop = false;
        const std::size_t n = stack_.size();
        if (n > 0 && at(0).kind == SY_NUMBER) {
            at(0).kind = SY_EXPR;
            continue;
        }
        if (n > 0 && at(0).kind == SY_NAME) {
            // A name is a target only as the first symbol with '=' after it; elsewhere its value
            // is read at once. A = B = 2 is therefore a syntax error.
            if (n == 1 && token == u'=') {
                if (!push({SY_OP, u'='})) return CALC_TOO_DEEP;
                token = scan_.next();
                continue;
            }
            at(0) = {SY_EXPR, 0, idents()[unsigned(at(0).token)]->value};
            continue;
        }
        // A ')' is pushed only over '(' and an expression, so the three symbols dropped here are
        // sure to be there.
        if (n > 0 && at(0).kind == SY_OP && at(0).token == u')') {
            // ( expression ) -- the arguments of a function when one stands in front.
            const double v = at(1).value;
            stack_.resize(n - 3);
            if (!stack_.empty() && at(0).kind == SY_FUNC) {
                const double r = evaluate(at(0).token, v, 0, true, stop);
                if (stop) return failure_;
                at(0) = {SY_EXPR, 0, r};
            } else {
                stack_.push_back({SY_EXPR, 0, v});
            }
            continue;
        }
        if (n > 0 && at(0).kind == SY_EXPR) {
            const double v = at(0).value;
            // A unary operator is applied before a binary one is looked at, so !A == 0 compares
            // the result of !A.
            if (n >= 2 && at(1).kind == SY_UNARY) {
                double r = v;
                if (computing()) r = at(1).token == u'-' ? -v : at(1).token == u'!' ? (v == 0 ? 1 : 0) : v;
                stack_.pop_back();
                at(0) = {SY_EXPR, 0, r};
                continue;
            }
            // Equal ranks reduce first, which groups to the left: 8-3-2 becomes 5-2. In 2+3*4 the
            // waiting '*' ranks 7 over 6, so the sum stays on the stack until 3*4 is 12.
            if (n >= 3 && at(1).kind == SY_OP && isBinaryToken(at(1).token) && at(2).kind == SY_EXPR &&
                precedence(at(1).token) >= precedence(token)) {
                const double r = evaluate(at(1).token, at(2).value, v, false, stop);
                if (stop) return failure_;
                stack_.resize(n - 2);
                at(0) = {SY_EXPR, 0, r};
                continue;
            }
            // Both branches were computed before the choice, so 1 ? 2 : 1/0 fails. A further '?'
            // reduces this one first: 1 ? 2 : 0 ? 3 : 4 is (1 ? 2 : 0) ? 3 : 4, which gives 3.
            if (n >= 5 && isOp(1, u':') && at(2).kind == SY_EXPR && isOp(3, u'?') && at(4).kind == SY_EXPR &&
                precedence(token) <= 1) {
                const double r = at(4).value != 0 ? at(2).value : v;
                stack_.resize(n - 4);
                at(0) = {SY_EXPR, 0, r};
                continue;
            }
            // Nothing to reduce: shift the operator, or accept at the end.
            if (isBinaryToken(token) || token == u'?' || (token == u':' && isOp(1, u'?')) ||
                (token == u')' && isOp(1, u'('))) {
                // A ':' gets here only behind '?' and an expression, a ')' only behind '(' and an
                // expression; the reductions above count on that layout.
                if (!push({SY_OP, token})) return CALC_TOO_DEEP;
                token = scan_.next();
                continue;
            }
            if (token == TK_END) {
                if (n == 1) {
                    result = v;
                    return deferred_;
                }
                // The name was left unreduced at the bottom for this moment. After a deferred
                // error its stored value stays, while result still receives v.
                if (n == 3 && at(2).kind == SY_NAME && isOp(1, u'=')) {
                    if (computing()) idents()[unsigned(at(2).token)]->value = v;
                    result = v;
                    return deferred_;
                }
            }
            return CALC_SYNTAX;
        }
        // An operand is expected.
        if (n == 0 && token == TK_END) return CALC_OK;
        if (n > 0 && at(0).kind == SY_FUNC && token != u'(') return CALC_SYNTAX;
        Symbol s{SY_OP, token};
        switch (token) {
        case TK_NUMBER: s = {SY_NUMBER, 0, scan_.number}; break;
        case TK_NAME: s = {SY_NAME, scan_.index}; break;
        case TK_FUNC: s = {SY_FUNC, scan_.index}; break;
        case u'(': break;
        // In operand position a sign is unary, so 2--3 is 2-(-3), or 5.
        case u'-':
        case u'+':
        case u'!': s.kind = SY_UNARY; break;
        default: return CALC_SYNTAX;
        }
        if (!push(s)) return CALC_TOO_DEEP;
        token = scan_.next();
    }
}

} // namespace

// An error returned at once leaves result as it was; a deferred one still writes it, so the return
// code has to be checked first.
int Calc(const char16_t* text, double& result, PArray<o1::string>* newNames) {
    if (!text || !*text) {
        result = 0;
        return CALC_OK;
    }
    Parser parser(text, newNames);
    return parser.Run(result);
}

void CalcReset() { idents().Flush(); }

const PArray<Ident>& CalcIdents() { return idents(); }

} // namespace ornil2
