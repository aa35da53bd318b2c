/*
 * Turns the text of an expression into a tree of nodes, or throws a ParseError with the position
 * and the text. Parse creates a ParserImpl, whose constructor reads the first token, and then
 * calls parseAll. advance leaves one token at a time in tok_; the grammar methods look at it and
 * call advance again to consume it. operands joins what unaryOperand delivers by the strength of
 * the operators, and primary, postfix and arguments come back to expression for nested parts. Two
 * limits apply: depth_ bounds the recursion of the parser, and the depth kept in the nodes bounds
 * the height of the tree.
 */
#include "platform/objectmodel/ocl/Expression.h"
#include "platform/objectmodel/Model.h"

#include <algorithm>
#include <limits>

namespace om::ocl {

Error::Error(QString message, QString expression, int position)
    : message_(std::move(message)), expression_(std::move(expression)), position_(position) {
    // Taken from the member, because the constructor's parameter has been moved from by now.
    utf8_ = message_.toUtf8();
}

namespace {

// Symbols and keywords are told apart when a token is read, so that the parser compares numbers, not texts.
enum class Symbol : quint8 {
    None, Arrow, NotEqual, LessEqual, GreaterEqual, Dot, OpenParen, CloseParen, Comma, Bar, Equal, Less, Greater,
    Plus, Minus, Times, Divide, Colon
};
enum class Keyword : quint8 { None, Or, Xor, Implies, And, Div, Mod, Not, True, False, Nil, Null, Self, If, Then, Else, Endif };

// The text is a view into the expression and not a copy, so a token can be used only while that
// string lives. Copying a token, as peek does, copies the value but shares the characters.
struct Token {
    enum class Type { End, Name, Integer, Real, Text, Symbol };
    Type type = Type::End;
    Symbol symbol = Symbol::None;
    Keyword keyword = Keyword::None;  // a name that is a keyword in any case
    QStringView text;  // the name, symbol or literal as written
    Value value;       // literals
    int position = 0;
};

// The texts operator nodes carry: symbols as written, keywords in lower case.
QString SymbolText(Symbol s) {
    switch (s) {
    case Symbol::Arrow: return QStringLiteral("->");
    case Symbol::NotEqual: return QStringLiteral("<>");
    case Symbol::LessEqual: return QStringLiteral("<=");
    case Symbol::GreaterEqual: return QStringLiteral(">=");
    case Symbol::Dot: return QStringLiteral(".");
    case Symbol::OpenParen: return QStringLiteral("(");
    case Symbol::CloseParen: return QStringLiteral(")");
    case Symbol::Comma: return QStringLiteral(",");
    case Symbol::Bar: return QStringLiteral("|");
    case Symbol::Equal: return QStringLiteral("=");
    case Symbol::Less: return QStringLiteral("<");
    case Symbol::Greater: return QStringLiteral(">");
    case Symbol::Plus: return QStringLiteral("+");
    case Symbol::Minus: return QStringLiteral("-");
    case Symbol::Times: return QStringLiteral("*");
    case Symbol::Divide: return QStringLiteral("/");
    case Symbol::Colon: return QStringLiteral(":");
    case Symbol::None: break;
    }
    return {};
}

struct KeywordName {
    Keyword keyword;
    QStringView name;
};
// The names must be in lower case: KeywordText copies them into the operator nodes, and
// unaryOperand takes the result as lowerName without lowering it.
constexpr KeywordName kKeywords[] = {
    {Keyword::Or, u"or"},       {Keyword::Xor, u"xor"},     {Keyword::Implies, u"implies"}, {Keyword::And, u"and"},
    {Keyword::Div, u"div"},     {Keyword::Mod, u"mod"},     {Keyword::Not, u"not"},         {Keyword::True, u"true"},
    {Keyword::False, u"false"}, {Keyword::Nil, u"nil"},     {Keyword::Null, u"null"},       {Keyword::Self, u"self"},
    {Keyword::If, u"if"},       {Keyword::Then, u"then"},   {Keyword::Else, u"else"},       {Keyword::Endif, u"endif"},
};

QString KeywordText(Keyword k) {
    for (const auto& known : kKeywords)
        if (known.keyword == k) return known.name.toString();
    return {};
}

// The keyword a name spells in any case: keywords compare as the model's names do (by case folding, which also
// folds a few letters outside Latin: "ſelf" is self).
Keyword KeywordOf(QStringView name) {
    // The bounds come from "or" and "if" with 2 characters and "implies" with 7. A longer keyword
    // added to kKeywords is not found until the upper bound is raised.
    if (name.size() < 2 || name.size() > 7) return Keyword::None;  // as long as the keywords
    for (const auto& known : kKeywords)
        if (NameEqual()(name, known.name)) return known.keyword;
    return Keyword::None;
}

// A name in lower case. Names of ASCII characters are lowered here, sharing the name when it has no capital
// (most have none); any other as Qt lowers it.
QString Lowered(const QString& name) {
    bool capital = false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80) return name.toLower();
        capital = capital || LowerAscii(u) != u;
    }
    if (!capital) return name;
    // Left uninitialized because the loop below writes every position; lowering ASCII keeps the
    // length.
    QString lower(name.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    for (const QChar c : name) *out++ = QChar(LowerAscii(c.unicode()));
    return lower;
}

// Names of operations whose arguments name classes: a bare name there is looked up as a class first.
bool TakesTypeArgument(const QString& lowerName) {
    return lowerName == u"oclistypeof" || lowerName == u"ocliskindof" || lowerName == u"oclastype" ||
           lowerName == u"safecast" || lowerName == u"filterontype";
}

// Operations whose receiver is a class. postfix sets preferType on a bare name before them, so
// that T.allInstances finds the class. The names compare in lower case, so callers must pass
// lowerName.
bool IsClassOperation(const QString& lowerName) {
    return lowerName == u"allinstances" || lowerName == u"allloadedobjects" || lowerName == u"emptylist";
}

class ParserImpl {
public:
    // Reads the first token at once, as each grammar method expects its token to be in tok_
    // already. An unreadable first character therefore throws from the constructor. Only a
    // reference to the text is kept, so the string must outlive the parser.
    explicit ParserImpl(const QString& text) : text_(text) { advance(); }

