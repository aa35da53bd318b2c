#pragma once

#include "platform/objectmodel/ocl/ObjectModel.h"
#include "platform/objectmodel/ocl/Value.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace om::ocl {

struct Operation;

// Every failure of parsing or evaluating an expression. The message names the expression and, where it
// is known, the position (1-based character index) at which the problem was found.
class Error : public std::exception {
public:
    Error(QString message, QString expression, int position);
    const QString& message() const { return message_; }
    const QString& expression() const { return expression_; }
    int position() const { return position_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString expression_;
    int position_;
    QByteArray utf8_;
};

class ParseError : public Error {
public:
    using Error::Error;
};

class EvalError : public Error {
public:
    using Error::Error;
};

// What the evaluation of a name or call found, kept for the next one.
struct NodeCache {
    // The member the name resolved to for the last class seen: expressions are evaluated over many objects of
    // the same class, so one lookup serves them all.
    quint64 model = 0;  // the serial of the model it was found in
    ClassRef cls;
    MemberRef member;
    bool exact = false;  // the member's name is written in its exact case
    // The operations the name denotes, looked up once per registry state.
    const void* registry = nullptr;
    quint64 generation = 0;
    const Operation* valueOp = nullptr;
    const Operation* collectionOp = nullptr;
    bool iterator = false;
};

// A node of the syntax tree. One structure for every kind keeps the tree small and the parser simple.
struct Node {
    enum class Kind {
        Literal,   // value
        Self,      // self
        Name,      // name: iterator variable, external variable, member of the implicit object or a class
        Call,      // receiver (null: the implicit object) name args; arrow: '->', else '.'
        Unary,     // op child[0]
        Binary,    // op child[0] child[1]
        If,        // child[0] then child[1] else child[2]
    };
    Kind kind = Kind::Literal;
    int position = 0;  // 0-based index of the node's first character in the text
    int depth = 1;     // height of the subtree: evaluation and destruction recurse this deep
    Value value;
    QString name;      // names; for operators the operator text ("and", "<=")
    QString lowerName;
    bool arrow = false;
    bool parens = false;   // a call written with parentheses
    bool preferType = false;  // a name where a class is expected (filterOnType(X), X.allInstances)
    QString iteratorVariable;  // select(x | ...)
    std::unique_ptr<Node> receiver;
    std::vector<std::unique_ptr<Node>> args;  // call arguments or operator operands

    // What evaluating the name or call found, made at its first evaluation (most nodes of a long expression,
    // such as the branches of a chain of conditions, are never evaluated).
    mutable std::unique_ptr<NodeCache> cache;
    NodeCache& cached() const {
        if (!cache) cache = std::make_unique<NodeCache>();
        return *cache;
    }
};

// A parsed expression: the text and its syntax tree. Immutable once built, shared through the cache.
class Expression {
public:
    Expression(QString text, std::unique_ptr<Node> root) : text_(std::move(text)), root_(std::move(root)) {}
    const QString& text() const { return text_; }
    const Node& root() const { return *root_; }

private:
    QString text_;
    std::unique_ptr<Node> root_;
};

// Parses an expression; throws ParseError naming the position and the expression.
std::shared_ptr<const Expression> Parse(const QString& text);

}  // namespace om::ocl
