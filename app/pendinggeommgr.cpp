// The geometry manager's operations over item references and the
// design-side variables wait for the
// core services they are made of.
#include "app/geommgr.h"
#include "core/lang/message.h"

namespace {

void notimp() {
  clearmsg();
  setmsg("NOTIMP");
}

}  // namespace

std::string CGeometryMgr::LogItemCommand(CKMPlotHint*, const std::string&, int) {
  notimp();
  return std::string();
}

void CGeometryMgr::ExecuteItemCommand(const std::string&, int) { notimp(); }

void CGeometryMgr::ExecuteGeometryCommand(const std::string&, int) { notimp(); }

void CGeometryMgr::ExecuteItemCommandRecolor(const std::string&, int) { notimp(); }

void CGeometryMgr::ExecuteItemCommandEx(const std::string&, int, bool) { notimp(); }

bool CGeometryMgr::SetGrain(zdoc_tag*, zview_tag*, int, bool, int) {
  notimp();
  return false;
}

void CGeometryMgr::SetSides(int, int, bool) { notimp(); }

bool CGeometryMgr::SetSide(zdoc_tag*, zview_tag*, int, bool) {
  notimp();
  return false;
}
