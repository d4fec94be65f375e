#include "db/filter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "db/store.h"
#include "platform/base/codepage.h"

namespace qbdb {
namespace {

struct FilterColumn {
  int category;
  int property;
  const char* table;
  const char* column;   // a fixed column name of that table, never a caller's text
  Col type;
};

// Properties are the record objects' own property numbers.
const FilterColumn kColumns[] = {
    {kFilterCompany, 1, "company", "p1", Col::Int},   {kFilterCompany, 2, "company", "p2", Col::Int},
    {kFilterCompany, 3, "company", "p3", Col::Text},  {kFilterCompany, 4, "company", "p4", Col::Text},
    {kFilterCompany, 5, "company", "p5", Col::Text},  {kFilterCompany, 6, "company", "p6", Col::Text},
    {kFilterCompany, 7, "company", "p7", Col::Text},  {kFilterCompany, 8, "company", "p8", Col::Text},
    {kFilterCompany, 9, "company", "p9", Col::Text},  {kFilterCompany, 10, "company", "p10", Col::Text},
    {kFilterCompany, 11, "company", "p11", Col::Text}, {kFilterCompany, 12, "company", "p12", Col::Text},
    {kFilterCompany, 13, "company", "p13", Col::Text}, {kFilterCompany, 15, "company", "p15", Col::Text},
    {kFilterBoard, 9, "board", "p9", Col::Int},       {kFilterBoard, 10, "board", "p10", Col::Text},
    {kFilterBoard, 11, "board", "p11", Col::Text},    {kFilterBoard, 12, "board", "p12", Col::Real},
    {kFilterBoard, 13, "board", "p13", Col::Text},    {kFilterBoard, 15, "board", "p15", Col::Text},
    {kFilterBoard, 16, "board", "p16", Col::Real},    {kFilterBoard, 17, "board", "p17", Col::Real},
    {kFilterBoard, 18, "board", "p18", Col::Real},    {kFilterBoard, 19, "board", "p19", Col::Real},
    // Designers and sales persons are both persons: property 1 is the name
    // they are known by, the others the person object's own properties.
    {kFilterDesigner, 1, "person", "p13", Col::Text},  {kFilterSalesPerson, 1, "person", "p13", Col::Text},
    {kFilterDesigner, 9, "person", "p9", Col::Int},    {kFilterSalesPerson, 9, "person", "p9", Col::Int},
    {kFilterDesigner, 10, "person", "p10", Col::Int},  {kFilterSalesPerson, 10, "person", "p10", Col::Int},
    {kFilterDesigner, 12, "person", "p12", Col::Int},  {kFilterSalesPerson, 12, "person", "p12", Col::Int},
    {kFilterDesigner, 13, "person", "p13", Col::Text}, {kFilterSalesPerson, 13, "person", "p13", Col::Text},
    {kFilterDesigner, 14, "person", "p14", Col::Text}, {kFilterSalesPerson, 14, "person", "p14", Col::Text},
    {kFilterDesigner, 15, "person", "p15", Col::Text}, {kFilterSalesPerson, 15, "person", "p15", Col::Text},
    {kFilterDesign, 3, "design", "p3", Col::Text},     {kFilterDesign, 4, "design", "p4", Col::Int},
    {kFilterDesign, 5, "design", "p5", Col::Int},      {kFilterDesign, 6, "design", "p6", Col::Text},
    {kFilterDesign, 9, "design", "p9", Col::Int},      {kFilterDesign, 16, "design", "p16", Col::Real},
    {kFilterDesign, 17, "design", "p17", Col::Real},   {kFilterDesign, 18, "design", "p18", Col::Real},
    {kFilterDesign, 22, "design", "p22", Col::Real},   {kFilterDesign, 25, "design", "p25", Col::Text},
    {kFilterDesign, 28, "design", "p28", Col::Text},   {kFilterDesign, 29, "design", "p29", Col::Text},
    {kFilterDesign, 30, "design", "p30", Col::Text},   {kFilterDesign, 31, "design", "p31", Col::Text},
};

const FilterColumn* findColumn(const char* table, int category, int property) {
  for (const FilterColumn& c : kColumns)
    if (c.category == category && c.property == property && std::strcmp(c.table, table) == 0) return &c;
  return nullptr;
}

bool readNumber(const std::string& s, Col type, Value& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  while (*end == ' ') ++end;
  if (*end || errno == ERANGE || !std::isfinite(d)) return false;
  if (type == Col::Int) {
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
    out = Value::i4(static_cast<int32_t>(d));
  } else {
    out = Value::r8(d);
  }
  return true;
}

Value readProp(IDispatch* d, int dispid) {
  std::vector<Value> none;
  return d->Invoke(dispid, Call::Get, none);
}

}  // namespace

std::string likeLiteral(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 4);
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    size_t n = qb::charlen(p, end);
    if (n == 1 && (*p == '%' || *p == '_' || *p == '!')) out += '!';
    out.append(p, n);
    p += n;
  }
  return out;
}

bool compileFilter(const Value& filter, const char* table, std::string& where,
                   std::vector<Value>& params, std::string& error) {
  where.clear();
  if (filter.vt == VT::Empty) return true;
  if (filter.vt != VT::Array) { error = "the search filter is not an array"; return false; }
  // Patterns match case for case, character by character, on both stores.
  const char* like = " LIKE ? ESCAPE '!'";
  for (const Value& e : filter.arr) {
    if (e.vt != VT::Dispatch || !e.d) { error = "an empty search condition"; return false; }
    int category = readProp(e.d, 1).asInt();
    int property = readProp(e.d, 4).asInt();
    int op = readProp(e.d, 2).asInt();
    Value v = readProp(e.d, 3);
    int connector = readProp(e.d, 6).asInt();
    const FilterColumn* c = findColumn(table, category, property);
    if (!c) { error = "this search property is not known here"; return false; }
    if (connector != kJoinAnd && connector != kJoinOr) { error = "unknown search connector"; return false; }
    std::string text = v.asText();
    std::string cond = c->column;
    Value bound;
    bool textOp = op == kOpContains || op == kOpStartsWith || op == kOpEndsWith;
    if (textOp) {
      if (c->type != Col::Text) { error = "a text search on a number"; return false; }
      std::string pat = likeLiteral(text);
      if (op != kOpStartsWith) pat.insert(0, 1, '%');
      if (op != kOpEndsWith) pat += '%';
      cond += like;
      bound = Value::text(pat);
    } else {
      const char* cmp = op == kOpEqual ? " = ?" : op == kOpAtLeast ? " >= ?" : op == kOpAtMost ? " <= ?"
                       : op == kOpNotEqual ? " <> ?" : nullptr;
      if (!cmp) { error = "unknown search operator"; return false; }
      if (c->type == Col::Text) {
        cond += cmp;
        bound = Value::text(text);
      } else {
        if (!readNumber(text, c->type, bound)) { error = "the search value is not a number"; return false; }
        cond += cmp;
      }
    }
    params.push_back(std::move(bound));
    if (where.empty()) where = "(" + cond + ")";
    else where = "(" + where + (connector == kJoinOr ? " OR " : " AND ") + cond + ")";
  }
  return true;
}

}  // namespace qbdb
