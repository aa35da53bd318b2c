/*
 * Reads a formula text into a tree and computes that tree for a list of variable values.
 * SetFormula lower-cases the Latin letters and lets TCalcReader build the TCalcNode tree by
 * recursive descent; Calculate then walks it with Evaluate. Variable names are resolved to indexes
 * during the reading, so variables_ must be filled before SetFormula, and the values passed to
 * Calculate must follow the same order. Faults in the text leave as ECalcExpressError, while a
 * computation that has to stop throws TCalcAbort inside and yields 0.
 */
#include "materials/units/CalcExpress.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/units/NumberText.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace materials {

// The six comparisons from LessEqual to Equal must stay together, because IsComparison tests them
// as a range.
enum class TCalcNodeKind {
    Number, Variable, Negation,
    Addition, Subtraction, Multiplication, Division, Power,
    And, Or, Mod, Div,
    LessEqual, GreaterEqual, NotEqual, Less, Greater, Equal,
    Cos, Sin, Tg, Ctg, Abs, Sgn, Sqrt, Ln, Exp, ArcSin, ArcCos, ArcTg, ArcCtg, Sh, Ch, Th, Cth, Heaviside,
};

// Number nodes keep their text as written and the value it was read as; variable nodes keep the
// variable's index, as text and as a number.
struct TCalcNode {
    TCalcNodeKind kind;
    QString text;
    double number = 0.0;
    int index = -1;
    // Height of the subtree: 1 for a leaf, otherwise one more than the deeper child. MakeCalcNode
    // checks it against kMaxFormulaDepth.
    int depth = 1;
    // A node owns its operands. Leaves have none, and negation and the functions use only the
    // first.
    std::unique_ptr<TCalcNode> first;
    std::unique_ptr<TCalcNode> second;
};

