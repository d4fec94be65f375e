// Geometry tools: parametric design files inserted at the current design's
// values (GEOMtool rebuilds a tool in a document of its own, IGEOMtool
// replays a tool's log in the current design), the command-line runner
// they share with the standard-design menus, side designs rebuilt with
// other values, and where a tool's layers go in a design.
//
// A tool's log is outside input: every replay runs inside the replay state
// that refuses DO and UNSave.
#pragma once

#include <string>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct ztransform_tag;

// Runs one command line as if typed (a DSET line is parsed, not run); a
// warning counts as success. message (6 bytes, may be null) receives the
// code. true when the code is blank.
bool runcmdline(const char* text, char* message);

// A temporary file name "~DGEOM<pid mod 100000>" inside a folder of this
// process that only its user may enter (made on first use, mode 0700);
// buffer takes 260 bytes. 1, or 0 when no such folder can be made.
int igettempname_impl(char* buffer);

// Parameters of the current design's standard-design menus.
struct ztoolreal {
  std::string name;  // at most 19 characters
  float value;
};
struct ztooltext {
  std::string name;   // at most 19 characters
  std::string value;  // at most 4,095 characters
};
struct ztoolparams {
  std::vector<ztoolreal> reals;
  std::vector<ztooltext> texts;
};
void buildtoolparams(zdoc_tag* doc, ztoolparams* out);
// A tool's unit scale from its "UNI$" (inches unless it starts otherwise).
float toolunitscale(zdoc_tag* tool);
// The design variables carried into a tool before its rebuild (lengths
// converted when exactly one of the two is metric).
void carrytoolvars(zdoc_tag* cur, zdoc_tag* tool);
// The tool's menu variables set from the parameters; convert: lengths
// between the unit systems. context: where prompted formulas are evaluated.
void applytoolparams(zdoc_tag* tool, const ztoolparams& params, bool convert, zdoc_tag* context);
// When one of tool and design is metric and the other not, the tool's menu
// defaults that convert move to the design's units and the variables take
// them; prompted variables and those of unreadable type take their defaults.
void converttooldefaults(zdoc_tag* tool, zdoc_tag* design);
// Deletes from the values record (in doc) the members of the variables the
// tool's plain and prompted menus list beyond the ones they show.
void dropunshownvalues(zdoc_tag* tool, zdoc_tag* doc, const std::string& values);

// ---- Side designs
struct zsidedesign {
  zdoc_tag* saveddoc;
  zview_tag* savedview;
  std::string savedtext;
  zdoc_tag* doc;   // owned while open
  zview_tag* view;
};
int opensidedesign(const char* filename, zsidedesign* side);
void closesidedesign(zsidedesign* side);
// Copies of the line (and with texts the text) items of the document's
// top section in the section classes 0..10, 12, 14..98, 100 and up.
zitem* sidelines(zdoc_tag* doc, bool texts);
// Rebuilds the side design, with flag set after "L" := length / unit
// scale, and returns its lines (with texts when flag is 0); none on
// failure.
zitem* rebuildsidewithlength(zsidedesign* side, int flag, float length);
// Rebuilds the side design with the standard-design values of the source
// document and returns its lines (texts left out).
zitem* rebuildsidefrom(zsidedesign* side, zdoc_tag* source);
// The lines of the document's design layers, one list per top-level layer
// (later layers add to the last list; lists are appended to), and for each
// fold line a marker: a text item at the line's middle holding its
// reference "(path,n.nn)" and, in its calculated text, the saved fold angle
// when a fold angle variable names that reference. Markers already in the
// lists are reused in order. The number of layers found.
int sidelineswithfolds(int layers, zdoc_tag* doc, zitem** lines, zitem** markers);
// The side document rebuilt with up to two variables set (each value over
// its unit scale, a name left empty sets nothing; reset as for
// resetsurplusvqvars); sidelineswithfolds of the result, 0 when the rebuild
// fails. doc and view are current again afterwards.
int rebuildsidewithvars(zdoc_tag* doc, zview_tag* view, zdoc_tag* sidedoc, const char* name1, const char* name2,
                        float value1, float value2, int layers, int reset, zitem** lines, zitem** markers);
// Hidden standard-design variables of plain menus set to their defaults
// (with all set, menus from the third on count as wholly hidden).
void resetsurplusvqvars(zdoc_tag* doc, int all);
// The target's standard-design variables take the source's values where
// the source defines them.
void copyvqvars(zdoc_tag* source, zdoc_tag* target);

// ---- Tool layers
// The target path of a named tool layer in a manufacturing document; empty
// when the name is not one of the fixed layers.
std::string toolmfglayerpath(const char* name);
// The holder below a target section for a new tool group: the section of
// the highest number when its own last number is below 29500, else a new
// "U<k>" at 15000 (or 100 above the highest number from 14901 on).
zitemtree* toolholder(zdoc_tag* doc, zitemtree* target);
// The section of the target document a top-level tool layer goes to, none
// when it has no match; name receives the layer's name ("MAIN" for the
// base layer). A missing ":...:GEOM" of a fixed layer of a manufacturing
// document is made below its existing parent.
zitemtree* tooltargetsection(zdoc_tag* target, zdoc_tag* tool, zitemtree* layer, std::string* name);
// The tool's top-level layers that are placed, in number order (with
// pull-down only those of class 25; never classes 11, 13, 99); locked
// receives how many of them go onto a locked overlay of the target.
int listtoollayers(zdoc_tag* target, zdoc_tag* tool, bool pulldown, std::vector<zitemtree*>* layers, int* locked);
// One layer placed: its merge lines (rule type 214) go straight into the
// target section where nothing lies on them already and leave the tool;
// the rest becomes a group "GT<n>" of class 1000 in the target's holder. A
// layer matching nothing makes a new overlay of its name. The group made,
// or none with a message code.
zitemtree* placetoollayer(zdoc_tag* target, zdoc_tag* tool, zitemtree* layer, const ztransform_tag* transform);
// The whole tool placed at once: its merge lines go into the top-level
// layer above the section (where nothing lies on them already) and leave
// the tool; the rest becomes one group "GT<n>" of class 1000 in the
// section, the first placed layer's content at its top and each further
// layer a sub-section of its own name. into: an empty group made already
// (the merge lines then go to the top-level layer above it). The group, or
// none with a code.
zitemtree* placetoolwhole(zdoc_tag* target, zdoc_tag* tool, zitemtree* section, const ztransform_tag* transform,
                          zitemtree* into = nullptr);
// Copies of the tool's merge lines (rule type 214) in sections of the
// classes that carry geometry.
zitem* toolmergelines(zdoc_tag* tool);
// Deletes the merge lines below a tool layer, section by section: those
// toolmergelines copies, or with anyclass those of every sub-section.
void droptoolmergelines(zitemtree* layer, bool anyclass = false);
