#include "Statements.h"

#include <cmath>
#include <limits>

namespace {

BoundStatement statement(const char* text, std::vector<_variant_t> values = {})
{
    return {_bstr_t(text), std::move(values)};
}

// A row ID as the value compared with ID: a whole number within the range of the tables'
// 32-bit keys as an integer, so that the database compares the key as it is and finds the
// row by its index, rather than turning every key into a double to compare; any other
// number as itself, which matches no row.
_variant_t rowIdValue(double rowId)
{
    if (rowId == std::trunc(rowId) && rowId >= std::numeric_limits<std::int32_t>::min() &&
        rowId <= std::numeric_limits<std::int32_t>::max())
        return _variant_t(static_cast<std::int32_t>(rowId));
    return _variant_t(rowId);
}

} // namespace

BoundStatement ArticleListQuery()
{
    return statement("SELECT Article.ID, Title, Body, Author, CategoryName FROM Article "
                     "INNER JOIN Category ON Article.CategoryId = Category.ID");
}

BoundStatement ArticleInsert(const CString& title, const CString& content, const CString& author,
                             std::int32_t categoryId)
{
    return statement("INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)",
                     {title, content, author, categoryId});
}

BoundStatement ArticleUpdate(const CString& title, const CString& content, const CString& author,
                             std::int32_t categoryId, double rowId)
{
    return statement(
        "UPDATE Article SET Title = ?, Body = ?, Author = ?, CategoryId = ? WHERE ID = ?",
        {title, content, author, categoryId, rowIdValue(rowId)});
}

BoundStatement ArticleDelete(double rowId)
{
    return statement("DELETE FROM Article WHERE ID = ?", {rowIdValue(rowId)});
}

BoundStatement CategoryListQuery()
{
    return statement("SELECT ID, CategoryName FROM Category");
}

BoundStatement CategoryNameLookup(const CString& name)
{
    return statement("SELECT CategoryName FROM Category WHERE CategoryName = ?", {name});
}

BoundStatement CategoryInsert(const CString& name)
{
    return statement("INSERT INTO Category (CategoryName) VALUES (?)", {name});
}

BoundStatement CategoryUpdate(const CString& name, double rowId)
{
    return statement("UPDATE Category SET CategoryName = ? WHERE ID = ?",
                     {name, rowIdValue(rowId)});
}

BoundStatement CategoryDelete(double rowId)
{
    return statement("DELETE FROM Category WHERE ID = ?", {rowIdValue(rowId)});
}
