/*
 * While the current view has a shown window, these calls set the message NOTIMP in place of
 * drawing. Without a view, a screen state or a shown window they return at once and leave the
 * message code as it was.
 */
#include "korvid/echo.h"

#include "core/lang/message.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

bool viewshown() {
  zview_tag* view = getcurview();
  return view != nullptr && view->screenstate != nullptr && view->screenstate->wnd.shown != 0;
}

}  // namespace

// Drawing on a shown window needs the plot layer, which is not built yet.
void echoitem(const zitem*) {
  if (viewshown()) setmsg("NOTIMP");
}

void eraseenvitem(const zenviron*, const zitem*) {
  if (viewshown()) setmsg("NOTIMP");
}

void echosection(const zenviron*, int) {
  if (viewshown()) setmsg("NOTIMP");
}

void repaintdamaged() {
  if (viewshown()) setmsg("NOTIMP");
}

void dropextendmarks(const zenviron*, int) {
  if (viewshown()) setmsg("NOTIMP");
}

void redrawdocviews(const zenviron*, int) {
  if (viewshown()) setmsg("NOTIMP");
}