    std::unique_ptr<Node> parseAll() {
        auto root = expression();
        // A complete expression may be followed by nothing: "1 2" stops after the 1 and fails on
        // '2'.
        if (tok_.type != Token::Type::End) fail(tok_.position, QStringLiteral("unexpected '%1'").arg(shown()));
        return root;
    }

private:
    // Lexer ---------------------------------------------------------------------------------------------

    [[noreturn]] void fail(int position, const QString& what) const {
        // Positions count from 0 inside the parser and from 1 in the error. The expression and the
        // detail go into one arg call, which fills both places in a single pass; with separate
        // calls a "%3" inside the expression would be taken for a placeholder.
        throw ParseError(QStringLiteral("Syntax error at position %1 of expression \"%2\": %3")
                             .arg(position + 1)
                             .arg(text_, what),
                         text_, position + 1);
    }

    // The token as messages name it.
    QString shown() const { return tok_.type == Token::Type::End ? QStringLiteral("end of expression") : tok_.text.toString(); }

    // Past the end this gives a null character, which is no digit and equals none of the
    // characters tested for, so looking ahead needs no bounds check.
    QChar at(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }

    void symbol(Symbol s, qsizetype length) {
        tok_.type = Token::Type::Symbol;
        tok_.symbol = s;
        tok_.text = QStringView(text_).mid(pos_, length);
        pos_ += length;
    }

    // Characters of ASCII are told apart here, others by their Unicode category.
    static bool IsSpace(char16_t u) {
        // 9 to 13 are the tab, the line breaks and their neighbours. A null character counts as
        // space too, so it is skipped and not reported as unexpected.
        return u == u' ' || (u >= 9 && u <= 13) || u == 0 || (u >= 0x80 && QChar(u).isSpace());
    }
    // Judges one UTF-16 unit at a time, so a letter outside the Basic Multilingual Plane, held as
    // two surrogates, is not part of a name.
    static bool IsNameCharacter(char16_t u) {
        if (u < 0x80) return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        return QChar(u).isLetterOrNumber();
    }

