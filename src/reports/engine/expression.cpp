/*
 * Compiles report-template expressions into trees of ExprNode and evaluates them against an
 * EvalContext. A recursive-descent Parser turns text into nodes and looks up each call in the
 * process-wide FunctionRegistry, which holds the built-in text, math, format and aggregate
 * functions and can add or replace one by name. compileText splits template text into literal
 * parts and bracketed expressions compiled the same way. Evaluation walks the tree: names and
 * aggregates are asked of the context, calls receive already-evaluated arguments, and a Masked
 * value in an operand or argument spreads to the result. Length and nesting limits make any input
 * compile or fail with a message instead of exhausting the stack.
 */
#include "expression.h"

#include "capitals.h"
#include "messages.h"

#include <stdexcept>

namespace tamsa::reports {

namespace {

// Longer texts are refused before tokenizing.
constexpr int MaxLength = 20000;
// Bounds how deeply orExpr, notExpr and unary may nest through DepthGuard.
constexpr int MaxDepth = 64;

// Besides labelling functions, CatAggregate is compared in the parser to decide which calls become
// aggregates and must not nest.
const QString CatText = u"字符串函数"_qs;
const QString CatMath = u"数学函数"_qs;
const QString CatFormat = u"格式化函数"_qs;
const QString CatAggregate = u"聚合函数"_qs;
const QString CatOther = u"其它函数"_qs;

QString textArg(const Value &v)
{
    return toText(v);
}

// A value that does not read as a number becomes a default Decimal, so text such as 'x' passed to
// Round or Abs does not fail the call.
Decimal numArg(const Value &v)
{
    return toNumber(v).value_or(Decimal());
}

// A date becomes midnight of that day. Text is tried as ISO, then as 'yyyy-MM-dd hh:mm:ss', then
// as an ISO date at midnight, and stays invalid when none matches; FormatDateTime turns an invalid
// date into empty text.
QDateTime dateArg(const Value &v)
{
    if (const auto *d = std::get_if<QDate>(&v))
        return QDateTime(*d, QTime(0, 0));
    if (const auto *d = std::get_if<QDateTime>(&v))
        return *d;
    const QString s = toText(v).trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, u"yyyy-MM-dd hh:mm:ss"_qs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    return dt;
}

} // namespace

FunctionRegistry::FunctionRegistry()
{
    // A null call marks IIF and the aggregates, which evaluateNode handles by node kind and never
    // calls.
    const auto fn = [this](QString name, QString cat, QString desc, int mi, int ma,
                        std::function<Value(const QList<Value> &)> call) {
        m_functions.append({std::move(name), std::move(cat), std::move(desc), mi, ma, std::move(call)});
    };
    fn(u"IIF"_qs, CatOther, u"IIF(<条件>, <值1>, <值2>)/条件成立取值1，否则取值2"_qs, 3, 3, nullptr);
    fn(u"SUM"_qs, CatAggregate, u"SUM(<表达式>)/本带区范围内的合计"_qs, 1, 1, nullptr);
    // COUNT takes zero or one argument, so COUNT() compiles; the other aggregates need exactly
    // one.
    fn(u"COUNT"_qs, CatAggregate, u"COUNT()/本带区范围内的行数"_qs, 0, 1, nullptr);
    fn(u"AVG"_qs, CatAggregate, u"AVG(<表达式>)/本带区范围内的平均值"_qs, 1, 1, nullptr);
    fn(u"MIN"_qs, CatAggregate, u"MIN(<表达式>)/本带区范围内的最小值"_qs, 1, 1, nullptr);
    fn(u"MAX"_qs, CatAggregate, u"MAX(<表达式>)/本带区范围内的最大值"_qs, 1, 1, nullptr);
    fn(u"FormatFloat"_qs, CatFormat, u"FormatFloat(<格式>, <数值>)/按格式显示数值，如 '0.00'、'#,##0.00'"_qs, 2, 2,
        [](const QList<Value> &a) -> Value {
            // A value that is not a number gives empty text rather than a formatted zero.
            const auto n = toNumber(a[1]);
            return n ? formatNumber(textArg(a[0]), *n) : QString();
        });
    fn(u"FormatDateTime"_qs, CatFormat, u"FormatDateTime(<格式>, <日期>)/按格式显示日期，如 'yyyy-mm-dd'"_qs, 2, 2,
        [](const QList<Value> &a) -> Value {
            const QDateTime d = dateArg(a[1]);
            return d.isValid() ? formatDateTime(textArg(a[0]), d) : QString();
        });
    fn(u"Str"_qs, CatText, u"Str(<值>)/转换为文字"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return textArg(a[0]); });
    fn(u"Trim"_qs, CatText, u"Trim(<文字>)/去掉首尾空格"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return textArg(a[0]).trimmed(); });
    fn(u"UpperCase"_qs, CatText, u"UpperCase(<文字>)/转换为大写"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return textArg(a[0]).toUpper(); });
    fn(u"LowerCase"_qs, CatText, u"LowerCase(<文字>)/转换为小写"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return textArg(a[0]).toLower(); });
    fn(u"Length"_qs, CatText, u"Length(<文字>)/文字的长度"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return Decimal(textArg(a[0]).size()); });
    fn(u"Copy"_qs, CatText, u"Copy(<文字>, <开始位置>, <长度>)/取文字的一部分，位置从 1 开始"_qs, 3, 3,
        [](const QList<Value> &a) -> Value {
            const QString s = textArg(a[0]);
            // Start and length are rounded to whole numbers. Copy('abcdef', 2, 3) takes three
            // characters from index 1, giving 'bcd'. A start below 1 or past the end, or a count
            // of 0 or less, gives empty text; a count running past the end stops there.
            const auto from = numArg(a[1]).rounded(0).toString().toLongLong();
            const auto count = numArg(a[2]).rounded(0).toString().toLongLong();
            if (from < 1 || count <= 0 || from > s.size())
                return QString();
            return s.mid(from - 1, count);
        });
    fn(u"Pos"_qs, CatText, u"Pos(<子串>, <文字>)/子串的位置，没有时为 0"_qs, 2, 2,
        [](const QList<Value> &a) -> Value { return Decimal(textArg(a[1]).indexOf(textArg(a[0])) + 1); });
    fn(u"Round"_qs, CatMath, u"Round(<数值>, <小数位数>)/四舍五入"_qs, 1, 2, [](const QList<Value> &a) -> Value {
        // One argument means 0 places. The places are clamped to 0..Decimal::MaxScale, so a
        // negative count rounds to a whole number.
        const auto places = a.size() > 1 ? numArg(a[1]).rounded(0).toString().toInt() : 0;
        return numArg(a[0]).rounded(std::clamp(places, 0, Decimal::MaxScale));
    });
    fn(u"Abs"_qs, CatMath, u"Abs(<数值>)/绝对值"_qs, 1, 1,
        [](const QList<Value> &a) -> Value { return numArg(a[0]).abs(); });
    fn(u"DToCC"_qs, msg::RptCategoryExtension, msg::RptDToCCDescription, 1, 1, [](const QList<Value> &a) -> Value {
        // A value that is not a number gives empty text.
        const auto n = toNumber(a[0]);
        return n ? DToCC(*n) : QString();
    });
}

