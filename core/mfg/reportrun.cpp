// A report template run onto a page of the current document's output: the
// template's command log is replayed in the template so that its variable
// texts show the host's values, the template's tree is copied, its file
// windows are filled and its calc texts evaluated, and its texts are
// stroked for the output device.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/geomtools.h"
#include "core/func/stddefaults.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/textfit.h"
#include "core/mfg/textoutput.h"
#include "core/mfg/windowplacement.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "core/style/typetables.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclasses.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/cmdlogresize.h"
#include "korvid/context.h"

namespace {

constexpr int kErrorTextSize = 132;

zitemtree* topof(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  return doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
}

void codetotext(char* errortext) {
  if (errortext == nullptr) return;
  char code[7];
  std::memcpy(code, gwork->messagecode, 6);
  code[6] = '\0';
  int16_t length = 0;
  char text[512] = {};
  getinterrmsg_impl(code, text, &length);
  if (length < 0) length = 0;
  const int n = length < kErrorTextSize - 1 ? length : kErrorTextSize - 1;
  std::memcpy(errortext, text, static_cast<size_t>(n));
  errortext[n] = '\0';
}

// A template unit variable beginning with I (either case), or none, means
// inches.
void setreportunit(zdoc_tag* report) {
  char unit[64] = {};
  const bool found = gettextvarbyname(report, "UNI$", unit, static_cast<int>(sizeof unit) - 1) != 0;
  clearmsg();
  const bool inch = !found || unit[0] == 'I' || unit[0] == 'i';
  report->unitscale = inch ? 25.4f : 1.0f;
  report->pointtol = 0.005f / report->unitscale;
}

// A text command that shows a prompted or database text: the item
// reference that ends it, so that the text can be fitted into its frame
// once the replay is done.
bool showsdatabasetext(const std::string& cmd, std::string* ref) {
  char name[8];
  if (prompttextvar(cmd.c_str(), name) == 0) return false;
  char text[kLogTextSize];
  if (referencetext(cmd.c_str(), text) <= 0) return false;
  *ref = text;
  return true;
}

// Replays the template's command log in the template; the code of a
// failing command stays in the work record.
void replaytemplate(zdoc_tag* report, zview_tag* view) {
  zlogscan scan{};
  const int r = ibeginresizedesign_impl(report, view, &scan, 0);
  if (r == 0) {
    clearmsg();
    return;
  }
  if (r != 1) {
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    iendresizedesign_impl(report, view, kResizeCancel, &scan);
    std::memcpy(gwork->messagecode, code, 6);
    if (msgok()) setmsg("UFANEX");
    return;
  }
  std::vector<std::string> lines;
  char text[kLogTextSize];
  for (int c = igetnextresizecmd_impl(&scan, text); c != kLogEnd; c = igetnextresizecmd_impl(&scan, text))
    if (text[0] != '\0') lines.emplace_back(text);
  clearmsg();
  std::vector<std::string> refs;
  char failed[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  for (const std::string& line : lines) {
    setcurdoc(report);
    setcurview(view);
    std::string ref;
    if (showsdatabasetext(line, &ref)) refs.push_back(ref);
    char code[7] = "      ";
    if (!runcmdline(line.c_str(), code)) {
      std::memcpy(failed, code, 6);
      break;
    }
  }
  setcurdoc(report);
  setcurview(view);
  const bool ok = failed[0] == ' ';
  iendresizedesign_impl(report, view, ok ? kResizeAccept : kResizeCancel, &scan);
  clearmsg();
  if (!ok) {
    std::memcpy(gwork->messagecode, failed, 6);
    return;
  }
  if (!refs.empty()) fittextsinframes(report, nullptr, refs);
  clearmsg();
}

struct zstroketext {
  zitemtree* section;
  int number;
  int classcode;
  zitem* text;
};

// Texts are taken in search order. A section sets the class of the texts
// that follow it; when it ends the class falls back to 1000, not to that of
// the section around it.
void collecttexts(zitemtree* n, zitemtree* section, int* cls, std::vector<zstroketext>* out) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  const bool header = n->header != nullptr;
  if (header) {
    section = n;
    const int c = n->header->classcode;
    *cls = c > 1000 && c < 2000 ? c : 1000;
  }
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && n->item->type == ITEM_TEXT && section != nullptr)
      out->push_back({section, astext(n->item)->itemnum, *cls, icopyitem_impl(n->item)});
  } else {
    collecttexts(n->left, section, cls, out);
    collecttexts(n->right, section, cls, out);
  }
  if (header) *cls = 1000;
}