namespace {

const char* const kFormulaError = "Ошибка в формуле";
const char* const kNumberError = "Ошибочное число.";

// Deeper formulas are refused: the tree is read and computed recursively and must not exhaust the stack.
constexpr int kMaxFormulaDepth = 400;

// Thrown while a formula is read and turned into ECalcExpressError by SetFormula, so it does not
// leave this code.
struct TCalcSyntaxError {
    const char* message;
};

// Stops the whole computation from any depth of the tree; Calculate catches it and returns 0.
struct TCalcAbort {};

enum class TCalcToken {
    End, LParen, RParen, Plus, Minus, Mul, Div, Pow, Number, Variable, Function,
    And, Or, Mod, IntDiv, LessEqual, GreaterEqual, NotEqual, Less, Greater, Equal,
};

struct TCalcKeyword {
    const char16_t* word;
    TCalcToken token;
    TCalcNodeKind function;
};

// Words are compared whole and exactly, so the order of rows does not matter. Latin words stand in
// lower case because the formula has already passed LowerLatin; that leaves Cyrillic letters
// alone, which is why the Russian operators have a row for each accepted spelling.
const TCalcKeyword kCalcKeywords[] = {
    {u"cos", TCalcToken::Function, TCalcNodeKind::Cos},
    {u"sin", TCalcToken::Function, TCalcNodeKind::Sin},
    {u"tg", TCalcToken::Function, TCalcNodeKind::Tg},
    {u"ctg", TCalcToken::Function, TCalcNodeKind::Ctg},
    {u"abs", TCalcToken::Function, TCalcNodeKind::Abs},
    {u"sgn", TCalcToken::Function, TCalcNodeKind::Sgn},
    {u"sign", TCalcToken::Function, TCalcNodeKind::Sgn},
    {u"sqrt", TCalcToken::Function, TCalcNodeKind::Sqrt},
    {u"ln", TCalcToken::Function, TCalcNodeKind::Ln},
    {u"exp", TCalcToken::Function, TCalcNodeKind::Exp},
    {u"arcsin", TCalcToken::Function, TCalcNodeKind::ArcSin},
    {u"arccos", TCalcToken::Function, TCalcNodeKind::ArcCos},
    {u"arctg", TCalcToken::Function, TCalcNodeKind::ArcTg},
    {u"arcctg", TCalcToken::Function, TCalcNodeKind::ArcCtg},
    {u"sh", TCalcToken::Function, TCalcNodeKind::Sh},
    {u"ch", TCalcToken::Function, TCalcNodeKind::Ch},
    {u"th", TCalcToken::Function, TCalcNodeKind::Th},
    {u"cth", TCalcToken::Function, TCalcNodeKind::Cth},
    {u"heaviside", TCalcToken::Function, TCalcNodeKind::Heaviside},
    {u"h", TCalcToken::Function, TCalcNodeKind::Heaviside},
    {u"и", TCalcToken::And, TCalcNodeKind::And},
    {u"И", TCalcToken::And, TCalcNodeKind::And},
    {u"или", TCalcToken::Or, TCalcNodeKind::Or},
    {u"ИЛИ", TCalcToken::Or, TCalcNodeKind::Or},
    {u"mod", TCalcToken::Mod, TCalcNodeKind::Mod},
    {u"div", TCalcToken::IntDiv, TCalcNodeKind::Div},
    {u"<=", TCalcToken::LessEqual, TCalcNodeKind::LessEqual},
    {u"<", TCalcToken::Less, TCalcNodeKind::Less},
    {u">=", TCalcToken::GreaterEqual, TCalcNodeKind::GreaterEqual},
    {u">", TCalcToken::Greater, TCalcNodeKind::Greater},
    {u"<>", TCalcToken::NotEqual, TCalcNodeKind::NotEqual},
    {u"=", TCalcToken::Equal, TCalcNodeKind::Equal},
};

bool IsCalcDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Word characters: Latin letters, "_", the comparison signs and the Cyrillic letters А..я (the letters
// the formulas of the catalogue were written in; Ё and ё were never part of the set).
bool IsCalcWordChar(QChar c) {
    // Digits are not word characters, so a name ends before one. The comparison signs are, so
    // "a<b" without spaces is read as a single word, whereas "a < b" gives three tokens and "a <5"
    // splits before the digit.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'<' || u == u'=' ||
           u == u'>' || (u >= 0x0410 && u <= 0x044F);
}

QString LowerLatin(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return result;
}

std::unique_ptr<TCalcNode> MakeCalcNode(TCalcNodeKind kind, std::unique_ptr<TCalcNode> first,
                                        std::unique_ptr<TCalcNode> second = nullptr) {
    auto node = std::make_unique<TCalcNode>();
    node->kind = kind;
    // Chains count as well as nesting: a sum of 400 numbers leans to the left and reaches depth
    // 400, and one more operand is refused. This bounds the recursion of Evaluate and of the
    // tree's destruction.
    node->depth = 1 + std::max(first ? first->depth : 0, second ? second->depth : 0);
    if (node->depth > kMaxFormulaDepth) throw TCalcSyntaxError{kFormulaError};
    node->first = std::move(first);
    node->second = std::move(second);
    return node;
}

// Reads one formula into a tree: the tokenizer and the recursive descent over the grammar
// expression = term {("+"|"-") term}; term = [sign] factor {op factor}; factor = primary {"^" exponent}.
class TCalcReader {
public:
    // Text and variable list are held by reference and must outlive the reader.
    TCalcReader(const QString& text, const QStringList& variables)
        : text_(text), variables_(variables), separator_(DecimalSeparator()) {}

    // Returns the tree; unbalanced parentheses are reported through the flag, any other fault raises.
    std::unique_ptr<TCalcNode> Read(bool& balanced) {
        Next();
        auto root = Expression();
        // Primary counts an opening parenthesis and Expression counts the closing one. "(1" ends
        // with 1, and a surplus ")" as in "1)" ends the outermost Expression with -1.
        balanced = openParens_ == 0;
        return root;
    }

private:
    // Moves to the next token. It fills tokenText_ for numbers and variables and function_ for
    // keywords, and at the end of the text it keeps delivering End.
    void Next() {
        while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
        // Term needs the token before the current one to tell a sign from an operator.
        previous_ = token_;
        // Clearing the text marks a token delivered again. In "2#" the second Number has no text,
        // and Expression refuses the formula because a number cannot follow a number.
        tokenText_.clear();
        if (pos_ >= text_.size()) {
            token_ = TCalcToken::End;
            return;
        }
        const QChar c = text_[pos_];
        switch (c.unicode()) {
        case u'(': token_ = TCalcToken::LParen; ++pos_; return;
        case u')': token_ = TCalcToken::RParen; ++pos_; return;
        case u'+': token_ = TCalcToken::Plus; ++pos_; return;
        case u'*': token_ = TCalcToken::Mul; ++pos_; return;
        case u'/': token_ = TCalcToken::Div; ++pos_; return;
        case u'^': token_ = TCalcToken::Pow; ++pos_; return;
        case u'-':
            // A minus right at the start or after "(" followed by a digit belongs to the number.
            if (pos_ + 1 < text_.size() && IsCalcDigit(text_[pos_ + 1]) &&
                (token_ == TCalcToken::End || token_ == TCalcToken::LParen)) {
                // The minus taken into the number binds tighter than a power: "-2^2" is (-2)^2 =
                // 4, while "-x^2" goes through the sign in Term and gives -(x^2).
                ReadNumber();
            } else {
                token_ = TCalcToken::Minus;
                ++pos_;
            }
            return;
        default: break;
        }
        if (IsCalcDigit(c)) {
            ReadNumber();
        } else if (IsCalcWordChar(c)) {
            ReadWord();
        } else {
            // A character of no token is stepped over and the last token is delivered again, empty.
            ++pos_;
        }
    }

    // Reads digits, an optional fraction and an optional exponent. Next calls it only on a digit
    // or on a minus followed by one, so there is always a whole part.
    void ReadNumber() {
        const qsizetype start = pos_;
        if (text_[pos_] == u'-') ++pos_;
        const auto skipDigits = [this] {
            const qsizetype from = pos_;
            while (pos_ < text_.size() && IsCalcDigit(text_[pos_])) ++pos_;
            return pos_ > from;
        };
        skipDigits();
        if (pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            // A separator needs digits behind it: with a comma as separator "5," is refused and
            // "5,0" is read.
            if (!skipDigits()) throw TCalcSyntaxError{kNumberError};
        }
        if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == u'+' || text_[pos_] == u'-')) ++pos_;
            // A letter e directly after a number always starts an exponent, so "2e" and "2exp(1)"
            // are refused here.
            if (!skipDigits()) throw TCalcSyntaxError{kNumberError};
        }
        token_ = TCalcToken::Number;
        tokenText_ = text_.mid(start, pos_ - start);
    }

    void ReadWord() {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && IsCalcWordChar(text_[pos_])) ++pos_;
        const QStringView word = QStringView(text_).mid(start, pos_ - start);
        // Keywords are tried before variables, so a variable named like one, such as "h", cannot
        // be reached from a formula.
        for (const TCalcKeyword& keyword : kCalcKeywords) {
            if (word == QStringView(keyword.word)) {
                token_ = keyword.token;
                function_ = keyword.function;
                return;
            }
        }
        token_ = TCalcToken::Variable;
        tokenIndex_ = -1;
        for (qsizetype i = 0; i < variables_.size(); ++i) {
            // Case is ignored because the formula was lower-cased while the variable list was not.
            // With duplicate names the first one wins.
            if (word.compare(variables_[i], Qt::CaseInsensitive) == 0) {
                tokenIndex_ = int(i);
                break;
            }
        }
        // A name outside the variable list could never be given a value: such a formula is refused.
        if (tokenIndex_ < 0) throw TCalcSyntaxError{kFormulaError};
        tokenText_ = QString::number(tokenIndex_);
    }

    [[noreturn]] static void Fail() { throw TCalcSyntaxError{kFormulaError}; }

    // Takes the current token, which the callers have checked to be a number or a variable, and
    // moves past it.
    std::unique_ptr<TCalcNode> Leaf() {
        auto node = std::make_unique<TCalcNode>();
        if (token_ == TCalcToken::Number) {
            node->kind = TCalcNodeKind::Number;
            // An empty number text comes from a character that is no token; it can never be computed.
            const auto value = ParseDecimalText(tokenText_, separator_);
            if (!value) Fail();
            node->number = *value;
        } else {
            node->kind = TCalcNodeKind::Variable;
            if (tokenText_.isEmpty()) Fail();
            node->index = tokenIndex_;
        }
        // The text has to be kept before Next, which clears it.
        node->text = tokenText_;
        Next();
        return node;
    }

    // Joins terms from left to right, so "10 - 4 - 3" is (10 - 4) - 3 = 3. It also consumes the
    // closing parenthesis that ends it, so its callers must not look for one.
    std::unique_ptr<TCalcNode> Expression() {
        auto left = Term();
        for (;;) {
            if (token_ == TCalcToken::Plus || token_ == TCalcToken::Minus) {
                const auto kind = token_ == TCalcToken::Plus ? TCalcNodeKind::Addition : TCalcNodeKind::Subtraction;
                Next();
                left = MakeCalcNode(kind, std::move(left), Term());
            } else if (token_ == TCalcToken::End) {
                // The end of the text is accepted inside an open parenthesis too; the count
                // checked in Read reveals it.
                return left;
            } else if (token_ == TCalcToken::RParen) {
                --openParens_;
                Next();
                return left;
            } else {
                Fail();
            }
        }
    }

    // All these operators share one level and group from left to right, comparisons included. So
    // "1 + 2 < 4" is 1 + (2 < 4) = 2, and "a > b и c > d" is ((a > b) и c) > d unless parentheses
    // say otherwise.
    static bool TermOperator(TCalcToken token, TCalcNodeKind& kind) {
        switch (token) {
        case TCalcToken::Mul: kind = TCalcNodeKind::Multiplication; return true;
        case TCalcToken::Div: kind = TCalcNodeKind::Division; return true;
        case TCalcToken::And: kind = TCalcNodeKind::And; return true;
        case TCalcToken::Or: kind = TCalcNodeKind::Or; return true;
        case TCalcToken::Mod: kind = TCalcNodeKind::Mod; return true;
        case TCalcToken::IntDiv: kind = TCalcNodeKind::Div; return true;
        case TCalcToken::LessEqual: kind = TCalcNodeKind::LessEqual; return true;
        case TCalcToken::GreaterEqual: kind = TCalcNodeKind::GreaterEqual; return true;
        case TCalcToken::NotEqual: kind = TCalcNodeKind::NotEqual; return true;
        case TCalcToken::Less: kind = TCalcNodeKind::Less; return true;
        case TCalcToken::Greater: kind = TCalcNodeKind::Greater; return true;
        case TCalcToken::Equal: kind = TCalcNodeKind::Equal; return true;
        default: return false;
        }
    }

    std::unique_ptr<TCalcNode> Term() {
        // The sign belongs to the whole term, and only at the start of the formula or right after "(".
        bool negate = false;
        // After any other token a sign is no sign: in "2 * -x" the minus reaches Primary, which
        // refuses it.
        if ((token_ == TCalcToken::Plus || token_ == TCalcToken::Minus) &&
            (previous_ == TCalcToken::End || previous_ == TCalcToken::LParen)) {
            negate = token_ == TCalcToken::Minus;
            Next();
        }
        auto left = Factor();
        TCalcNodeKind kind;
        while (TermOperator(token_, kind)) {
            Next();
            left = MakeCalcNode(kind, std::move(left), Factor());
        }
        // Negation comes after the loop so that it covers the whole product: "-x * y" is -(x * y),
        // but "-x + y" is (-x) + y.
        if (negate) left = MakeCalcNode(TCalcNodeKind::Negation, std::move(left));
        return left;
    }

    // Powers group from left to right: "2^3^2" is (2^3)^2 = 64. An exponent is a single number or
    // variable, with or without parentheses, so "2^(-1)" is read while "2^-1" and "2^(1+1)" are
    // refused.
    std::unique_ptr<TCalcNode> Factor() {
        auto left = Primary();
        while (token_ == TCalcToken::Pow) {
            Next();
            std::unique_ptr<TCalcNode> exponent;
            if (token_ == TCalcToken::Number || token_ == TCalcToken::Variable) {
                exponent = Leaf();
            } else if (token_ == TCalcToken::LParen) {
                // This pair of parentheses is matched on the spot and does not pass through
                // Expression, so openParens_ is left alone.
                Next();
                if (token_ != TCalcToken::Number && token_ != TCalcToken::Variable) Fail();
                exponent = Leaf();
                if (token_ != TCalcToken::RParen) Fail();
                Next();
            } else {
                Fail();
            }
            left = MakeCalcNode(TCalcNodeKind::Power, std::move(left), std::move(exponent));
        }
        return left;
    }

    std::unique_ptr<TCalcNode> Primary() {
        // Parentheses create no node, so the depth check in MakeCalcNode cannot see "((((". This
        // counter limits the recursion of the reader itself.
        if (++nesting_ > kMaxFormulaDepth) Fail();
        std::unique_ptr<TCalcNode> node;
        switch (token_) {
        case TCalcToken::LParen:
            ++openParens_;
            Next();
            node = Expression();
            break;
        case TCalcToken::Number:
        case TCalcToken::Variable:
            node = Leaf();
            break;
        case TCalcToken::Function: {
            // Copied before moving on, since a keyword inside the argument overwrites function_,
            // as sin does in "cos(sin(x))".
            const TCalcNodeKind kind = function_;
            Next();
            // The argument must be in parentheses: "sin x" is refused.
            if (token_ != TCalcToken::LParen) Fail();
            ++openParens_;
            Next();
            node = MakeCalcNode(kind, Expression());
            break;
        }
        default:
            Fail();
        }
        --nesting_;
        return node;
    }

    const QString& text_;
    const QStringList& variables_;
    const QChar separator_;
    qsizetype pos_ = 0;
    TCalcToken token_ = TCalcToken::End;
    TCalcToken previous_ = TCalcToken::End;
    QString tokenText_;
    int tokenIndex_ = -1;
    TCalcNodeKind function_ = TCalcNodeKind::Number;
    int openParens_ = 0;
    int nesting_ = 0;
};

