/*
 * Copies hatch values between the property record, the selection record and the two placement
 * option groups, and gives the notification object its default reactions. SelPropsToHatchProps
 * switches both placement groups off, so a caller that wants them kept runs LayerOptionsToProps
 * and OffsetOptionsToProps after it, not before. The change handlers below ignore their arguments
 * and end in the virtual SetModified, so a derived manager can redirect them all by overriding
 * that one method.
 */
#include "ui/props/hatchprops.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "core/style/hatchprops.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/defaultssheet.h"

namespace {

// Copies text between fixed arrays of different sizes. The scan stops at M, so a source without a
// terminator is not overrun; the copy is cut to N - 1 characters and the rest is zeroed, so the
// target always ends in a zero and keeps no old text. With N = 4, "abcdef" becomes "abc".
template <size_t N, size_t M>
void copytext(char (&to)[N], const char (&from)[M]) {
  const size_t n = strnlen(from, M);
  const size_t k = n < N - 1 ? n : N - 1;
  std::memcpy(to, from, k);
  std::memset(to + k, 0, N - k);
}

}  // namespace

void HatchPropsToSelProps(const HatchProps* r, HatchSelProps* s) { hatchselvalues(r, s); }

void SelPropsToHatchProps(const HatchSelProps* s, HatchProps* r) {
  if (r == nullptr || s == nullptr) return;
  r->wid = s->Width;
  r->angl = s->AngleLine;
  r->angc = s->AngleCross;
  r->sca = s->Scale;
  r->crh = s->CrossHatch;
  r->outl = s->ShowOutline;
  r->htype = s->HatchType;
  // The selection record holds the line type as a number only, so a rule name that went through it
  // comes back as the text "0".
  std::snprintf(r->ltype, sizeof r->ltype, "%d", static_cast<int>(s->LineType));
  r->poi = s->Pointage;
  r->stype = s->SubType;
  for (int n = 0; n < 4; ++n) {
    r->cmyk[n] = s->StrokeColor[n];
    r->fcmyk[n] = s->FillColor[n];
  }
  r->join = s->StrokeJoin;
  r->ecap = s->StrokeCap;
  r->swid = s->StrokeWidth;
  copytext(r->name, s->Name);
  r->nohat = s->NoHatch;
  r->popt = s->PatternOption;
  copytext(r->pfile, s->PatternFile);
  r->bkopt = s->BkOption;
  r->cus = s->Custom;
  r->layu = 0;
  r->offu = 0;
}

int LayerOptionsToProps(const HatchLayerOptions* o, HatchProps* r) {
  if (o == nullptr || r == nullptr) return 0;
  r->layu = o->UseOptions ? 1 : 0;
  // At most 132 bytes of the name are kept. The field is cleared first so that a shorter name
  // leaves no tail of the previous one.
  const size_t n = std::min<size_t>(o->LayerName.size(), 132);
  std::memset(r->layn, 0, sizeof r->layn);
  std::memcpy(r->layn, o->LayerName.data(), n);
  r->layc = o->Class;
  r->layb = o->Background ? 1 : 0;
  return 1;
}

int OffsetOptionsToProps(const HatchOffsetOptions* o, HatchProps* r) {
  if (o == nullptr || r == nullptr) return 0;
  r->offu = o->UseOptions ? 1 : 0;
  r->off1 = o->FromCut;
  r->off2 = o->FromCrease;
  return 1;
}

int PropsToLayerOptions(const HatchProps* r, HatchLayerOptions* o) {
  if (o == nullptr || r == nullptr) return 0;
  o->UseOptions = r->layu != 0;
  // A name that fills all 132 bytes may have no terminator, so the length is bounded here to match
  // the writer.
  o->LayerName.assign(r->layn, strnlen(r->layn, 132));
  o->Class = r->layc;
  o->Background = r->layb != 0;
  return 1;
}

int PropsToOffsetOptions(const HatchProps* r, HatchOffsetOptions* o) {
  if (o == nullptr || r == nullptr) return 0;
  o->UseOptions = r->offu != 0;
  o->FromCut = r->off1;
  o->FromCrease = r->off2;
  return 1;
}

// An override that replaces one of these handlers must call SetModified itself if the page is
// still to be marked.
void CHatchPropMgr::OnPatternOptionChanged(int) { SetModified(); }
void CHatchPropMgr::OnAreaOptionsChanged(const HatchLayerOptions*, const HatchOffsetOptions*) { SetModified(); }
void CHatchPropMgr::OnNoHatchChanged(int) { SetModified(); }
void CHatchPropMgr::OnNameChanged(const std::string&) { SetModified(); }
void CHatchPropMgr::OnPatternFileChanged(const std::string&) { SetModified(); }
void CHatchPropMgr::OnBkOptionChanged(int) { SetModified(); }
void CHatchPropMgr::OnHatchTypeChanged(int) { SetModified(); }
void CHatchPropMgr::OnStrokeJoinChanged(int) { SetModified(); }
void CHatchPropMgr::OnStrokeCapChanged(int) { SetModified(); }
void CHatchPropMgr::OnStrokeColorChanged(int, int, int, int) { SetModified(); }
void CHatchPropMgr::OnFillColorChanged(int, int, int, int) { SetModified(); }
void CHatchPropMgr::OnWidthChanged(float) { SetModified(); }
void CHatchPropMgr::OnAngleLineChanged(float) { SetModified(); }
void CHatchPropMgr::OnAngleCrossChanged(float) { SetModified(); }
void CHatchPropMgr::OnPointageChanged(int) { SetModified(); }
void CHatchPropMgr::OnSubTypeChanged(int) { SetModified(); }
void CHatchPropMgr::OnLineTypeChanged(const std::string&) { SetModified(); }
void CHatchPropMgr::OnStrokeWidthChanged(float) { SetModified(); }
void CHatchPropMgr::OnCrossHatchChanged(int) { SetModified(); }
void CHatchPropMgr::OnOutlineOffChanged(int) { SetModified(); }
void CHatchPropMgr::OnCustomChanged(int) { SetModified(); }
void CHatchPropMgr::OnScaleChanged(float) { SetModified(); }
void CHatchPropMgr::OnCatalogEntryChosen(const HatchProps*) { SetModified(); }

// The failure flag goes to a local first, so callers may pass a null error pointer; the
// evaluator's result is returned even when it failed.
float CHatchPropMgr::EvalExpression(const std::string& text, int* error) {
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  if (error != nullptr) *error = failed;
  return v;
}

// Without a page this does nothing, so a manager can serve a control outside the defaults sheet.
void CHatchPropMgr::SetModified() {
  if (page_ != nullptr) page_->SetModified(true);
}

std::string CHatchPropMgr::GetSpecialRuleName(int code) { return GetRuleTypeName(nullptr, nullptr, code); }