// The template's tree copied item by item: placed designs are read
// through into plain sections, so the page keeps no link to the documents
// embedded in the template, which go when the template is closed while the
// host still shows the page.
zitemtree* copytemplatetree(zdoc_tag* report) {
  zitemtree* top = report->rootsection;
  if (top == nullptr) return nullptr;
  zenviron env{};
  initenviron(report, top, &env);
  zseldata all{};
  iinitseldata_impl(&all);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zdoc_tag* saved = getcurdoc();
  setcurdoc(report);
  zsearch* state = nullptr;
  startsearch(&env, &all, nullptr, 0, &identity, nullptr, 0, &state);
  zitemtree* tree = nullptr;
  if (state != nullptr) treefromsearch(&state, 13, &tree, nullptr);
  setcurdoc(saved);
  if (tree == nullptr && msgok()) tree = newnamedtreenode("");
  return tree;
}

}  // namespace

void strokereporttexts(int mode, zitemtree* node) {
  if (node == nullptr) return;
  std::vector<zstroketext> texts;
  int cls = 1000;
  collecttexts(node, node, &cls, &texts);
  zdoc_tag* doc = getcurdoc();
  for (zstroketext& t : texts) {
    zitem* strokes = nullptr;
    if (mode == 3)
      igetplottextitem_impl(doc, getcurview(), t.text, &strokes);
    else
      strokes = textoutputitems(doc, mode, false, t.text, 20);
    clearmsg();
    deleteitembynum(t.section, t.number);
    clearmsg();
    zitemtree* sec = newtreenode();
    // A fresh node is an empty leaf; the strokes go below an inner node.
    sec->kind = TREE_INNER;
    sec->left = nullptr;
    sec->right = nullptr;
    zitem* chain = nullptr;
    zitem** tail = &chain;
    while (strokes != nullptr) {
      zitem* s = strokes;
      strokes = s->next;
      s->next = nullptr;
      if (s->type != ITEM_SECTION && s->type != ITEM_SECEND) {
        *tail = s;
        tail = &s->next;
      } else {
        ideleteitem_impl(&s);
      }
    }
    insertitems(doc, chain, sec, 29900);
    // No room for the numbers: the chain was left untouched.
    while (!msgok() && chain != nullptr) {
      zitem* s = chain;
      chain = s->next;
      s->next = nullptr;
      ideleteitem_impl(&s);
    }
    clearmsg();
    char name[32];
    generatedsecname(t.number, "T", name, sizeof name);
    addsectionnode(sec, name, t.number, t.section);
    sec->header->classcode = static_cast<int16_t>(t.classcode);
    ideleteitem_impl(&t.text);
  }
  clearmsg();
}