// Integer operands are truncated toward zero; a value outside the 32-bit range has no integer meaning.
int TruncToInt32(double value) {
    const double truncated = std::trunc(value);
    // The condition is written as a negation so that NaN, for which both comparisons are false,
    // stops the formula too.
    if (!(truncated >= double(INT_MIN) && truncated <= double(INT_MAX))) throw TCalcAbort{};
    return int(truncated);
}

// Repeated squaring, one step per bit of the exponent. For 2^5 the bits 101 multiply in 2 and then
// 16, giving 32; a negative exponent takes the reciprocal at the end.
double IntPower(double base, int exponent) {
    // Negated as unsigned, which stays defined even for the smallest int.
    unsigned n = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
    double result = 1.0;
    while (n != 0) {
        if (n & 1u) result *= base;
        base *= base;
        n >>= 1;
    }
    return exponent < 0 ? 1.0 / result : result;
}

double CalcPower(double base, double exponent) {
    // Anything to the power 0 is 1, including 0^0.
    if (exponent == 0.0) return 1.0;
    if (base == 0.0 && exponent > 0.0) return 0.0;
    // An integral exponent is multiplied out, so that a negative base keeps a real power.
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= double(INT_MAX))
        return IntPower(base, int(exponent));
    // Only fractional or very large exponents get here. A negative base then has no real logarithm
    // and the result is NaN.
    return std::exp(exponent * std::log(base));
}

