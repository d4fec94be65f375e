// Search conditions and the server's filter array made from them.
#include <stdexcept>

#include "db/client.h"
#include "db/designobjects.h"

using namespace qbdb;

DBSearchParam::DBSearchParam() = default;

// A null source is allowed and leaves what the default constructor makes.
DBSearchParam::DBSearchParam(const DBSearchParam* o) {
  if (o) *this = *o;
}

DBSearchParam::~DBSearchParam() = default;

void DBSearchParam::Init(int category, int property, int op) {
  category_ = category;
  property_ = property;
  op_ = op;
}

void DBSearchParam::SetValueList(const std::vector<std::string>* values, const std::vector<std::string>* display) {
  values_ = values ? *values : std::vector<std::string>();
  display_ = display ? *display : std::vector<std::string>();
}

// Null texts become empty ones, so both lists hold exactly one entry afterwards.
void DBSearchParam::SetValueList(const char* value, const char* display) {
  values_.assign(1, value ? value : "");
  display_.assign(1, display ? display : "");
}

void DBSearchParam::AddAdditionalChars(const DBSearchParam* o) {
  if (!o) return;
  values_.insert(values_.end(), o->values_.begin(), o->values_.end());
  display_.insert(display_.end(), o->display_.begin(), o->display_.end());
}

DBSearchParams::~DBSearchParams() { RemoveAll(); }

// The list takes ownership of p: RemoveAll, RemoveAt and the destructor delete it.
void DBSearchParams::AddParam(DBSearchParam* p) {
  if (p) list_.push_back(p);
}

// Makes a deep copy. The self test must stand before RemoveAll, which would otherwise delete the
// conditions about to be copied.
void DBSearchParams::Copy(const DBSearchParams& o) {
  if (&o == this) return;
  searchType_ = o.searchType_;
  displayUnits_ = o.displayUnits_;
  RemoveAll();
  for (const DBSearchParam* p : o.list_) list_.push_back(new DBSearchParam(p));
}

DBSearchParam* DBSearchParams::ElementAt(int i) const {
  if (i < 0 || i >= GetCount()) throw std::invalid_argument("search condition index");
  return list_[static_cast<size_t>(i)];
}

void DBSearchParams::RemoveAll() {
  for (DBSearchParam* p : list_) delete p;
  list_.clear();
}

void DBSearchParams::RemoveAt(int i) {
  if (i > GetCount()) return;
  if (i < 0 || i == GetCount()) throw std::invalid_argument("search condition index");
  delete list_[static_cast<size_t>(i)];
  list_.erase(list_.begin() + i);
}

// Hands the first condition over without deleting it, so the caller now owns it; null means that
// the list was empty.
DBSearchParam* DBSearchParams::RemoveFirst() {
  if (list_.empty()) return nullptr;
  DBSearchParam* p = list_.front();
  list_.erase(list_.begin());
  return p;
}

// Splits conditions with several values into new conditions that copy the other settings. Only the
// n conditions present at the start are visited; the pieces go to the end of the list. With
// operator 8 and the values {10, 20}, p keeps 10 with operator 2 and a new condition takes 20 with
// operator 3.
void DBSearchParams::ExpandForDB() {
  size_t n = list_.size();
  for (size_t i = 0; i < n; ++i) {
    DBSearchParam* p = list_[i];
    auto& v = *p->GetValueArray();
    auto& d = *p->GetDisplayArray();
    if (p->GetOperator() != 8) {
      if (v.size() <= 1) continue;
      if (d.size() < v.size()) throw std::invalid_argument("search condition display texts");
      // Going from the last value down keeps the lower indexes valid while erasing: {A, B, C}
      // leaves A in p and appends C, then B.
      for (size_t k = v.size() - 1; k >= 1; --k) {
        auto* c = new DBSearchParam(p);
        c->SetValueList(v[k].c_str(), d[k].c_str());
        v.erase(v.begin() + static_cast<long>(k));
        d.erase(d.begin() + static_cast<long>(k));
        list_.push_back(c);
      }
    } else if (v.size() == 2) {
      if (d.size() < 2) throw std::invalid_argument("search condition display texts");
      auto* c = new DBSearchParam(p);
      c->SetValueList(v[1].c_str(), d[1].c_str());
      c->SetOperator(3);
      p->SetOperator(2);
      v.pop_back();
      d.erase(d.begin() + 1);
      list_.push_back(c);
    } else {
      p->SetOperator(2);
    }
  }
}

// The expansion runs on a copy, so the caller's conditions stay as they were. An empty list gives
// a default Value, not an array without elements.
Value DBSearchParams::CreateSearchFilterSafeArray() const {
  if (list_.empty()) return Value();
  DBSearchParams copy;
  copy.Copy(*this);
  copy.ExpandForDB();
  Value a;
  a.vt = VT::Array;
  for (DBSearchParam* p : copy.list_) {
    IDispatch* d = CreateDispatch(kConditionClass);
    if (d) {
      ISearchFilter f(d);
      try {
        f.SetCategory(p->GetCategory());
        f.SetProperty(p->GetProperty());
        f.SetOperator(p->GetOperator());
        if (!p->GetValueArray()->empty()) f.SetValue(p->GetValueArray()->front().c_str());
        f.SetParam(1, Value::i4(p->GetParam1()));
        f.SetConnector(p->GetConnector());
        f.SetSearchType(p->GetSearchType());
      } catch (const AutomationError&) {
        for (Value& e : a.arr) if (e.d) e.d->Release();
        return Value();
      }
      // Takes the reference back from the wrapper, so that the array can hold it.
      d = f.release();
    }
    a.arr.push_back(Value::disp(d));
  }
  return a;
}
