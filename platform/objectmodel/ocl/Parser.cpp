#include "platform/objectmodel/ocl/Expression.h"

#include <algorithm>
#include <limits>

namespace om::ocl {

Error::Error(QString message, QString expression, int position)
    : message_(std::move(message)), expression_(std::move(expression)), position_(position) {
    utf8_ = message_.toUtf8();
}

namespace {

struct Token {
    enum class Type { End, Name, Integer, Real, Text, Symbol };
    Type type = Type::End;
    QString text;  // the name or symbol as written
    Value value;   // literals
    int position = 0;
};

// Names of operations whose arguments name classes: a bare name there is looked up as a class first.
bool TakesTypeArgument(const QString& lowerName) {
    return lowerName == u"oclistypeof" || lowerName == u"ocliskindof" || lowerName == u"oclastype" ||
           lowerName == u"safecast" || lowerName == u"filterontype";
}

bool IsClassOperation(const QString& lowerName) {
    return lowerName == u"allinstances" || lowerName == u"allloadedobjects" || lowerName == u"emptylist";
}

class ParserImpl {
public:
    explicit ParserImpl(const QString& text) : text_(text) { advance(); }

    std::unique_ptr<Node> parseAll() {
        auto root = expression();
        if (tok_.type != Token::Type::End) fail(tok_.position, QStringLiteral("unexpected '%1'").arg(tok_.text));
        return root;
    }

private:
    // Lexer ---------------------------------------------------------------------------------------------

    [[noreturn]] void fail(int position, const QString& what) const {
        throw ParseError(QStringLiteral("Syntax error at position %1 of expression \"%2\": %3")
                             .arg(position + 1)
                             .arg(text_, what),
                         text_, position + 1);
    }

    QChar at(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }

    void advance() {
        while (pos_ < text_.size() && (text_[pos_].isSpace() || text_[pos_] == QChar(0))) ++pos_;
        tok_ = Token{};
        tok_.position = int(pos_);
        if (pos_ >= text_.size()) {
            tok_.text = QStringLiteral("end of expression");
            return;
        }
        const QChar c = text_[pos_];
        if (c.isLetter() || c == u'_') {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && (text_[pos_].isLetterOrNumber() || text_[pos_] == u'_')) ++pos_;
            tok_.type = Token::Type::Name;
            tok_.text = text_.mid(start, pos_ - start);
            return;
        }
        if (c.isDigit()) return number();
        if (c == u'\'') return textLiteral();
        static const char* const pairs[] = {"->", "<>", "<=", ">="};
        for (const char* p : pairs) {
            if (c == QLatin1Char(p[0]) && at(pos_ + 1) == QLatin1Char(p[1])) {
                tok_.type = Token::Type::Symbol;
                tok_.text = QString::fromLatin1(p);
                pos_ += 2;
                return;
            }
        }
        if (QStringLiteral(".(),|=<>+-*/:").contains(c)) {
            tok_.type = Token::Type::Symbol;
            tok_.text = QString(c);
            ++pos_;
            return;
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
        if ((at(pos_) == u'e' || at(pos_) == u'E') &&
            (at(pos_ + 1).isDigit() || ((at(pos_ + 1) == u'+' || at(pos_ + 1) == u'-') && at(pos_ + 2).isDigit()))) {
            real = true;
            pos_ += 2;
            while (at(pos_).isDigit()) ++pos_;
        }
        const QString digits = text_.mid(start, pos_ - start);
        bool ok = false;
        if (real) {
            tok_.type = Token::Type::Real;
            tok_.value = digits.toDouble(&ok);
        } else {
            tok_.type = Token::Type::Integer;
            tok_.value = digits.toLongLong(&ok);
        }
        if (!ok) fail(int(start), QStringLiteral("number %1 out of range").arg(digits));
        tok_.text = digits;
    }

