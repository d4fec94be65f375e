// The built-in values of a manufacturing document's die-press, manufacturing
// and printing-press variables, for when no parameter set exists at all.
// Lengths are given in inches or millimetres and converted to the
// document's unit as they are written.
#include <string>
#include <vector>

#include "core/model/doc.h"
#include "iface/docvars.h"
#include "mfg/settings/machinesettings.h"
#include "mfg/settings/factorylists.h"

namespace mfgfactory {

namespace {

struct builder {
  std::vector<Entry>& out;
  void in(const std::string& n, float v) { out.push_back({n, Entry::inches, v, {}}); }
  void mm(const std::string& n, float v) { out.push_back({n, Entry::millimetres, v, {}}); }
  void num(const std::string& n, float v) { out.push_back({n, Entry::plain, v, {}}); }
  void text(const std::string& n, const char* t) { out.push_back({n, Entry::words, 0, t}); }
};

const char* const kBoards[] = {"die.", "fstr.wood.", "mstrp."};

}  // namespace

std::vector<Entry> DieEntries() {
  std::vector<Entry> out;
  builder b{out};
  for (const char* p : kBoards) {
    const std::string s = p;
    b.in(s + "yd", 40), b.in(s + "xd", 60), b.in(s + "x1", 1), b.in(s + "x2", 1), b.in(s + "y2", 1);
    b.num(s + "sugg", 3), b.num(s + "postyp", 1), b.num(s + "xoff", 0), b.in(s + "yoff", 0.5f);
  }
  for (const char* p : kBoards) {
    const std::string s = p;
    b.num(s + "cln", 2), b.mm(s + "hght", 8), b.mm(s + "wid", 15), b.in(s + "mark", 0.125f);
  }
  for (const char* p : kBoards) b.num(std::string(p) + "mirror", 0);
  b.num("fstr.mktab", 0), b.in("fstr.tabw", 0.375f);
  const std::string g = "strip.grid.";
  b.in(g + "ssx", 3), b.num(g + "sax", 0), b.in(g + "ssy", 3), b.num(g + "say", 0), b.num(g + "soy", 0);
  b.in(g + "small", 0.25f), b.in(g + "eoff", 0.25f), b.in(g + "over", 0.25f), b.in(g + "coff", 0.25f);
  b.in(g + "cacs", 0.5f), b.in(g + "twid", 1.5f), b.in(g + "tlen", 6), b.in(g + "blen", 0.25f);
  b.num(g + "lrle", 1), b.in(g + "thinl", 4), b.in(g + "thinw", 0.75f), b.num(g + "bend", 30);
  b.num(g + "use1", 1), b.in(g + "slen1", 1), b.num(g + "use2", 1), b.in(g + "slen2", 1.5f);
  b.num(g + "use3", 1), b.in(g + "slen3", 2), b.num(g + "use4", 0), b.num(g + "slen4", 0);
  b.in(g + "hklen", 0.25f), b.in(g + "hkrad", 0.125f);
  b.in("die.frst", 1), b.in("die.last", 0.75f), b.in("die.midd", 0.5f), b.num("die.pobf", 100);
  b.num("ref.xoff", 0), b.in("ref.yoff", 0.75f);
  b.text("dprs.chase.fn$", "SPO1600ERX.REF"), b.in("dprs.chase.dist", 0.625f);
  b.in("DPRS.MAXW", 60), b.in("DPRS.MINW", 30), b.in("DPRS.MAXH", 40), b.in("DPRS.MINH", 20);
  for (const char* e : {"TOP", "LEFT", "BOTTOM", "RIGHT"}) b.in(std::string("DPRS.") + e, 0.25f);
  b.in("DPRS.DMAXW", 60), b.in("DPRS.DMAXH", 40), b.num("DPRS.DMINW", 0), b.num("DPRS.DMINH", 0);
  b.num("DPRS.czmxh", 0), b.num("DPRS.czmxw", 0);
  for (const char* k : {"U", "L"}) {
    const std::string s = std::string("DPRS.") + k;
    b.in(s + "MAXW", 60), b.in(s + "MAXH", 40), b.num(s + "MINW", 0), b.num(s + "MINH", 0);
  }
  for (const char* p : {"sep.def.notch.upper.", "sep.def.notch.lower."}) {
    const std::string s = p;
    b.num(s + "type", 2), b.mm(s + "hght", 8), b.mm(s + "wid", 15), b.in(s + "len", 0.625f);
  }
  b.in("sep.def.uhght", 7.09375f), b.in("sep.def.lhght", 6.375f), b.num("sep.def.refp.xoff", 0);
  b.num("sep.def.refp.yoff", 0), b.in("sep.def.loff", 1), b.in("sep.def.roff", 1), b.num("sep.def.postyp", 1);
  b.text("sep.def.bol$", "FWS_BOLTHOLES.QRD");
  return out;
}

std::vector<Entry> ManEntries() {
  std::vector<Entry> out;
  builder b{out};
  for (const char* p : kBoards) {
    const std::string s = p;
    b.num(s + "crad", 1), b.in(s + "vcrad", 0.25f), b.in(s + "chamf", 1.5f);
  }
  b.num("fstr.wtyp.back", 1), b.num("fstr.wtyp.sides", 1), b.in("fstr.off", 0.03125f);
  b.in("fstr.ioff", 0.03125f), b.in("fstr.baroff", 0.03125f);
  const std::string a = "mstrp.auto.";
  b.num(a + "useb", 0);
  for (const char* k : {"usep", "user", "strlo", "strup", "strex", "strin"}) b.num(a + k, 1);
  b.in(a + "blk.off", 0.03125f), b.in(a + "blk.mina", 0.5f), b.num(a + "blk.all", 0), b.in(a + "blk.minw", 0.25f);
  b.in(a + "pins.dist", 3);
  for (const char* k : {"bsoff", "aboff", "bboff", "wngoff"}) b.num(a + "pins." + k, 0);
  const std::string r = a + "rule.";
  b.in(r + "off", 0.0625f), b.in(r + "min", 0.5f), b.in(r + "spc", 0.125f), b.in(r + "clrn", 0.0625f);
  b.num(r + "poi", 2), b.in(r + "roff", 0.0625f), b.num(r + "aoff", 0), b.num(r + "num", 0), b.num(r + "usegr", 1);
  b.in(r + "minl", 0.5f);
  const std::string x = a + "xrule.";
  b.in(x + "off", 0.0625f), b.in(x + "roff", 0.375f), b.in(x + "max", 12), b.in(x + "min", 2);
  b.in(x + "minl", 0.125f), b.in(x + "rdist", 0.0625f);
  for (const char* k : {"aoff", "bsoff", "aboff", "bboff", "wngoff"}) b.num(x + k, 0);
  b.num(x + "poi", 2);
  b.num(a + "pins.num", 0), b.text(a + "pins.ppnam$", ""), b.num(a + "bpin.num", 0), b.text(a + "bpin.bpnam$", "");
  b.in(a + "bpin.dist", 10), b.num(a + "amodb", 0), b.num(a + "amodp", 0), b.num(a + "amodr", 0);
  const std::string e = a + "ext.";
  b.in(e + "width", 1.25f), b.in(e + "dist", 3), b.num(e + "gtyp", 1), b.num(e + "etyp", 1);
  b.num(e + "back", 0), b.num(e + "side", 0), b.num(e + "soff", 0);
  for (const char* k : {"gloff", "bsoff", "aboff", "bboff", "wngoff"}) b.in(std::string("mstrp.") + k, 0.03125f);
  b.in("mstrp.slotw", 0.25f), b.num("mstrp.auto.knoff", 0), b.num("mstrp.pstrp.rnd", 1);
  b.in("mstrp.pstrp.cutl", 0.25f), b.in("mstrp.pstrp.poff", 0.375f), b.text("mstrp.pstrp.ppin$", "");
  for (const char* p : kBoards) b.in(std::string(p) + "tkdis", 10);
  b.in("fstr.tack.ind", 4), b.in("fstr.tack.outd", 10), b.in("sep.def.tackot", 10);
  b.num("strip.poi", 2), b.num("strip.snap", 45), b.in("strip.wbri", 0.21875f), b.num("strip.nbri", 7);
  b.num("strip.lta", 2), b.in("strip.hklen", 0.25f), b.in("strip.hkrad", 0.0625f), b.num("strip.hkang", 90);
  b.num("strip.hktyp", 2), b.num("strip.hkplc", 2);
  for (const char* k : {"left", "right", "bot", "top"}) b.in(std::string("strip.") + k, 0.25f);
  b.num("strip.base", 1), b.text("strip.gfws$", "GRIPPER.WS");
  const std::string c = "fstr.carry.";
  b.in(c + "round", 1), b.in(c + "min", 1.5f), b.in(c + "ext", 0.5f), b.in(c + "flap", 0.25f);
  b.num(c + "dir", 1), b.num(c + "lentyp", 1), b.num(c + "usews", 1), b.text(c + "endws$", "MFG_CARRIERRULE.WS");
  b.num(c + "diesd", 0), b.in(c + "aoffb", 0.0625f), b.num(c + "aoffr", 0), b.num(c + "aoffp", 0);
  b.in(c + "blend", 0.125f), b.num(c + "pnt", 2);
  for (const char* p : {"die.tak.", "mstrp.tak.", "fstr.tak.", "other.tak."}) {
    const std::string s = p;
    b.in(s + "twid", 0.046875f), b.in(s + "bwid", 0.109375f), b.in(s + "roff", 0.03125f), b.num(s + "loff", 0);
  }
  b.num("bnam.font", 1), b.in("bnam.hght", 0.3f), b.num("bnam.rot", 1);
  const std::string d = "sep.def.";
  b.num(d + "holp", 1), b.in(d + "off", 0.03125f), b.num(d + "umb", 1), b.in(d + "tack.twid", 0.046875f);
  b.in(d + "tack.bwid", 0.109375f), b.in(d + "tack.roff", 0.03125f), b.num(d + "tack.loff", 0);
  b.num(d + "crad", 1), b.in(d + "vcrad", 0.25f), b.in(d + "chamf", 1.5f);
  return out;
}

std::vector<Entry> PrintingEntries() {
  std::vector<Entry> out;
  builder b{out};
  b.in("PPRS.MAXW", 60), b.in("PPRS.MINW", 40), b.in("PPRS.MAXH", 60), b.in("PPRS.MINH", 40);
  for (const char* e : {"TOP", "LEFT", "BOTTOM", "RIGHT"}) b.in(std::string("PPRS.") + e, 0.25f);
  return out;
}

const std::vector<std::string>& Families() {
  static const std::vector<std::string> families = {
      "die.", "fstr.", "fstr.wood.", "mstrp.", "strip.", "other.", "dprs.", "pprs.", "fstr.wtyp.", "mstrp.auto.",
      "mstrp.auto.blk.", "mstrp.auto.pins.", "mstrp.auto.rule.", "mstrp.auto.xrule.", "mstrp.auto.bpin.",
      "mstrp.auto.ext.", "mstrp.pstrp.", "fstr.tack.", "fstr.carry.", "die.tak.", "mstrp.tak.", "fstr.tak.",
      "other.tak.", "bnam.", "pset.", "die.def.", "fstr.wood.def.", "mstrp.def.", "strip.grid.", "ref.",
      "dprs.chase.", "sep.", "sep.def.", "sep.def.tack.", "sep.def.notch.", "sep.def.notch.upper.",
      "sep.def.notch.lower.", "sep.def.refp.", "NICK."};
  return families;
}

}  // namespace mfgfactory

