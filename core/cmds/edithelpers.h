// Small helpers the design-editing commands share: keeping a message code
// across clean-up, the summaries printed at the console, and the working
// position of the current view.
#pragma once

#include <cstring>

#include "core/lang/message.h"
#include "core/model/work.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitemtree;

// Holds the pending message code while clean-up runs, and puts it back.
class zkeepmsg {
 public:
  zkeepmsg() {
    std::memcpy(code_, gwork->messagecode, 6);
    clearmsg();
  }
  ~zkeepmsg() {
    if (code_[0] != ' ') std::memcpy(gwork->messagecode, code_, 6);
  }
  zkeepmsg(const zkeepmsg&) = delete;
  zkeepmsg& operator=(const zkeepmsg&) = delete;

 private:
  char code_[6];
};

// Summaries are for a user typing at the console, not for command files.
inline bool summariesshown() { return gwork->execlevel == 0; }

// "  " count word ["s"] tail, e.g. "  3 items copied.", then the line ends.
void printcountline(int count, const char* word, const char* tail);

// The message file's text of the code as a console line (a warning
// printed, not raised).
void printmessagetext(const char* code);

// "  Current position: " with the view's current point, when summaries are
// shown.
void printcurposition(const zview_tag* view);

// The view's working section depth: 1 for the top section.
int worksectionlevel(const zview_tag* view);

// How deep a section node lies below its root (0 for a root). Changes are
// written back deepest first: a section's node may move when its parent
// changes, never when its own content does.
int sectionnodedepth(const zitemtree* node);

// The deepest nesting of sections below the node (0 when it holds none),
// includes not entered.
int sectionnesting(const zitemtree* node);

// Dimensions of items first..last of a section, and anywhere in the
// sub-sections among them, whose text the transform set on the horizontal,
// laid out level again. Placed designs are left as they are.
struct ztransform_tag;
void relayoutdims(zdoc_tag* doc, const ztransform_tag* t, zitemtree* section, int first = 1, int last = 30000);

// The current document's unit scale (25.4 without one).
float editunitscale();
