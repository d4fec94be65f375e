#include "core/func/fnhelpers.h"

#include <cstring>

#include "core/func/numparse.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

const zenviron* workingenviron() {
  if (zview_tag* view = getcurview()) return &view->workenv;
  if (zdoc_tag* doc = getcurdoc()) return &doc->workenv;
  return nullptr;
}

zcmdtextkeeper::zcmdtextkeeper() : saved_(new char[kCmdTextSize + 1]), length_(gwork->cmdtextlen) {
  std::memcpy(saved_, gwork->cmdtext, kCmdTextSize + 1);
}

zcmdtextkeeper::~zcmdtextkeeper() {
  std::memcpy(gwork->cmdtext, saved_, kCmdTextSize + 1);
  gwork->cmdtextlen = length_;
  delete[] saved_;
}

void parsenumbertext(const char* text, int length, float* value) {
  *value = 0.0f;
  if (length > kCmdTextSize) length = kCmdTextSize;
  zcmdtextkeeper keep;
  if (length > 0) std::memcpy(gwork->cmdtext, text, static_cast<size_t>(length));
  parsereal(1, length, value);
}
