// Category codes graded by level: a category's code is its parent's code followed by a fixed number of
// digits. The grading is a text of digits, one per level, each the width that level adds ("33333": codes
// of 3, 6, 9, 12 or 15 characters). The trees' store, next child code and delete rules live here.
#pragma once

#include "connection.h"
#include "masterrecord.h"

#include <QString>

namespace tamsa {

struct CodeGrading
{
    QString digits = QStringLiteral("33333");

    int levels() const { return static_cast<int>(digits.size()); }
    // Characters level `level` (from 1) adds.
    int width(int level) const { return digits.at(level - 1).digitValue(); }
    // 0 for the empty code (the root), the level whose widths add up to the code's length, or -1 for none.
    int level(const QString &code) const;
    // The parent's code: the code without its last level ("" for a top-level code).
    QString parentOf(const QString &code) const;
};

enum class ChildCodeError { None, BadCode, TooDeep, TooManyChildren };
struct ChildCode
{
    QString code; // empty on error
    ChildCodeError error = ChildCodeError::None;
};

// The child code after `lastChild` (the largest existing child's code, empty when none).
ChildCode nextChildAfter(const CodeGrading &grading, const QString &parent, const QString &lastChild);
// The next child code of `parent` ("" for the root) in `table`.
ChildCode NextChildCode(
    Connection &connection, const QString &table, const CodeGrading &grading, const QString &parent);
// The message for an error ("" for none).
QString childCodeMessage(ChildCodeError error);

struct CategoryTable
{
    QString table;
    CodeGrading grading {};
    QList<UsageCheck> usage {}; // the column holds the category's code
    QString flagField {}; // the income/expense tree's Flag, "" for none
};

// Adds a category under `parent` with the next child code (a collision with another workstation's new
// category is retried once with a fresh code). Returns the new code; empty with `error` set when refused.
QString AddCategory(Connection &connection, const CategoryTable &tree, const QString &parent, const QString &name,
    const SqlValue &flag, ChildCodeError *error);
void RenameCategory(
    Connection &connection, const CategoryTable &tree, const QString &code, const QString &name, const SqlValue &flag);

// The name of category `code`; empty when no category has that code.
QString CategoryName(Connection &connection, const CategoryTable &tree, const QString &code);

enum class CategoryDelete { Deleted, HasChildren, Used };
// Whether the category may go: Deleted when it has no sub-categories and no usage check finds it.
CategoryDelete CheckCategoryDelete(Connection &connection, const CategoryTable &tree, const QString &code);
// Deletes it when CheckCategoryDelete allows.
CategoryDelete DeleteCategory(Connection &connection, const CategoryTable &tree, const QString &code);

} // namespace tamsa