    void advance() {
        const QChar* chars = text_.constData();
        const qsizetype size = text_.size();
        while (pos_ < size && IsSpace(chars[pos_].unicode())) ++pos_;
        // Every field is reset before the next token is read, so no keyword or literal of the last
        // one shows through. Whoever needs the value must copy it before calling advance, as
        // primary does.
        tok_.type = Token::Type::End;
        tok_.symbol = Symbol::None;
        tok_.keyword = Keyword::None;
        tok_.text = QStringView();
        if (!tok_.value.isNil()) tok_.value = Value();
        tok_.position = int(pos_);
        if (pos_ >= size) return;
        const QChar c = text_[pos_];
        if (c.isLetter() || c == u'_') {
            const qsizetype start = pos_;
            while (pos_ < size && IsNameCharacter(chars[pos_].unicode())) ++pos_;
            tok_.type = Token::Type::Name;
            tok_.text = QStringView(text_).mid(start, pos_ - start);
            tok_.keyword = KeywordOf(tok_.text);
            return;
        }
        if (c.isDigit()) return number();
        const QChar next = at(pos_ + 1);
        switch (c.unicode()) {
        case u'\'': return textLiteral();
        case u'-': return next == u'>' ? symbol(Symbol::Arrow, 2) : symbol(Symbol::Minus, 1);
        case u'<':
            if (next == u'>') return symbol(Symbol::NotEqual, 2);
            return next == u'=' ? symbol(Symbol::LessEqual, 2) : symbol(Symbol::Less, 1);
        case u'>': return next == u'=' ? symbol(Symbol::GreaterEqual, 2) : symbol(Symbol::Greater, 1);
        case u'.': return symbol(Symbol::Dot, 1);
        case u'(': return symbol(Symbol::OpenParen, 1);
        case u')': return symbol(Symbol::CloseParen, 1);
        case u',': return symbol(Symbol::Comma, 1);
        case u'|': return symbol(Symbol::Bar, 1);
        case u'=': return symbol(Symbol::Equal, 1);
        case u'+': return symbol(Symbol::Plus, 1);
        case u'*': return symbol(Symbol::Times, 1);
        case u'/': return symbol(Symbol::Divide, 1);
        case u':': return symbol(Symbol::Colon, 1);
        default: break;
        }
        fail(int(pos_), QStringLiteral("unexpected character '%1'").arg(c));
    }

    void number() {
        const qsizetype start = pos_;
        while (at(pos_).isDigit()) ++pos_;
        bool real = false;
        // "1.5" is a real; "1.asString" is an integer followed by a call.
        if (at(pos_) == u'.' && at(pos_ + 1).isDigit()) {
            real = true;
            ++pos_;
            while (at(pos_).isDigit()) ++pos_;
        }
        // The e belongs to the number only when digits follow, with or without a sign: "1e5" is a
        // real, while "1else" is the integer 1 and the keyword else.
        if ((at(pos_) == u'e' || at(pos_) == u'E') &&
            (at(pos_ + 1).isDigit() || ((at(pos_ + 1) == u'+' || at(pos_ + 1) == u'-') && at(pos_ + 2).isDigit()))) {
            real = true;
            // Skips the e and the sign or first digit after it, whose presence was just tested;
            // the loop takes the rest.
            pos_ += 2;
            while (at(pos_).isDigit()) ++pos_;
        }
        const QStringView digits = QStringView(text_).mid(start, pos_ - start);
        bool ok = false;
        if (real) {
            tok_.type = Token::Type::Real;
            tok_.value = digits.toDouble(&ok);
        } else {
            tok_.type = Token::Type::Integer;
            // A minus sign is a token of its own and not part of the literal, so the largest
            // integer that can be written is 9223372036854775807, with or without a minus before
            // it.
            tok_.value = digits.toLongLong(&ok);
        }
        if (!ok) fail(int(start), QStringLiteral("number %1 out of range").arg(digits));
        tok_.text = digits;
    }

