// What commands, pages and views ask of a document beyond open and save:
// expressions evaluated in it, its views, its side and grain.
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/lang/evaluate.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "platform/base/codepage.h"

float CKMDoc::EvaluateReal(const std::string& expression) {
  float value = 0.0f;
  if (ievalreal(GetZDoc(), GetCoreView(), qb::fromutf8(expression).c_str(), &value) == 0) return 0.0f;
  return value;
}

bool CKMDoc::EvaluateText(const std::string& expression, std::string* text, std::string* error) {
  std::string result(kEvalTextSize, '\0');
  std::string reason(kEvalMsgSize, '\0');
  const bool ok = ievaltextexperr(GetZDoc(), GetCoreView(), qb::fromutf8(expression).c_str(), result.data(),
                                  reason.data()) != 0;
  if (text != nullptr) *text = ok ? qb::toutf8(result.c_str()) : std::string();
  if (error != nullptr) *error = ok ? std::string() : qb::toutf8(reason.c_str());
  return ok;
}

int CKMDoc::SetVariableFromText(const std::string& name, const std::string& value) {
  if (name.empty() || name.back() == '.') return 0;
  const std::string bytes = qb::fromutf8(name);
  if (name.back() == '$') return isetitextvar(GetZDoc(), bytes.c_str(), qb::fromutf8(value).c_str());
  return isetirealvar(GetZDoc(), bytes.c_str(), EvaluateReal(value));
}

CKMView* CKMDoc::GetFirstKMView() const {
  for (qb::desk::View* v : views())
    if (auto* view = dynamic_cast<CKMView*>(v)) return view;
  return nullptr;
}

CKMView* CKMDoc::GetActiveKMView() const {
  if (CKMView* active = ::GetActiveKMView())
    if (active->document() == this) return active;
  return GetFirstKMView();
}

zview_tag* CKMDoc::GetActiveCoreView() {
  if (CKMView* view = GetActiveKMView()) return view->GetZView();
  return GetCoreView();
}

bool CKMDoc::IsSideOutside() { return iGetDesSide(GetZDoc()) < 0; }

bool CKMDoc::IsGrainHorizontal() { return iGetDesGrain(GetZDoc()) == 2; }

void CKMDoc::GetDefaultMargins(float* left, float* top, float* right, float* bottom) const {
  *left = *top = *right = *bottom = 10.0f;
}