bool IsComparison(TCalcNodeKind kind) {
    return kind >= TCalcNodeKind::LessEqual && kind <= TCalcNodeKind::Equal;
}

double Evaluate(const TCalcNode& node, std::span<const double> values);

// Gives 1 or 0, except for a guard. With "x > 3", x = 5.7 yields 5 and x = 2 makes the whole
// formula 0; "3 < x" has the number on the left and yields 1 or 0. Parentheses leave no node, so
// "x > (3)" is a guard as well.
double EvaluateComparison(const TCalcNode& node, std::span<const double> values) {
    const double a = Evaluate(*node.first, values);
    const double b = Evaluate(*node.second, values);
    bool holds = false;
    switch (node.kind) {
    case TCalcNodeKind::LessEqual: holds = a <= b; break;
    case TCalcNodeKind::GreaterEqual: holds = a >= b; break;
    case TCalcNodeKind::NotEqual: holds = a != b; break;
    case TCalcNodeKind::Less: holds = a < b; break;
    case TCalcNodeKind::Greater: holds = a > b; break;
    default: holds = a == b; break;
    }
    // A value compared with a written number is a guard: it passes its whole part on, or stops the formula.
    const bool guard = node.second->kind == TCalcNodeKind::Number && node.first->kind != TCalcNodeKind::Number &&
                       !IsComparison(node.first->kind);
    if (!guard) return holds ? 1.0 : 0.0;
    if (!holds) throw TCalcAbort{};
    // A guard that holds still stops the formula when its value does not fit 32 bits.
    return TruncToInt32(a);
}

