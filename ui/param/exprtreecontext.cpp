// The expression tree's doorway to the application: its core document and
// the evaluation of step limits.
#include "app/kmapp.h"
#include "ui/common/util/evaluation.h"
#include "ui/param/exprtree.h"

zdoc_tag* ExprTreeDocument(zdoc_tag* doc) {
  if (doc != nullptr) return doc;
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetCoreDoc() : nullptr;
}

float ExprTreeEvalLimit(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed) {
  int f = 0;
  const float v = EvalRealExpr(doc, view, text, &f);
  if (failed != nullptr) *failed = f;
  return v;
}
