// The small expression language of text objects: names of fields and variables, arithmetic,
// joining, comparisons, IIF, formatting, aggregates and a fixed registry of functions.
// There are no loops, assignments, files or SQL: a template computes, it never acts.
#pragma once

#include "reportvalue.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tamsa::reports {

enum class Aggregate { Sum, Count, Avg, Min, Max };
enum class BinaryOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    Concat,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or
};

struct FunctionInfo
{
    QString name;
    QString category;
    QString description;
    int minArgs = 0, maxArgs = 0;
    // Null for the functions the evaluator handles itself (IIF and the aggregates).
    std::function<Value(const QList<Value> &)> call;
};

// One registry for the whole program; the designer lists it by category.
class FunctionRegistry
{
public:
    static FunctionRegistry &instance();
    void add(FunctionInfo info); // replaces a function of the same name
    const FunctionInfo *find(QStringView name) const; // case-insensitive
    QList<FunctionInfo> all() const { return m_functions; }

private:
    FunctionRegistry();
    QList<FunctionInfo> m_functions;
};

struct ExprNode
{
    enum Kind { Literal, Name, Negate, Not, Binary, Call, Iif, Aggregated };
    Kind kind = Literal;
    Value literal;
    QString qualifier, name; // Name: data set (may be empty) and field, variable or system name
    BinaryOp op = BinaryOp::Add; // Binary
    Aggregate aggregate = Aggregate::Sum;
    const FunctionInfo *function = nullptr;
    QList<std::shared_ptr<const ExprNode>> args;
};
using ExprPtr = std::shared_ptr<const ExprNode>;

// Compiles one expression; nullptr with the reason in `error`.
ExprPtr compileExpression(QStringView text, QString *error);

// Literal text with [expression] parts.
struct TextPart
{
    QString literal;
    ExprPtr expression; // null for a literal part
};
std::optional<QList<TextPart>> compileText(const QString &text, QString *error);

// True when the tree names `name` (case-insensitive) anywhere, e.g. "TotalPages".
bool mentionsName(const ExprPtr &node, const QString &name);

// What the layout provides while evaluating: names and aggregate scopes.
class EvalContext
{
public:
    virtual ~EvalContext() = default;
    virtual Value name(const QString &qualifier, const QString &name) = 0;
    // Evaluates `argument` over the rows in scope (null argument: COUNT()).
    virtual Value aggregate(Aggregate kind, const ExprNode *argument) = 0;
};

Value evaluate(const ExprNode &node, EvalContext &context);

} // namespace tamsa::reports