double Evaluate(const TCalcNode& node, std::span<const double> values) {
    const auto arg = [&] { return Evaluate(*node.first, values); };
    switch (node.kind) {
    case TCalcNodeKind::Number: return node.number;
    case TCalcNodeKind::Variable:
        // A variable without a value in the list counts as 0.
        return node.index >= 0 && size_t(node.index) < values.size() ? values[size_t(node.index)] : 0.0;
    case TCalcNodeKind::Negation: return -arg();
    case TCalcNodeKind::Addition: { const double a = arg(); return a + Evaluate(*node.second, values); }
    case TCalcNodeKind::Subtraction: { const double a = arg(); return a - Evaluate(*node.second, values); }
    case TCalcNodeKind::Multiplication: { const double a = arg(); return a * Evaluate(*node.second, values); }
    // Division by zero follows floating-point rules and gives an infinity or NaN; unlike mod and
    // div it does not stop the formula.
    case TCalcNodeKind::Division: { const double a = arg(); return a / Evaluate(*node.second, values); }
    case TCalcNodeKind::Power: { const double a = arg(); return CalcPower(a, Evaluate(*node.second, values)); }
    // Only values above 0 count as true. The second operand is skipped once the first decides, so
    // a guard in it cannot stop the formula then.
    case TCalcNodeKind::And: return arg() > 0.0 && Evaluate(*node.second, values) > 0.0 ? 1.0 : 0.0;
    case TCalcNodeKind::Or: return arg() > 0.0 || Evaluate(*node.second, values) > 0.0 ? 1.0 : 0.0;
    case TCalcNodeKind::Mod:
    case TCalcNodeKind::Div: {
        // Both operands are truncated first and the remainder takes the sign of the dividend: 7.9
        // mod 3 is 1, -7 mod 3 is -1 and -7 div 3 is -2.
        const long long a = TruncToInt32(arg());
        const long long b = TruncToInt32(Evaluate(*node.second, values));
        if (b == 0) throw TCalcAbort{};
        // In 64 bits, so that the smallest integer divided by -1 stays defined.
        return node.kind == TCalcNodeKind::Mod ? double(a % b) : double(a / b);
    }
    case TCalcNodeKind::LessEqual:
    case TCalcNodeKind::GreaterEqual:
    case TCalcNodeKind::NotEqual:
    case TCalcNodeKind::Less:
    case TCalcNodeKind::Greater:
    case TCalcNodeKind::Equal: return EvaluateComparison(node, values);
    case TCalcNodeKind::Cos: return std::cos(arg());
    case TCalcNodeKind::Sin: return std::sin(arg());
    case TCalcNodeKind::Tg: return std::tan(arg());
    case TCalcNodeKind::Ctg: return 1.0 / std::tan(arg());
    case TCalcNodeKind::Abs: return std::fabs(arg());
    case TCalcNodeKind::Sgn: { const double x = arg(); return x < 0.0 ? -1.0 : x > 0.0 ? 1.0 : 0.0; }
    case TCalcNodeKind::Sqrt: return std::sqrt(arg());
    case TCalcNodeKind::Ln: return std::log(arg());
    case TCalcNodeKind::Exp: return std::exp(arg());
    case TCalcNodeKind::ArcSin: return std::asin(arg());
    case TCalcNodeKind::ArcCos: return std::acos(arg());
    case TCalcNodeKind::ArcTg: return std::atan(arg());
    // This form runs continuously from pi down to 0: for -1 it gives 3/4 pi, where the arctangent
    // of the reciprocal would give -pi/4.
    case TCalcNodeKind::ArcCtg: return std::numbers::pi / 2.0 - std::atan(arg());
    case TCalcNodeKind::Sh: return std::sinh(arg());
    case TCalcNodeKind::Ch: return std::cosh(arg());
    case TCalcNodeKind::Th: return std::tanh(arg());
    case TCalcNodeKind::Cth: return 1.0 / std::tanh(arg());
    // The step includes zero, so heaviside(0) is 1.
    case TCalcNodeKind::Heaviside: return arg() >= 0.0 ? 1.0 : 0.0;
    }
    return 0.0;
}

}  // namespace

