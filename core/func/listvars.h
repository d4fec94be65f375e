// List variables: values that a command may use although no design
// variable holds them. The design's definition table (the record
// "&DEF.KMVAR." in the layout READTABLE builds) says how each is obtained:
// read from a variable of the current design or of a second design (the
// one-up workspace), or computed by a macro. KMVAREXE obtains one value,
// KMVARSET collects what a macro left and closes its level, KMVARITEM
// chooses the one-up design and its item. Values are cached for the command
// being run, keyed by name and workspace.
//
// The one-up workspace is the one-up design itself, an embedded document of
// the design: switching to it makes it the current document (and its top
// section the view's working section), switching back restores the design
// and the view. The design that owns the workspace and its one-up document
// are kept apart, so a design never releases itself.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;

constexpr int kListVarLevels = 10;
constexpr int kListVarNameSize = 10;
constexpr int kListVarResults = 10;   // result slots of one list run

// Workspaces of a definition: 0 current, 1 and 3 behave like the current one,
// 2 the one-up design.
enum : int { kWorkspaceCurrent = 0, kWorkspaceOneup = 2 };

// The one-up workspace of a design (kept with the design, freed with it).
struct zlistvarws {
  int mode;                 // 0 current, 2 one-up active
  zdoc_tag* oneupdoc;       // the one-up design (one use held); never the design itself
  std::string itemname;     // the selected item and its overlay
  std::string overlayname;
  int itemnumber;           // b and c of the last KMVARITEM
  int itemcode;
};

// Makes the current (0) or one-up (2) workspace of the current design
// active; anything but 2 means the current one.
void switchworkspace(int mode);
// The design whose workspace is switched (the current document while no
// one-up workspace is active).
zdoc_tag* listvardesign();
// The one-up workspace record of a design (null when it has none).
const zlistvarws* listvarworkspace(const zdoc_tag* doc);
// Gives back what the design's one-up workspace holds (the document's end).
void freelistvarws(zdoc_tag* doc);

// The result slots of the list run in progress: the value KMVAREXE stored at
// index (1-based) of the run. False when there is none.
bool listvarrealresult(int index, float* value);
bool listvartextresult(int index, std::string* text);

// The value cache (emptied by KMVARSET INItial and at the core's end) and the
// level counter, for inspection.
int listvarcachesize();
int listvarlevel();
void freelistvarcache();