zitemtree* irunreport_impl(zdoc_tag* report, zview_tag* view, void* sources, void* settings, void* graphics1,
                           void* graphics2, void* specialrules, int expand, float* scales, int nscales,
                           float xfactor, float yfactor, int* usesscale, int stateflag, int* viewstate,
                           float* enlargement, char* errortext) {
  if (usesscale != nullptr) *usesscale = 0;
  if (enlargement != nullptr) *enlargement = 1.0f;
  if (errortext != nullptr) errortext[0] = '\0';
  clearmsg();
  zdoc_tag* host = getcurdoc();
  zview_tag* hostview = getcurview();
  zenviron found{};
  zitemtree* tempoutput = nullptr;
  if (host == nullptr)
    setmsg("UWSCUR");
  else if (igetsecenv_impl(host, ":TEMPOUTPUT", &found) != 0)
    tempoutput = found.node;
  if (tempoutput == nullptr || report == nullptr || view == nullptr) {
    if (msgok()) setmsg("UWSCUR");
    codetotext(errortext);
    clearmsg();
    return nullptr;
  }
  setcurdoc(report);
  setcurview(view);
  bindviewtodoc(report, view);
  idelseldata_impl(&view->viewfilter);
  setreportunit(report);
  copystdvalues(host, hostview, report, view);
  clearmsg();
  zitemtree* tree = nullptr;
  {
    // The replay runs commands of its own through the command buffer.
    const zcmdbufkeep keep;
    // While the template replays, a design it places stands for the host's
    // output. The hand-over ends with the replay: the host's output is
    // replaced by the page, so the template must not keep pointing at it.
    const uint8_t handovermode = report->handovermode;
    zdoc_tag* handoverdoc = report->handoverdoc;
    zitemtree* handoversection = report->handoversection;
    report->handovermode = 2;
    report->handoverdoc = host;
    report->handoversection = tempoutput;
    replaytemplate(report, view);
    report->handovermode = handovermode;
    report->handoverdoc = handoverdoc;
    report->handoversection = handoversection;
    setcurdoc(host);
    setcurview(hostview);
    if (msgok()) {
      tree = copytemplatetree(report);
      zenviron dest{};
      initenviron(host, topof(host), &dest);
      mergeruletypes(report, 0, &dest);
      clearmsg();
    }
  }
  if (!msgok() || tree == nullptr) {
    if (msgok()) setmsg("UFANEX");
    codetotext(errortext);
    clearmsg();
    if (tree != nullptr) ideletetree_impl(&tree);
    return nullptr;
  }
  std::vector<float> windowx(kReportFiles, 1.0f), oneupx(kReportFiles, 1.0f), windowy(kReportFiles, 1.0f),
      oneupy(kReportFiles, 1.0f), sides(kReportFiles, 0.0f), grains(kReportFiles, 0.0f),
      diesides(kReportFiles, 0.0f);
  const auto* list = static_cast<const std::vector<zreportsource*>*>(sources);
  const auto* out = static_cast<const zoutputsettings*>(settings);
  zwindowrun run;
  run.tempoutput = tempoutput;
  run.report = tree;
  run.sources = list;
  run.settings = out;
  run.graphics1 = graphics1;
  run.graphics2 = graphics2;
  run.specialrules = specialrules;
  run.scales = scales;
  run.nscales = scales != nullptr ? nscales : 0;
  run.stateflag = stateflag;
  run.viewstate = viewstate;
  const zwindowarrays arrays{windowx.data(), oneupx.data(), sides.data(), grains.data(), diesides.data()};
  const float factor = placereportwindows(run, arrays);
  if (enlargement != nullptr) *enlargement = factor;
  for (int k = 0; k < kReportFiles; ++k) {
    windowy[k] = windowx[k] * yfactor;
    windowx[k] *= xfactor;
    oneupx[k] *= xfactor;
    oneupy[k] = yfactor;
  }
  zcalcarrays calc;
  calc.windowx = windowx.data();
  calc.oneupx = oneupx.data();
  calc.windowy = windowy.data();
  calc.oneupy = oneupy.data();
  calc.sides = sides.data();
  calc.grains = grains.data();
  calc.diesides = diesides.data();
  evalcalctexts(tree, list, calc, expand, out, usesscale);
  strokereporttexts(out != nullptr ? out->pathmode : 1, tree);
  setcurdoc(host);
  setcurview(hostview);
  clearmsg();
  return tree;
}