TCalcExpress::TCalcExpress() { SetFormula(QStringLiteral("0")); }

// Defined here because destroying the tree needs the complete TCalcNode, which only this source
// file has.
TCalcExpress::~TCalcExpress() = default;

void TCalcExpress::SetFormula(const QString& text) {
    // The old tree goes first, so after a syntax error Calculate returns 0 instead of the previous
    // formula's result.
    root_.reset();
    // The reader refers to formula_ and not to a copy, so the lower-cased text must be stored
    // before reading starts.
    formula_ = LowerLatin(text);
    bool balanced = false;
    try {
        root_ = TCalcReader(formula_, variables_).Read(balanced);
    } catch (const TCalcSyntaxError&) {
        // A wrong number is one more way of a wrong formula: the caller sees the formula's message only.
        throw ECalcExpressError(kFormulaError);
    }
    if (!balanced) throw ECalcExpressError(kFormulaError);
}

// The tree is not changed, so one formula can be computed repeatedly with different values. A
// result of 0 can also mean that a guard failed or an integer operation had no valid operands.
double TCalcExpress::Calculate(std::span<const double> values) const {
    if (!root_) return 0.0;
    try {
        return Evaluate(*root_, values);
    } catch (const TCalcAbort&) {
        return 0.0;
    }
}

}  // namespace materials