    // 'text': a backslash escapes a quote or a backslash; any other backslash stands for itself, so that
    // '\ '.subString(1,1) is a backslash.
    void textLiteral() {
        // The start is kept so that a literal without an end is reported at its opening quote.
        const qsizetype start = pos_++;
        QString out;
        for (;;) {
            if (pos_ >= text_.size()) fail(int(start), QStringLiteral("text literal not closed"));
            const QChar c = text_[pos_];
            if (c == u'\'') {
                ++pos_;
                break;
            }
            // '\' is not closed, since the quote behind the backslash is taken as escaped; a text
            // of one backslash is written '\\'.
            if (c == u'\\' && (at(pos_ + 1) == u'\'' || at(pos_ + 1) == u'\\')) {
                out += at(pos_ + 1);
                pos_ += 2;
                continue;
            }
            out += c;
            ++pos_;
        }
        tok_.type = Token::Type::Text;
        tok_.value = out;
        tok_.text = QStringView(text_).mid(start, pos_ - start);
    }

    bool isSymbol(Symbol s) const { return tok_.type == Token::Type::Symbol && tok_.symbol == s; }
    bool isKeyword(Keyword k) const { return tok_.type == Token::Type::Name && tok_.keyword == k; }
    void expectSymbol(Symbol s) {
        if (!isSymbol(s)) fail(tok_.position, QStringLiteral("'%1' expected, found '%2'").arg(SymbolText(s), shown()));
        advance();
    }
    void expectKeyword(Keyword k) {
        if (!isKeyword(k)) fail(tok_.position, QStringLiteral("'%1' expected, found '%2'").arg(KeywordText(k), shown()));
        advance();
    }

    // Look ahead without consuming: the saved lexer state is restored afterwards.
    template <class F>
    bool peek(F&& test) {
        const Token saved = tok_;
        const qsizetype savedPos = pos_;
        bool result = false;
        try {
            // Reading ahead can meet a character that advance refuses. That counts as "no" here
            // and is not lost: the lexer state goes back, and the same error is thrown when
            // parsing gets there.
            result = test();
        } catch (const ParseError&) {
            result = false;
        }
        tok_ = saved;
        pos_ = savedPos;
        return result;
    }

    // Parser ---------------------------------------------------------------------------------------------

