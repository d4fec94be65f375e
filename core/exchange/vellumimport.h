// The import of Vellum drawings: its configuration ("TarnixTuning.xml" or
// the built-in one), the conversion of drawing objects into design items,
// and the import that makes a design with its overlays from a drawing.
#pragma once

#include <string>
#include <vector>

#include "core/exchange/vellum.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

struct linetypemapentry {
  int intype = -1, inruleid = -1, inaux = -1;
  double inpointage = -1.0;
  int incolor = -1, instyle = -1, inwidth = -1;
  std::string spname;
  int outtype = 0, outaux = -1;
  double outpointage = -1.0;
};

struct hatchmapentry {
  std::string name;
  float angle = 45, spacing = 5;
  bool cross = false;
  float crossangle = 0;
  int ruletype = -1;
  double pointage = -1.0;
};

struct fontmapentry {
  std::string name, newname;
};

struct specialrulerecord {
  std::string name, label;
  int gentype = 0;
  std::string def1, def2, def3;
};

struct vellumtuning {
  std::vector<std::string> sheets, views, models, mainskip;
  bool othermodels = false;
  std::vector<std::string> modelskip, otherskip;
  std::vector<linetypemapentry> linetypes;
  std::string dimlayer = "Dimension";
  std::string conlayer;
  bool folds = false;
  std::vector<std::string> foldmodels, foldlayers;
  std::vector<specialrulerecord> specials;
  std::string gdtfont;
  double gdtsize = 1.5, gdtx = 0.0, gdty = 0.4;
  std::vector<hatchmapentry> hatches;
  std::vector<fontmapentry> fonts;
  bool sidefromfile = true, grainfromfile = true;
};

void initvellumtuning(vellumtuning* t);
bool readvellumtuning(vellumtuning* t, const char* path);
void defaultvellumtuning(vellumtuning* t);
void freevellumtuning(vellumtuning* t);
// The first 39 special rules defined in the document; map entries naming
// one take its rule type code.
void definetuningspecialrules(vellumtuning* t, zdoc_tag* doc);
vtlModel* findmainmodel(const vellumtuning* t, vtlDocument* drawing);
bool islayerskipped(const vellumtuning* t, const char* name);
bool ismodelskipped(const vellumtuning* t, const char* name);
bool isotherlayerskipped(const vellumtuning* t, const char* name);
// Rule type, pointage code and auxiliary type of an object.
bool maplinetype(const vellumtuning* t, const vtlObj* obj, int* ruletype, int* pointage, int* aux);
int pointagecode(double p);
std::string mapfont(const vellumtuning* t, const std::string& name);
struct hatchparams {
  float angle = 0, spacing = 5, crossangle = 0;   // radians
  bool cross = false, boundaryrule = false;
  int ruletype = 0, pointage = 0;
};
hatchparams maphatch(const vellumtuning* t, const char* pattern);

// Conversion.
bool isdimensionobject(const vtlObj* obj);
zitem* convertlinearc(const vellumtuning* t, vtlObj* obj, int itemnum, bool construction, double s);
// True when something was put at n.
bool convertvellumobject(const vellumtuning* t, vtlObj* obj, zdoc_tag* doc, zitemtree* section, int n,
                         double s);
struct vellumbridges {
  int kind = 0;             // 1 count form, 3 positions
  int count = 0;
  float width = 0;
  std::vector<float> positions;
};
// The fold angle of a crease line (radians): 180 less its "FoldAngle".
float vellumfoldangle(const vtlObj* obj);
bool parsebridges(const vtlObj* obj, vellumbridges* out, double s, double length);

// The file format an imported drawing leaves in its document.
constexpr int kVellumFileFormat = 12;

// The import; code receives six characters and a terminator (blank on
// success).
void importvellumdrawing(zdoc_tag* doc, const char* configpath, char* code);
// The configuration path found on the library search path (empty: none).
std::string findvellumtuning();
