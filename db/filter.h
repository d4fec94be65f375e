// The server's reading of a search filter: each condition object names a
// (category, property) pair, looked up in a fixed table of columns, and an
// operator, turned into fixed SQL. The condition's value is always bound.
#pragma once

#include <string>
#include <vector>

#include "db/dispatch.h"

namespace qbdb {

// Search categories and operators the server knows.
enum FilterCategory { kFilterCompany = 1, kFilterBoard = 4, kFilterDesign = 3, kFilterDesigner = 6, kFilterSalesPerson = 7 };
enum FilterOperator {
  kOpEqual = 1, kOpAtLeast = 2, kOpAtMost = 3, kOpContains = 4, kOpStartsWith = 5, kOpEndsWith = 6,
  kOpNotEqual = 7
};
enum FilterConnector { kJoinAnd = 1, kJoinOr = 2 };

// Makes the WHERE condition (without "WHERE") for the rows of the given
// table from a filter array (an Array of condition objects), appending the
// bound values to params. An empty array gives an empty condition. False,
// with a reason in error, for a condition the table does not know, a value
// that does not read as the column's type, or a condition left unexpanded.
bool compileFilter(const Value& filter, const char* table, std::string& where,
                   std::vector<Value>& params, std::string& error);

// A text as a LIKE pattern that matches it literally, with '!' as the
// escape character; double-byte characters are passed over whole.
std::string likeLiteral(const std::string& text);

}  // namespace qbdb