    // 'text': a backslash escapes a quote or a backslash; any other backslash stands for itself, so that
    // '\ '.subString(1,1) is a backslash.
    void textLiteral() {
        const qsizetype start = pos_++;
        QString out;
        for (;;) {
            if (pos_ >= text_.size()) fail(int(start), QStringLiteral("text literal not closed"));
            const QChar c = text_[pos_];
            if (c == u'\'') {
                ++pos_;
                break;
            }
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
        tok_.text = text_.mid(start, pos_ - start);
    }

    bool isSymbol(const char* s) const { return tok_.type == Token::Type::Symbol && tok_.text == QLatin1String(s); }
    bool isKeyword(const char* k) const {
        return tok_.type == Token::Type::Name && tok_.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    void expectSymbol(const char* s) {
        if (!isSymbol(s)) fail(tok_.position, QStringLiteral("'%1' expected, found '%2'").arg(QLatin1String(s), tok_.text));
        advance();
    }
    void expectKeyword(const char* k) {
        if (!isKeyword(k)) fail(tok_.position, QStringLiteral("'%1' expected, found '%2'").arg(QLatin1String(k), tok_.text));
        advance();
    }

    // Look ahead without consuming: the saved lexer state is restored afterwards.
    template <class F>
    bool peek(F&& test) {
        const Token saved = tok_;
        const qsizetype savedPos = pos_;
        bool result = false;
        try {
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
            if (++p.depth_ > 2000) p.fail(p.tok_.position, QStringLiteral("expression nested too deeply"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    // Long operator or navigation chains ("a+a+a+...") build trees as deep as they are long; a tree deeper
    // than evaluation may recurse is refused here.
    std::unique_ptr<Node> measured(std::unique_ptr<Node> n) {
        int below = 0;
        if (n->receiver) below = n->receiver->depth;
        for (const auto& a : n->args) below = std::max(below, a->depth);
        n->depth = below + 1;
        if (n->depth > 1000) fail(n->position, QStringLiteral("expression nested too deeply"));
        return n;
    }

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

    std::unique_ptr<Node> expression() { return level(0); }

    // Levels, loosest first: or xor implies | and | = <> | < > <= >= | + - | * / div mod.
    std::unique_ptr<Node> level(int n) {
        DepthGuard guard(*this);
        if (n == 5) return unary();
        auto left = level(n + 1);
        for (;;) {
            QString op;
            if (n == 0 && (isKeyword("or") || isKeyword("xor") || isKeyword("implies"))) op = tok_.text.toLower();
            else if (n == 1 && isKeyword("and")) op = QStringLiteral("and");
            else if (n == 2 && (isSymbol("=") || isSymbol("<>"))) op = tok_.text;
            else if (n == 3 && (isSymbol("<") || isSymbol(">") || isSymbol("<=") || isSymbol(">="))) op = tok_.text;
            else if (n == 4 && (isSymbol("+") || isSymbol("-"))) op = tok_.text;
            if (op.isEmpty()) break;
            const int position = tok_.position;
            advance();
            left = binary(op, position, std::move(left), level(n + 1));
        }
        return left;
    }

    std::unique_ptr<Node> multiplicative() {
        auto left = unaryOperand();
        for (;;) {
            QString op;
            if (isSymbol("*") || isSymbol("/")) op = tok_.text;
            else if (isKeyword("div") || isKeyword("mod")) op = tok_.text.toLower();
            if (op.isEmpty()) break;
            const int position = tok_.position;
            advance();
            left = binary(op, position, std::move(left), unaryOperand());
        }
        return left;
    }

    // Multiplicative operators bind tighter than additive ones; "not" and "-" tighter still.
    std::unique_ptr<Node> unary() { return multiplicative(); }

    std::unique_ptr<Node> unaryOperand() {
        DepthGuard guard(*this);
        if (isKeyword("not") || isSymbol("-")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Unary;
            n->position = tok_.position;
            n->name = tok_.text.toLower();
            n->lowerName = n->name;
            advance();
            n->args.push_back(unaryOperand());
            return measured(std::move(n));
        }
        return postfix(primary());
    }

    std::unique_ptr<Node> postfix(std::unique_ptr<Node> left) {
        while (isSymbol(".") || isSymbol("->")) {
            const bool arrow = isSymbol("->");
            advance();
            if (tok_.type != Token::Type::Name) fail(tok_.position, QStringLiteral("name of a member or operation expected, found '%1'").arg(tok_.text));
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Call;
            n->arrow = arrow;
            n->position = tok_.position;
            n->name = tok_.text;
            n->lowerName = n->name.toLower();
            n->receiver = std::move(left);
            advance();
            if (isSymbol("(")) arguments(*n);
            // T.allInstances, T->emptyList: the receiver names a class even where a member has its name.
            if (IsClassOperation(n->lowerName) && n->receiver->kind == Node::Kind::Name) n->receiver->preferType = true;
            left = measured(std::move(n));
        }
        return left;
    }

    void arguments(Node& call) {
        DepthGuard guard(*this);
        expectSymbol("(");
        call.parens = true;
        // An iterator variable: select(x | ...) or select(x : T | ...).
        if (tok_.type == Token::Type::Name) {
            const QString name = tok_.text;
            const bool declared = peek([&] {
                advance();
                if (isSymbol("|")) return true;
                if (!isSymbol(":")) return false;
                advance();
                if (tok_.type != Token::Type::Name) return false;
                advance();
                return isSymbol("|");
            });
            if (declared) {
                call.iteratorVariable = name;
                while (!isSymbol("|")) advance();
                advance();
            }
        }
        if (isSymbol(")")) {
            advance();
            return;
        }
        for (;;) {
            auto arg = expression();
            if (TakesTypeArgument(call.lowerName) && arg->kind == Node::Kind::Name) arg->preferType = true;
            call.args.push_back(std::move(arg));
            if (isSymbol(",")) {
                advance();
                continue;
            }
            expectSymbol(")");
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
            if (isSymbol("(")) {
                advance();
                auto inner = expression();
                expectSymbol(")");
                return inner;
            }
            fail(tok_.position, QStringLiteral("operand expected, found '%1'").arg(tok_.text));
        case Token::Type::End:
            fail(tok_.position, QStringLiteral("operand expected, found end of expression"));
        case Token::Type::Name:
            break;
        }
        if (isKeyword("true") || isKeyword("false")) {
            n->kind = Node::Kind::Literal;
            n->value = isKeyword("true");
            advance();
            return n;
        }
        if (isKeyword("nil") || isKeyword("null")) {
            n->kind = Node::Kind::Literal;
            advance();
            return n;
        }
        if (isKeyword("self")) {
            n->kind = Node::Kind::Self;
            advance();
            return n;
        }
        if (isKeyword("if")) {
            advance();
            n->kind = Node::Kind::If;
            n->args.push_back(expression());
            expectKeyword("then");
            n->args.push_back(expression());
            expectKeyword("else");
            n->args.push_back(expression());
            expectKeyword("endif");
            return measured(std::move(n));
        }
        static const char* const reserved[] = {"then", "else", "endif", "and", "or", "xor", "implies", "div", "mod"};
        for (const char* r : reserved)
            if (isKeyword(r)) fail(tok_.position, QStringLiteral("operand expected, found '%1'").arg(tok_.text));
        n->name = tok_.text;
        n->lowerName = n->name.toLower();
        advance();
        if (isSymbol("(")) {
            n->kind = Node::Kind::Call;
            arguments(*n);
        } else {
            n->kind = Node::Kind::Name;
        }
        return measured(std::move(n));
    }

    const QString& text_;
    qsizetype pos_ = 0;
    Token tok_;
    int depth_ = 0;
};

}  // namespace

std::shared_ptr<const Expression> Parse(const QString& text) {
    ParserImpl parser(text);
    auto root = parser.parseAll();
    return std::make_shared<const Expression>(text, std::move(root));
}

}  // namespace om::ocl
