#include "Statements.h"

namespace {

BoundStatement statement(const char* text, std::vector<_variant_t> values = {})
{
    return {_bstr_t(text), std::move(values)};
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
        {title, content, author, categoryId, rowId});
}

BoundStatement ArticleDelete(double rowId)
{
    return statement("DELETE FROM Article WHERE ID = ?", {rowId});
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
    return statement("UPDATE Category SET CategoryName = ? WHERE ID = ?", {name, rowId});
}

BoundStatement CategoryDelete(double rowId)
{
    return statement("DELETE FROM Category WHERE ID = ?", {rowId});
}
