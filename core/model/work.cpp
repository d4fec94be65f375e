#include "core/model/work.h"

#include "core/lang/blockstore.h"
#include "core/lang/varstore.h"

#include <cstdlib>
#include <cstring>

zwork_tag* gwork = nullptr;
zcoresettings* coresettings = nullptr;
zcoreoutputs* coreoutputs = nullptr;
int guirunning = 0;

namespace {

template <typename T>
T* zeroalloc() {
  T* p = static_cast<T*>(std::calloc(1, sizeof(T)));
  if (!p) std::abort();  // the core cannot run without its records
  return p;
}

// A text length as the command buffers can hold it.
int clamplength(int length) {
  if (length < 0) return 0;
  if (length > kCmdTextSize) return kCmdTextSize;
  return length;
}

}  // namespace

void newworkrecord() {
  gwork = zeroalloc<zwork_tag>();
  zwork_tag* w = gwork;
  std::memset(w->messagecode, ' ', sizeof w->messagecode);
  std::memset(w->pendingcode, ' ', sizeof w->pendingcode);
  w->outputfile = nullptr;
  w->outputopen = 0;
  w->icodeblock = 0;
  w->icodeoffset = 52;
  w->icodeblocksize = 1024;
  w->outscalex = 1.0f;
  w->outscaley = 1.0f;
  w->dbenabled = 1;
  w->dbconnected = 1;
  w->version = 184;  // the front end replaces it with the program's version
  w->tempoutputcounter = 15000000;
  w->outputlimit = 15000000;
  w->imagepixellimit = kImagePixelLimit;
  w->reportwindowwords[1] = 1;
  w->expr.sheetscale[0] = w->expr.sheetscale[1] = 1.0f;
  w->dropoutparams[0] = 100.0f;
  w->dropoutparams[1] = 2.0f;
  w->dropoutparams[2] = 140.0f;
  w->dropoutparams[3] = 3.0f;
  w->dropoutflag = 1;
  w->execlevels[0].filename[0] = '\0';
  w->execlevels[0].mode = 1;
  w->execlevel = 0;
  w->filelevel = 0;
  w->plotstylelist = nullptr;

  coresettings = zeroalloc<zcoresettings>();
  zcoresettings* s = coresettings;
  s->followgap = 0.254f;
  s->jpegquality = 80;
  s->inchformat = 'F';
  s->inchdecimals = 3;
  s->metricformat = 'D';
  s->metricdecimals = 2;
  s->deftextheight = 5.08f;
  s->rulelabels[0] = 1;
  s->rulelabels[1] = 1;
  s->rulelabels[2] = 0;
  s->rulelabelsize = 12.7f;
  s->rulelabelspacing = 12.7f;
  s->dxfreader = 0;

  coreoutputs = zeroalloc<zcoreoutputs>();
}

void freeworkrecord() {
  // Open files of the block store live in the record: close them first.
  if (gwork) resetstore();
  // So do the level variables' key chains (their values live in the
  // documents' slots and go with the documents).
  if (gwork)
    for (zvarlevel& lv : gwork->varlevels) freekeychain(&lv.chain);
  if (coreoutputs) {
    std::free(coreoutputs->plotblock);
    std::free(coreoutputs);
    coreoutputs = nullptr;
  }
  std::free(coresettings);
  coresettings = nullptr;
  std::free(gwork);
  gwork = nullptr;
}

int getguirunning() { return guirunning; }

int isetguirunning_impl(int flag) {
  guirunning = flag;
  return guirunning;
}

void savecmdline(const char* text, int length) {
  zwork_tag* w = gwork;
  const int cur = clamplength(w->cmdtextlen);
  w->savedcmdlen = static_cast<int16_t>(cur);
  std::memmove(w->savedcmdtext, w->cmdtext, cur);
  const int n = text ? clamplength(length) : 0;
  w->cmdtextlen = static_cast<int16_t>(n);
  if (n > 0) std::memmove(w->cmdtext, text, n);
}

void restorecmdline() {
  zwork_tag* w = gwork;
  const int n = clamplength(w->savedcmdlen);
  w->cmdtextlen = static_cast<int16_t>(n);
  std::memmove(w->cmdtext, w->savedcmdtext, n);
}
