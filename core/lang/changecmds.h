// The item change commands: CHAnge, CHANGETEXt, REBRIdge and CUT. The parts
// that decide what changes are open to tests: the change request read from
// the command, the change of one item, and the chains of changed items that
// wait until the search has left their section.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mfg/bridgereset.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;

constexpr int kChangePositions = 300;
constexpr int kChangeKinds = 14;   // item types 0..13

// The bridge number, inset and width defaults of a CHAnge command, laid
// over the document's bridging settings when they are applied.
struct zbridgedefaults {
  float linelimits[5];   // bridge counts of straight rules by length
  float arclimits[5];    // the same for arcs
  float thresholds[5];   // bridge widths by rule length
  float widths[5];
  float insets[5];       // the five-part inset of BRIINSET: INSETD, MINBRI, MAXBRI, ONEBRI, FACLIM
  float insetfactor;     // its sixth value: INSFAC
  int16_t widthcount;    // BWIDDEF values given
  bool limitsgiven;      // BNUMDEF with its ten values
  bool insetsgiven;      // BRIINSET with its six values
};

struct zchangerequest {
  int16_t examined = 0;
  int16_t updated = 0;
  int16_t protectedcount = 0;  // items skipped in write-protected sections
  int16_t pointage = 0;
  int16_t ruletype = 0;
  int16_t klass = 0;
  int16_t subtype = 0;
  int16_t corner = 0;
  float bridgewidth = 0;
  float nickwidth = 0;
  float offset = 0;
  int16_t countmode = 0;    // 0 given values, -1 and 1 the document's rules, 2 the defaults below
  int16_t bridgecount = 0;
  int16_t tacktype = 0;
  int16_t side = 0;         // 1 left, 2 right, 0 two-sided
  int16_t nickside = 0;
  float inset = 0;
  int16_t positioncount = 0;
  float positions[kChangePositions] = {};
  zbridgedefaults defaults = {};
  char fontname[260] = {};
  int16_t stroke = 0;
  float strokewidth = 0;
  char newname[10] = {};
  char include[260] = {};
  bool writeneeded = false;
  // What was given.
  bool countgiven = false, insetgiven = false, positionsgiven = false, tackgiven = false, sidegiven = false,
       nicksidegiven = false, anybridge = false, widthgiven = false, cornergiven = false, nickwidthgiven = false,
       offsetgiven = false, widthdefaults = false;
  bool typegiven = false, subtypegiven = false, pointagegiven = false, classgiven = false;
  bool kinds[kChangeKinds] = {};  // item types the command changes
  bool rename = false, strokegiven = false, strokewidthgiven = false, changesections = false,
       includegiven = false, groupsettings = false;
  bool keep = false;
  bool colourmode = false;
  int32_t colourgroup = 0;
  char pending[6] = {' ', ' ', ' ', ' ', ' ', ' '};  // first failure met on an item
};

// Fills the request from the command's keywords ("UIKCON", "UIDMIS",
// "UIDSUR" and the getters' codes).
void readchangekeys(zchangerequest* req);
// Changes one item (a copy the caller owns) in place; true when it changed.
// A failure is left in the message code.
bool changeoneitem(zchangerequest* req, zdoc_tag* doc, const zenviron* env, zitem* item);
// The warning of an item that could not be changed (top level only).
void warnnotchanged(int itemnumber, const zenviron* env);
// A text or dimension changed in colour mode joins a group of the colour
// (group code 1000 + colour): its section when it is the section's only
// item, else a new section "COLOR" in its place holding it as item 1.00.
void movetocolourgroup(zdoc_tag* doc, const zenviron* env, int number, int group);

// Changed copies of one section wait in a chain until the search has left
// the section, then go back into it (and are drawn). Writing back takes the
// item; an item whose write-back fails is freed and the first code kept.
class zwriteback {
 public:
  using writer = void (*)(zitem* item, const zenviron* env);
  explicit zwriteback(writer w);
  ~zwriteback();
  zwriteback(const zwriteback&) = delete;
  zwriteback& operator=(const zwriteback&) = delete;
  void add(int depth, const zenviron& env, zitem* item);
  // The search yields an item at this depth in this section: chains deeper
  // than it, and one of another section at the same depth, go back.
  void reached(int depth, const zitemtree* section);
  // Every chain goes back (the search has ended).
  void flushall();
  int waiting() const;

 private:
  struct zchain {
    int depth;
    zenviron env;
    std::vector<zitem*> items;
  };
  void flush(zchain& chain);
  writer write_;
  std::vector<zchain> chains_;
};