FunctionRegistry &FunctionRegistry::instance()
{
    // A function-local static built on first use; each compiled call keeps a pointer to its
    // FunctionInfo inside this one registry.
    static FunctionRegistry registry;
    return registry;
}

void FunctionRegistry::add(FunctionInfo info)
{
    // Names match without case, so adding 'trim' replaces the built-in Trim in place rather than
    // appending an entry that find would never reach.
    for (FunctionInfo &f : m_functions) {
        if (f.name.compare(info.name, Qt::CaseInsensitive) == 0) {
            f = std::move(info);
            return;
        }
    }
    m_functions.append(std::move(info));
}

const FunctionInfo *FunctionRegistry::find(QStringView name) const
{
    // A linear search that returns the first entry whose name matches without case.
    for (const FunctionInfo &f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {

// Token texts are views into the compiled text; a quoted string with doubled quotes is the one token that needs
// its own copy. Compiling is on every template load and every fuzz input, so tokens do not allocate.
struct Token
{
    // Bracketed holds the text between the outer brackets, trimmed. Op holds one of + - * / & = <
    // > ( ) , . or the two-character <>, <= and >=. End also stands for the token after any
    // failure.
    enum Kind { End, Number, String, Ident, Bracketed, Op } kind = End;
    QStringView text;
    qsizetype pos = 0;
};

// Only these six tokens make a comparison; any other operator ends comparison() without a
// right-hand side.
std::optional<BinaryOp> comparisonOp(QStringView t)
{
    if (t == u"=")
        return BinaryOp::Equal;
    if (t == u"<>")
        return BinaryOp::NotEqual;
    if (t == u"<")
        return BinaryOp::Less;
    if (t == u">")
        return BinaryOp::Greater;
    if (t == u"<=")
        return BinaryOp::LessEqual;
    if (t == u">=")
        return BinaryOp::GreaterEqual;
    return std::nullopt;
}

// Strips one pair of outer brackets and the spaces inside them: ' [Amount] ' gives 'Amount'. Text
// without both brackets is only trimmed.
QStringView unbracket(QStringView part)
{
    part = part.trimmed();
    if (part.startsWith(u'[') && part.endsWith(u']'))
        part = part.sliced(1, part.size() - 2).trimmed();
    return part;
}

class Parser
{
public:
    explicit Parser(QStringView text)
        : m_text(text)
    { }

    ExprPtr parse(QString *error)
    {
        // The length is checked before any token is read.
        if (m_text.size() > MaxLength) {
            *error = msg::ExprTooComplex;
            return nullptr;
        }
        next();
        ExprPtr e = orExpr();
        // A token left after a whole expression is an error: '1 2' reports the '2', and 'a = b =
        // c' reports the second '='.
        if (m_error.isEmpty() && m_tok.kind != Token::End)
            fail(msg::ExprUnexpected.arg(m_tok.text));
        if (!m_error.isEmpty()) {
            *error = m_error;
            return nullptr;
        }
        return e;
    }

private:
    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    // '#' may continue a name but not start it; mentionsName ignores one trailing '#'.
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

    // Nodes made after a failure are dropped with the whole tree, so they may be null.
    void fail(const QString &why)
    {
        // Only the first message is kept. Making the current token End stops every loop, and
        // next() returns early once an error is set, so no more input is consumed.
        if (m_error.isEmpty())
            m_error = why;
        m_tok = {Token::End, {}, m_pos};
    }

    void next()
    {
        if (!m_error.isEmpty())
            return;
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = {Token::End, {}, m_pos};
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        // A number is a run of digits and dots, so '1.2.3' becomes one token that primary() then
        // rejects. A leading '.' lexes as an operator.
        if (c.isDigit()) {
            qsizetype e = m_pos;
            while (e < m_text.size() && (m_text[e].isDigit() || m_text[e] == u'.'))
                ++e;
            m_tok = {Token::Number, m_text.sliced(m_pos, e - m_pos), m_pos};
            m_pos = e;
        } else if (c == u'\'' || c == u'"') {
            quoted(c);
        } else if (c == u'[') {
            // Names may nest one bracketed part: [Data1.[Amount]].
            qsizetype e = m_pos + 1;
            // depth counts nested brackets, so [Data1.[Amount]] ends at the second ']'. The token
            // text excludes the outer pair.
            for (int depth = 1; e < m_text.size(); ++e) {
                if (m_text[e] == u'[')
                    ++depth;
                else if (m_text[e] == u']' && --depth == 0)
                    break;
            }
            if (e >= m_text.size()) {
                fail(msg::ExprMissing.arg(u"]"));
                return;
            }
            m_tok = {Token::Bracketed, m_text.sliced(m_pos + 1, e - m_pos - 1).trimmed(), m_pos};
            m_pos = e + 1;
        } else if (identStart(c)) {
            qsizetype e = m_pos;
            while (e < m_text.size() && identChar(m_text[e]))
                ++e;
            m_tok = {Token::Ident, m_text.sliced(m_pos, e - m_pos), m_pos};
            m_pos = e;
        } else {
            const QChar d = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : QChar();
            // The two-character operators are tested first, so '<=' is not read as '<' followed by
            // '='.
            const bool two = (c == u'<' && (d == u'>' || d == u'=')) || (c == u'>' && d == u'=');
            if (two || QStringView(u"+-*/&=<>(),.").contains(c)) {
                m_tok = {Token::Op, m_text.sliced(m_pos, two ? 2 : 1), m_pos};
                m_pos += two ? 2 : 1;
            } else {
                fail(msg::ExprUnexpected.arg(c));
            }
        }
    }

    // A quoted string; a doubled quote stands for one.
    void quoted(QChar quote)
    {
        const qsizetype start = m_pos + 1;
        qsizetype i = start;
        bool doubled = false;
        for (;; ++i) {
            if (i >= m_text.size()) {
                fail(msg::ExprMissing.arg(quote));
                return;
            }
            if (m_text[i] != quote)
                continue;
            // In 'it''s' the pair is skipped; the closing quote is the first one not followed by
            // another.
            if (i + 1 < m_text.size() && m_text[i + 1] == quote) {
                doubled = true;
                ++i;
                continue;
            }
            break;
        }
        QStringView text = m_text.sliced(start, i - start);
        // Without doubled quotes the token views the compiled text. With them it views
        // m_unescaped, which the next doubled string overwrites, so callers copy a String token's
        // text before calling next().
        if (doubled) {
            m_unescaped = text.toString();
            m_unescaped.replace(QString(2, quote), QString(quote));
            text = m_unescaped;
        }
        m_tok = {Token::String, text, m_pos};
        m_pos = i + 1;
    }

    bool isOp(QStringView op) const { return m_tok.kind == Token::Op && m_tok.text == op; }
    bool isWord(QStringView w) const
    {
        return m_tok.kind == Token::Ident && m_tok.text.compare(w, Qt::CaseInsensitive) == 0;
    }

    static ExprPtr binary(BinaryOp op, ExprPtr a, ExprPtr b)
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Only the value is set, so the node keeps its default kind, which evaluateNode reads as a
    // literal.
    static ExprPtr literal(Value v)
    {
        auto n = std::make_shared<ExprNode>();
        n->literal = std::move(v);
        return n;
    }

    // orExpr, notExpr and unary each hold a guard. Every re-entry passes through one of them:
    // parentheses and call arguments through orExpr, 'not' through notExpr, and a sign through
    // unary. That is why MaxDepth bounds the recursion.
    struct DepthGuard
    {
        explicit DepthGuard(Parser &p)
            : parser(p)
        {
            if (++parser.m_depth > MaxDepth)
                parser.fail(msg::ExprTooComplex);
        }
        ~DepthGuard() { --parser.m_depth; }
        DepthGuard(const DepthGuard &) = delete;
        DepthGuard &operator=(const DepthGuard &) = delete;
        Parser &parser;
    };

    // Precedence from loosest to tightest: or, and, not, one comparison, &, + and -, * and /,
    // sign, primary. Each loop builds left-associative nodes, so 'a - b - c' is (a - b) - c.
    ExprPtr orExpr()
    {
        DepthGuard g(*this);
        ExprPtr e = andExpr();
        while (m_error.isEmpty() && isWord(u"or")) {
            next();
            e = binary(BinaryOp::Or, e, andExpr());
        }
        return e;
    }
    ExprPtr andExpr()
    {
        ExprPtr e = notExpr();
        while (m_error.isEmpty() && isWord(u"and")) {
            next();
            e = binary(BinaryOp::And, e, notExpr());
        }
        return e;
    }
    ExprPtr notExpr()
    {
        DepthGuard g(*this);
        // 'not' binds looser than comparison: 'not a = b' is not (a = b).
        if (isWord(u"not")) {
            next();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Not;
            n->args = {notExpr()};
            return n;
        }
        return comparison();
    }
    ExprPtr comparison()
    {
        ExprPtr e = concat();
        // At most one comparison per level, so chained comparisons need parentheses.
        if (!m_error.isEmpty() || m_tok.kind != Token::Op)
            return e;
        if (const auto op = comparisonOp(m_tok.text)) {
            next();
            e = binary(*op, e, concat());
        }
        return e;
    }
    ExprPtr concat()
    {
        ExprPtr e = additive();
        // & binds tighter than comparison: 'a & b = c' compares the joined text with c.
        while (m_error.isEmpty() && isOp(u"&")) {
            next();
            e = binary(BinaryOp::Concat, e, additive());
        }
        return e;
    }
    ExprPtr additive()
    {
        ExprPtr e = multiplicative();
        while (m_error.isEmpty() && (isOp(u"+") || isOp(u"-"))) {
            const BinaryOp op = isOp(u"+") ? BinaryOp::Add : BinaryOp::Subtract;
            next();
            e = binary(op, e, multiplicative());
        }
        return e;
    }
    ExprPtr multiplicative()
    {
        ExprPtr e = unary();
        while (m_error.isEmpty() && (isOp(u"*") || isOp(u"/"))) {
            const BinaryOp op = isOp(u"*") ? BinaryOp::Multiply : BinaryOp::Divide;
            next();
            e = binary(op, e, unary());
        }
        return e;
    }
    ExprPtr unary()
    {
        DepthGuard g(*this);
        // '-' nests, so '--1' is Negate(Negate(1)); a leading '+' is dropped.
        if (isOp(u"-")) {
            next();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Negate;
            n->args = {unary()};
            return n;
        }
        if (isOp(u"+"))
            next();
        return primary();
    }

    // `qualifier.name`, each part possibly bracketed.
    ExprPtr nameNode(QStringView qualifier, QStringView name)
    {
        const QStringView field = unbracket(name);
        // An empty name such as [] or Data1.[ ] fails with what was written.
        if (field.isEmpty()) {
            fail(msg::ExprUnexpected.arg(
                qualifier.isEmpty() ? name.toString() : qualifier.toString() + u'.' + name.toString()));
            return nullptr;
        }
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Name;
        n->qualifier = unbracket(qualifier).toString();
        n->name = field.toString();
        return n;
    }
    ExprPtr nameNode(QStringView qualified)
    {
        // The qualified text is split at the first dot only when the part before it has no
        // bracket. [Data1.[Amount]] gives qualifier Data1 and name Amount, while [[a.b]] keeps
        // 'a.b' as one name.
        const qsizetype dot = qualified.indexOf(u'.');
        if (dot > 0 && !qualified.first(dot).contains(u'['))
            return nameNode(qualified.first(dot), qualified.sliced(dot + 1));
        return nameNode({}, qualified);
    }

    ExprPtr primary()
    {
        switch (m_tok.kind) {
        case Token::End:
            fail(msg::ExprUnexpectedEnd);
            return nullptr;
        case Token::Number: {
            const auto d = Decimal::parse(m_tok.text.toString());
            if (!d)
                fail(msg::ExprUnexpected.arg(m_tok.text));
            next();
            // A malformed number still yields a default-Decimal literal, so the tree is built as
            // usual until the error discards it.
            return literal(d.value_or(Decimal()));
        }
        case Token::String: {
            ExprPtr n = literal(m_tok.text.toString());
            next();
            return n;
        }
        case Token::Bracketed: {
            const QStringView inner = m_tok.text;
            next();
            return nameNode(inner);
        }
        case Token::Op:
            if (isOp(u"(")) {
                next();
                ExprPtr e = orExpr();
                if (!isOp(u")"))
                    fail(msg::ExprMissing.arg(u")"));
                next();
                return e;
            }
            fail(msg::ExprUnexpected.arg(m_tok.text));
            return nullptr;
        case Token::Ident:
            break;
        }
        // An identifier always views the compiled text, so it outlives the tokens after it.
        const QStringView word = m_tok.text;
        next();
        // true and false, in any case, become booleans rather than names.
        if (word.compare(u"true", Qt::CaseInsensitive) == 0)
            return literal(true);
        if (word.compare(u"false", Qt::CaseInsensitive) == 0)
            return literal(false);
        // Data1.Amount, Data1.[Amount] and Data1.'Amount' all give qualifier Data1. The field is
        // copied before next(), because a String token may view m_unescaped.
        if (isOp(u".")) {
            next();
            QString field;
            if (m_tok.kind == Token::Ident || m_tok.kind == Token::Bracketed || m_tok.kind == Token::String)
                field = m_tok.text.toString();
            else
                fail(msg::ExprUnexpectedEnd);
            next();
            return nameNode(word, field);
        }
        if (!isOp(u"("))
            return nameNode(word);
        // A call.
        const FunctionInfo *f = FunctionRegistry::instance().find(word);
        next();
        QList<ExprPtr> args;
        if (!isOp(u")")) {
            for (;;) {
                const bool wasInAggregate = m_inAggregate;
                // SUM(MAX(x)) fails. The flag is restored after each argument, so SUM(a) + SUM(b)
                // compiles.
                if (f && f->category == CatAggregate) {
                    if (m_inAggregate)
                        fail(msg::ExprNestedAggregate);
                    m_inAggregate = true;
                }
                args << orExpr();
                m_inAggregate = wasInAggregate;
                if (!isOp(u","))
                    break;
                next();
            }
        }
        if (!isOp(u")"))
            fail(msg::ExprMissing.arg(u")"));
        next();
        // Date, Now and Time may be written as calls too.
        if (!f && args.isEmpty())
            return nameNode(word);
        // Any other unknown name followed by parentheses is an error, as is an argument count
        // outside the function's range, e.g. Copy('a', 1).
        if (!f) {
            fail(msg::ExprUnknownFunction.arg(word));
            return nullptr;
        }
        if (args.size() < f->minArgs || args.size() > f->maxArgs) {
            fail(msg::ExprArgCount.arg(f->name));
            return nullptr;
        }
        auto n = std::make_shared<ExprNode>();
        n->args = std::move(args);
        n->function = f;
        // IIF gets its own kind so that evaluation computes only the chosen branch. An aggregate's
        // kind is taken from the map by the function's exact name.
        if (f->name == u"IIF") {
            n->kind = ExprNode::Iif;
        } else if (f->category == CatAggregate) {
            n->kind = ExprNode::Aggregated;
            static const QMap<QString, Aggregate> kinds {{u"SUM"_qs, Aggregate::Sum}, {u"COUNT"_qs, Aggregate::Count},
                {u"AVG"_qs, Aggregate::Avg}, {u"MIN"_qs, Aggregate::Min}, {u"MAX"_qs, Aggregate::Max}};
            n->aggregate = kinds.value(f->name);
        } else {
            n->kind = ExprNode::Call;
        }
        return n;
    }

    // m_text only views the caller's text, which must outlive the Parser; the nodes copy every
    // name and string they keep.
    QStringView m_text;
    qsizetype m_pos = 0;
    Token m_tok;
    QString m_unescaped;
    QString m_error;
    int m_depth = 0;
    bool m_inAggregate = false;
};

} // namespace

ExprPtr compileExpression(QStringView text, QString *error)
{
    // dummy absorbs the message when the caller passes no error pointer.
    QString dummy;
    Parser p(text);
    return p.parse(error ? error : &dummy);
}

std::optional<QList<TextPart>> compileText(const QString &text, QString *error)
{
    QList<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        literal += QStringView(text).sliced(i, (open < 0 ? text.size() : open) - i);
        if (open < 0)
            break;
        i = open;
        // '[[' is a literal '[' (']' needs no doubling). Any other '[' opens an expression up to
        // its matching ']': 'Total [SUM([Amount])] yuan' gives the literal 'Total ', the compiled
        // SUM([Amount]) and the literal ' yuan'.
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        // Find the matching bracket, skipping nested names and quoted strings.
        int depth = 0;
        // depth starts at 0, and the opening bracket raises it to 1. Brackets inside quotes are
        // skipped. A doubled quote closes and reopens the string, so 'it''s]' still scans as
        // quoted.
        qsizetype j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == u'\'' || d == u'"')
                quote = d;
            else if (d == u'[')
                ++depth;
            else if (d == u']' && --depth == 0)
                break;
        }
        // An unmatched '[' fails the whole text; an expression that fails to compile also gives
        // nullopt, with compileExpression's message.
        if (j >= text.size()) {
            if (error)
                *error = msg::ExprMissing.arg(u"]");
            return std::nullopt;
        }
        // Pending literal text is flushed before each expression, so parts keep the text's order.
        // Adjacent literal pieces merge: 'a[[b' is one part, 'a[b'.
        if (!literal.isEmpty())
            parts.append({literal, nullptr});
        literal.clear();
        ExprPtr e = compileExpression(QStringView(text).sliced(i + 1, j - i - 1), error);
        if (!e)
            return std::nullopt;
        parts.append({{}, e});
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.append({literal, nullptr});
    return parts;
}