// ---- the setters

void CMachineSettings::SetRealValue(const char* name, float value) {
  if (doc_ == nullptr || name == nullptr) return;
  if (mode_ < 0 && icheckvarexists(doc_, name) != 0) return;
  isetirealvar(doc_, name, value);
  MarkModified();
}

void CMachineSettings::SetTextValue(const char* name, const char* text) {
  if (doc_ == nullptr || name == nullptr) return;
  if (mode_ < 0 && icheckvarexists(doc_, name) != 0) return;
  isetitextvar(doc_, name, text != nullptr ? text : "");
  MarkModified();
}

namespace {

float unitscale(const zdoc_tag* doc) {
  // A document without a sensible scale counts as metric.
  if (doc == nullptr || !(doc->unitscale > 0.0f)) return 1.0f;
  return doc->unitscale;
}

}  // namespace

float CMachineSettings::FromInches(float value) const { return value * 25.4f / unitscale(doc_); }
float CMachineSettings::FromMillimetres(float value) const { return value / unitscale(doc_); }

void CMachineSettings::DefineFamilies() {
  for (const std::string& f : mfgfactory::Families()) idefinevariable(doc_, f.c_str());
}

namespace {

void writeall(CMachineSettings& s, const std::vector<mfgfactory::Entry>& list) {
  for (const mfgfactory::Entry& e : list) {
    switch (e.kind) {
      case mfgfactory::Entry::inches:
        s.SetRealValue(e.name.c_str(), s.FromInches(e.value));
        break;
      case mfgfactory::Entry::millimetres:
        s.SetRealValue(e.name.c_str(), s.FromMillimetres(e.value));
        break;
      case mfgfactory::Entry::plain:
        s.SetRealValue(e.name.c_str(), e.value);
        break;
      case mfgfactory::Entry::words:
        s.SetTextValue(e.name.c_str(), e.text.c_str());
        break;
    }
  }
}

}  // namespace

void CMachineSettings::SetDieFactoryValues() { writeall(*this, mfgfactory::DieEntries()); }
void CMachineSettings::SetManFactoryValues() { writeall(*this, mfgfactory::ManEntries()); }
void CMachineSettings::SetPrintingFactoryValues() { writeall(*this, mfgfactory::PrintingEntries()); }