    struct DepthGuard {
        ParserImpl& p;
        explicit DepthGuard(ParserImpl& parser) : p(parser) {
            // Bounds the recursion of the parser itself, which measured cannot do, as parentheses
            // leave no node in the tree. Each nested pair takes three steps, one each in operands,
            // unaryOperand and primary, so the limit lies at about 660 pairs. When fail throws
            // here the destructor does not run, but the parse is given up anyway.
            if (++p.depth_ > 2000) p.fail(p.tok_.position, QStringLiteral("expression nested too deeply"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    // Long operator or navigation chains ("a+a+a+...") build trees as deep as they are long; a tree deeper
    // than evaluation may recurse is refused here.
    std::unique_ptr<Node> measured(std::unique_ptr<Node> n) {
        // The depth is one more than that of the deepest child, so call this only when the
        // receiver and the arguments are attached. In a+b+c each name has depth 1, a+b has 2 and
        // the whole 3; a chain of 1001 names is thus refused.
        int below = 0;
        if (n->receiver) below = n->receiver->depth;
        for (const auto& a : n->args) below = std::max(below, a->depth);
        n->depth = below + 1;
        if (n->depth > 1000) fail(n->position, QStringLiteral("expression nested too deeply"));
        return n;
    }

    // The operands go into args, left one first, and receiver stays empty. The position is that of
    // the operator, so errors about the node point there.
    std::unique_ptr<Node> binary(const QString& op, int position, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->name = op;
        n->lowerName = op.toLower();
        n->position = position;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return measured(std::move(n));
    }

    std::unique_ptr<Node> expression() { return operands(0); }

    // How tightly the current token binds as an operator between two operands, loosest first: or xor implies |
    // and | = <> | < > <= >= | + - | * / div mod; -1 when it is none. "not" and "-" before an operand bind
    // tighter still.
    int binding() const {
        if (tok_.type == Token::Type::Name) {
            switch (tok_.keyword) {
            // These three share one level and join from the left: "a or b implies c" is (a or b)
            // implies c.
            case Keyword::Or: case Keyword::Xor: case Keyword::Implies: return 0;
            case Keyword::And: return 1;
            case Keyword::Div: case Keyword::Mod: return 5;
            default: return -1;
            }
        }
        if (tok_.type != Token::Type::Symbol) return -1;
        switch (tok_.symbol) {
        case Symbol::Equal: case Symbol::NotEqual: return 2;
        case Symbol::Less: case Symbol::Greater: case Symbol::LessEqual: case Symbol::GreaterEqual: return 3;
        case Symbol::Plus: case Symbol::Minus: return 4;
        case Symbol::Times: case Symbol::Divide: return 5;
        default: return -1;
        }
    }

    // Operands joined by operators that bind at least as tightly as `loosest`, each joining to the left.
    std::unique_ptr<Node> operands(int loosest) {
        DepthGuard guard(*this);
        auto left = unaryOperand();
        // The right side accepts only operators that bind tighter than the current one. In 1-2-3
        // the right side operands(5) reads 2 and stops at the second minus, which binds at 4, so
        // the loop builds (1-2)-3. In 2+3*4 it goes on through the times sign and gives 2+(3*4).
        // The -1 for no operator ends the loop, as loosest is at least 0.
        for (int bound = binding(); bound >= loosest; bound = binding()) {
            const QString op = tok_.type == Token::Type::Name ? KeywordText(tok_.keyword) : SymbolText(tok_.symbol);
            const int position = tok_.position;
            advance();
            left = binary(op, position, std::move(left), operands(bound + 1));
        }
        return left;
    }

    std::unique_ptr<Node> unaryOperand() {
        DepthGuard guard(*this);
        if (isKeyword(Keyword::Not) || isSymbol(Symbol::Minus)) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->position = tok_.position;
            n->name = isSymbol(Symbol::Minus) ? SymbolText(Symbol::Minus) : KeywordText(Keyword::Not);
            n->lowerName = n->name;
            advance();
            // Calling itself allows "not not a". The operand takes its navigation along but no
            // binary operator: -3.abs is -(3.abs) and gives -3, while "not a = b" is (not a) = b.
            n->args.push_back(unaryOperand());
            return measured(std::move(n));
        }
        return postfix(primary());
    }

    std::unique_ptr<Node> postfix(std::unique_ptr<Node> left) {
        while (isSymbol(Symbol::Dot) || isSymbol(Symbol::Arrow)) {
            const bool arrow = isSymbol(Symbol::Arrow);
            advance();
            // The keyword is not looked at, so after a dot or an arrow a member may be named like
            // one, such as a.div.
            if (tok_.type != Token::Type::Name) fail(tok_.position, QStringLiteral("name of a member or operation expected, found '%1'").arg(shown()));
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Call;
            n->arrow = arrow;
            n->position = tok_.position;
            n->name = tok_.text.toString();
            n->lowerName = Lowered(n->name);
            n->receiver = std::move(left);
            advance();
            if (isSymbol(Symbol::OpenParen)) arguments(*n);
            // T.allInstances, T->emptyList: the receiver names a class even where a member has its name.
            if (IsClassOperation(n->lowerName) && n->receiver->kind == Node::Kind::Name) n->receiver->preferType = true;
            left = measured(std::move(n));
        }
        return left;
    }

    void arguments(Node& call) {
        DepthGuard guard(*this);
        expectSymbol(Symbol::OpenParen);
        call.parens = true;
        // An iterator variable: select(x | ...) or select(x : T | ...).
        if (tok_.type == Token::Type::Name) {
            const QStringView name = tok_.text;
            // A name at the start may be a variable or the beginning of the first argument, as in
            // select(x | ...) and select(x.y); only the bar decides, so nothing is consumed until
            // it is seen.
            const bool declared = peek([&] {
                advance();
                if (isSymbol(Symbol::Bar)) return true;
                if (!isSymbol(Symbol::Colon)) return false;
                advance();
                if (tok_.type != Token::Type::Name) return false;
                advance();
                return isSymbol(Symbol::Bar);
            });
            if (declared) {
                // Moves on behind the bar, which peek has shown to follow, so the loop below ends.
                // In "x : T |" the type T is read over and not kept in the node.
                call.iteratorVariable = name.toString();
                while (!isSymbol(Symbol::Bar)) advance();
                advance();
            }
        }
        if (isSymbol(Symbol::CloseParen)) {
            advance();
            return;
        }
        for (;;) {
            auto arg = expression();
            // A name in parentheses is marked too, since primary gives back the inner node; a path
            // such as a.b is not.
            if (TakesTypeArgument(call.lowerName) && arg->kind == Node::Kind::Name) arg->preferType = true;
            call.args.push_back(std::move(arg));
            if (isSymbol(Symbol::Comma)) {
                advance();
                continue;
            }
            expectSymbol(Symbol::CloseParen);
            return;
        }
    }

    std::unique_ptr<Node> primary() {
        DepthGuard guard(*this);
        auto n = std::make_unique<Node>();
        n->position = tok_.position;
        switch (tok_.type) {
        case Token::Type::Integer:
        case Token::Type::Real:
        case Token::Type::Text:
            n->kind = Node::Kind::Literal;
            n->value = tok_.value;
            advance();
            return n;
        case Token::Type::Symbol:
            if (isSymbol(Symbol::OpenParen)) {
                advance();
                auto inner = expression();
                expectSymbol(Symbol::CloseParen);
                return inner;
            }
            fail(tok_.position, QStringLiteral("operand expected, found '%1'").arg(shown()));
        case Token::Type::End:
            fail(tok_.position, QStringLiteral("operand expected, found end of expression"));
        case Token::Type::Name:
            break;
        }
        if (isKeyword(Keyword::True) || isKeyword(Keyword::False)) {
            n->kind = Node::Kind::Literal;
            n->value = isKeyword(Keyword::True);
            advance();
            return n;
        }
        if (isKeyword(Keyword::Nil) || isKeyword(Keyword::Null)) {
            n->kind = Node::Kind::Literal;
            advance();
            return n;
        }
        if (isKeyword(Keyword::Self)) {
            n->kind = Node::Kind::Self;
            advance();
            return n;
        }
        if (isKeyword(Keyword::If)) {
            // The condition and the two branches become args 0, 1 and 2. The else branch and endif
            // are required, so nested ifs leave no doubt about which one an else belongs to.
            advance();
            n->kind = Node::Kind::If;
            n->args.push_back(expression());
            expectKeyword(Keyword::Then);
            n->args.push_back(expression());
            expectKeyword(Keyword::Else);
            n->args.push_back(expression());
            expectKeyword(Keyword::Endif);
            return measured(std::move(n));
        }
        // Without this test a misplaced keyword, as in "1 + then", would pass as the name of a
        // member. "not" cannot arrive here, because unaryOperand has taken it before.
        switch (tok_.keyword) {
        case Keyword::Then: case Keyword::Else: case Keyword::Endif: case Keyword::And: case Keyword::Or:
        case Keyword::Xor: case Keyword::Implies: case Keyword::Div: case Keyword::Mod:
            fail(tok_.position, QStringLiteral("operand expected, found '%1'").arg(shown()));
        default:
            break;
        }
        n->name = tok_.text.toString();
        n->lowerName = Lowered(n->name);
        advance();
        if (isSymbol(Symbol::OpenParen)) {
            n->kind = Node::Kind::Call;
            arguments(*n);
        } else {
            n->kind = Node::Kind::Name;
        }
        return measured(std::move(n));
    }

    const QString& text_;
    // Stands just behind the current token, so pos_ and tok_ belong together and must be saved and
    // restored as a pair.
    qsizetype pos_ = 0;
    Token tok_;
    int depth_ = 0;
};

}  // namespace

// The parser refers to the caller's text only during this call; the Expression is given the text
// and takes over the tree. On a syntax error the ParseError passes through and no partial tree is
// returned.
std::shared_ptr<const Expression> Parse(const QString& text) {
    ParserImpl parser(text);
    auto root = parser.parseAll();
    return std::make_shared<const Expression>(text, std::move(root));
}

}  // namespace om::ocl