bool mentionsName(const ExprPtr &node, const QString &name)
{
    if (!node)
        return false;
    // Only unqualified names count, compared without case and ignoring one trailing '#'. 'Amount#'
    // matches 'amount' but 'Data1.Amount' does not. The search recurses through every argument,
    // including those of calls and aggregates.
    if (node->kind == ExprNode::Name && node->qualifier.isEmpty()) {
        QStringView n = node->name;
        if (n.endsWith(u'#'))
            n.chop(1);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return std::any_of(node->args.begin(), node->args.end(), [&](const ExprPtr &a) { return mentionsName(a, name); });
}

namespace {

Value arithmetic(BinaryOp op, const Value &a, const Value &b)
{
    const bool aText = std::holds_alternative<QString>(a), bText = std::holds_alternative<QString>(b);
    // '+' joins text when either side is text and the two sides do not both read as numbers: 'a' +
    // 1 gives 'a1', while '1' + '2' gives 3.
    if (op == BinaryOp::Add && (aText || bText) && !(toNumber(a) && toNumber(b)))
        return toText(a) + toText(b);
    // Both null gives null. A single null counts as a default Decimal, so null + 5 gives 5. A side
    // that is not numeric gives null.
    if (isNullValue(a) && isNullValue(b))
        return {};
    const auto x = isNullValue(a) ? std::optional<Decimal>(Decimal()) : toNumber(a);
    const auto y = isNullValue(b) ? std::optional<Decimal>(Decimal()) : toNumber(b);
    if (!x || !y)
        return {};
    switch (op) {
    case BinaryOp::Add:
        return *x + *y;
    case BinaryOp::Subtract:
        return *x - *y;
    case BinaryOp::Multiply:
        return (*x * *y).normalized();
    default:
        // A division that yields no value gives null rather than failing the expression.
        if (const auto q = divide(*x, *y))
            return *q;
        return {};
    }
}

Value evaluateNode(const ExprNode &node, EvalContext &context)
{
    switch (node.kind) {
    case ExprNode::Literal:
        return node.literal;
    case ExprNode::Name:
        return context.name(node.qualifier, node.name);
    case ExprNode::Negate: {
        Value v = evaluate(*node.args[0], context);
        // Masked and null pass through negation unchanged; a value that is not a number gives
        // null.
        if (isMasked(v) || isNullValue(v))
            return v;
        const auto n = toNumber(v);
        return n ? Value(-*n) : Value();
    }
    case ExprNode::Not: {
        const Value v = evaluate(*node.args[0], context);
        return isMasked(v) ? v : Value(!toBool(v));
    }
    case ExprNode::Iif: {
        Value c = evaluate(*node.args[0], context);
        if (isMasked(c))
            return c;
        // Only the chosen branch is evaluated, so IIF(x <> 0, 1 / x, 0) never computes the
        // division when x is 0.
        return evaluate(*node.args[toBool(c) ? 1 : 2], context);
    }
    case ExprNode::Aggregated:
        // The context receives the unevaluated argument node, or null for COUNT(), so that it can
        // evaluate the argument per row of its band.
        return context.aggregate(node.aggregate, node.args.isEmpty() ? nullptr : node.args[0].get());
    case ExprNode::Call: {
        QList<Value> args;
        for (const ExprPtr &a : node.args) {
            args << evaluate(*a, context);
            if (isMasked(args.back()))
                return Masked {};
        }
        return node.function->call(args);
    }
    case ExprNode::Binary:
        break;
    }
    const BinaryOp op = node.op;
    const Value a = evaluate(*node.args[0], context);
    // And and Or stop on a decided left side unless it is Masked: false and x gives false without
    // evaluating x. Otherwise the result is the right side's truth.
    if (op == BinaryOp::And && !isMasked(a) && !toBool(a))
        return false;
    if (op == BinaryOp::Or && !isMasked(a) && toBool(a))
        return true;
    const Value b = evaluate(*node.args[1], context);
    if (isMasked(a) || isMasked(b))
        return Masked {};
    switch (op) {
    case BinaryOp::And:
    case BinaryOp::Or:
        return toBool(b);
    case BinaryOp::Concat:
        return toText(a) + toText(b);
    case BinaryOp::Add:
    case BinaryOp::Subtract:
    case BinaryOp::Multiply:
    case BinaryOp::Divide:
        return arithmetic(op, a, b);
    default:
        break;
    }
    // compareValues decides all six comparisons for every value kind by the sign of its result.
    const int c = compareValues(a, b);
    switch (op) {
    case BinaryOp::Equal:
        return c == 0;
    case BinaryOp::NotEqual:
        return c != 0;
    case BinaryOp::Less:
        return c < 0;
    case BinaryOp::Greater:
        return c > 0;
    case BinaryOp::LessEqual:
        return c <= 0;
    default:
        return c >= 0;
    }
}

} // namespace

// A result beyond what a Decimal holds is no value, as a division by zero is: that text prints empty and the
// rest of the report prints.
Value evaluate(const ExprNode &node, EvalContext &context)
{
    try {
        return evaluateNode(node, context);
    } catch (const std::overflow_error &) {
        return {};
    }
}

} // namespace tamsa::reports
