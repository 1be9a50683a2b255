/*
 * The functions only build a BoundStatement; nothing reaches the database until one is opened on a
 * recordset. Values travel apart from the SQL text, one for each '?'. Row IDs are doubles, the
 * form RowIdFromText returns.
 */
#pragma once

// Every statement the program runs, each with its values bound in order.

#include <cstdint>

#include "Ado.h"
#include "CString.h"

BoundStatement ArticleListQuery();
BoundStatement ArticleInsert(const CString& title, const CString& content, const CString& author,
                             std::int32_t categoryId);
BoundStatement ArticleUpdate(const CString& title, const CString& content, const CString& author,
                             std::int32_t categoryId, double rowId);
BoundStatement ArticleDelete(double rowId);
BoundStatement CategoryListQuery();
BoundStatement CategoryNameLookup(const CString& name);
BoundStatement CategoryInsert(const CString& name);
BoundStatement CategoryUpdate(const CString& name, double rowId);
BoundStatement CategoryDelete(double rowId);
