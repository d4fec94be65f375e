// The temporary output driver: the current manufacturing document's chosen
// layers become the layer ":TEMPOUTPUT" of its working section, holding the
// output tree, the die-board edges as die chains in "DIE" (and "DIEB" for
// the groups below the one-ups' lowest), or the die split pieces.
#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/reportpages.h"
#include "core/mfg/sampleoutput.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

zitemtree* addchild(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

bool sectionhascontent(zdoc_tag* doc, const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  zenviron found{};
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  const size_t n = strnlen(path, 16);
  lookupsection(static_cast<int>(n), path, &from, &found, code);
  const bool ok = code[0] == ' ' && found.node != nullptr && !treenodeempty(found.node);
  clearmsg();
  return ok;
}

}  // namespace

zpathnode* splitoffbelowgroup(zpathnode** chains, int group, zitemtree* output, int* number) {
  *number = 0;
  zitemtree* l1 = output != nullptr ? findsubsection(output, "L1") : nullptr;
  clearmsg();
  if (l1 == nullptr) return nullptr;
  *number = l1->firstnum;
  zpathnode* below = nullptr;
  zpathnode** tail = &below;
  for (zpathnode** p = chains; *p != nullptr;) {
    if ((*p)->groupkey < group) {
      zpathnode* n = *p;
      *p = n->next;
      n->next = nullptr;
      *tail = n;
      tail = &n->next;
    } else {
      p = &(*p)->next;
    }
  }
  return below;
}

int imaketempoutput_impl(int final, int kind, int count, char** names, const float* window, zselection* start,
                         void* settingsp, void* toolingp, void* samplep, void* graphics1, void* graphics2,
                         void* specials, void* counter, const char* infotext, const char* overlay,
                         void* transformp, zlaserprocesserrors* errors) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zoutputsettings own{};
  own.pathmode = 3;
  own.edgemask = 15;
  own.outputlimit = kOutputLimitStart;
  zoutputsettings* st = settingsp != nullptr ? static_cast<zoutputsettings*>(settingsp) : &own;
  auto* tooling = static_cast<zoutputtooling*>(toolingp);
  auto* sample = static_cast<zsampleparams*>(samplep);
  const ztransform_tag transform = transformp != nullptr ? *static_cast<const ztransform_tag*>(transformp) : identitytrans;
  if (window != nullptr) {
    // A window that is not a box restricts nothing.
    bool box = true;
    for (int k = 0; k < 4; ++k) box = box && std::isfinite(window[k]);
    if (!box) window = nullptr;
  }

  if (sample != nullptr) st->pathmode = sample->UsePlotterFont;
  if ((kind == 7 || kind == 8) && st->pathmode == 1) st->pathmode = 3;
  const bool split = st->splitcount > 0;
  const bool rulesoff = st->splitrulesoff != 0 && st->pieceinset == 0.0f;
  const bool mirrored = counter == nullptr && transform.m11 * transform.m22 - transform.m12 * transform.m21 < 0;

  freedimlines(doc);
  if (split) st->subdocs = 0;
  gwork->outputlimit = st->outputlimit;
  gwork->outputgraphics2 = graphics2;
  setoutputtoolingslot(tooling);
  if (errors != nullptr) {
    freelaserprocesserrors(errors);
    initlaserprocesserrors(errors);
  }
  if (tooling != nullptr) {
    parseoutputfilters(tooling);
    clearmsg();
  }
  char splitname[17] = {};
  std::memcpy(splitname, st->splitsection, sizeof st->splitsection);
  const bool prepared = split && splitname[0] != '\0' && sectionhascontent(doc, splitname);

  // The die outline of the selection.
  zitem* outline = nullptr;
  zitem* sizeonly = nullptr;
  bool splitfound = false;
  int diepass = 1;
  if (!prepared) {
    if (sample == nullptr) {
      zoutputrequestlayers layers;
      layers.count = count;
      layers.names = names;
      layers.stripboard = st->stripboard;
      layers.guillotine = st->guillotine;
      layers.plain = tooling == nullptr && counter == nullptr;
      layers.counter = counter != nullptr;
      layers.mode = 2;
      layers.window = window;
      layers.overlay = overlay;
      layers.errors = errors;
      zenviron env{};
      zseldata filter{};
      setupoutputselection(layers, &env, &filter, nullptr);
      outline = collectdieoutline(rulesoff, &filter, &env, &splitfound, &sizeonly);
      idelseldata_impl(&filter);
    }
    auto dropoutline = [&] {
      freechain(&outline);
      diepass = 1;
    };
    if (rulesoff && tooling == nullptr) {
      dropoutline();
    } else if (splitfound && (tooling != nullptr || kind == 1 || kind == 2 || kind == 9)) {
      diepass = 2;
    } else if (split && tooling != nullptr) {
      diepass = 3;
    } else if (tooling != nullptr || kind == 1 || kind == 2 || kind == 10) {
      diepass = 0;
    } else {
      dropoutline();
    }
    if (splitfound) st->subdocs = 0;
  }

  const uint8_t undorecording = doc->undo.recording;
  doc->undo.recording = 0;
  zsawtype sawtypes[kMaxSawTypes] = {};
  int sawcount = 0;
  if ((split && tooling != nullptr) || st->sawflag != 0) {
    sawcount = tooling != nullptr ? makesawtypes(tooling, sawtypes, kMaxSawTypes) : 0;
    if (sawcount == 0) addlaserprocesserror(9, nullptr, errors);
  }

  // The layer this run makes; a layer left by an earlier run stays as it is.
  zitemtree* layer = nullptr;
  if (prepared) {
    layer = outputpreparedsplits(splitname, tooling, final, st->edgemask, errors);
  } else {
    zoutputtreerequest req;
    req.mode = 2;
    req.outputtransform = &transform;
    req.count = count;
    req.names = names;
    req.window = window;
    zenviron startenv{};
    if (start != nullptr && start->refs != nullptr) {
      startenv = start->refs->env;
      req.start = &startenv;
    }
    req.settings = st;
    req.kind = kind;
    req.diepass = diepass;
    req.tooling = tooling;
    req.counter = counter;
    req.sample = sample;
    req.mirror = mirrored;
    req.graphics1 = graphics1;
    req.graphics2 = graphics2;
    req.specials = specials;
    req.infotext = infotext;
    req.overlay = overlay;
    req.errors = errors;
    zpathnode* diechains = nullptr;
    const bool wantchains = tooling != nullptr && (diepass == 0 || diepass == 1);
    int lowest = 0;
    req.labelmode = st->labelmode;
    req.labelsize = st->labelsize;
    zitemtree* node = makeoutputtree(req, wantchains ? &diechains : nullptr, &lowest);
    zitemtree* parent = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
    if (node == nullptr) node = newnamedtreenode("");
    addsampleormilling(sample, counter, node, errors);
    addsectionnode(node, "TEMPOUTPUT", kTempOutputNumber, parent);
    node->header->classcode = kTempOutputClass;
    layer = node;
    zenviron outenv{};
    initenviron(doc, node, &outenv);
    if (tooling != nullptr && st->subdocs == 0) checkoutputdoublelines(&outenv, errors);
    clearmsg();
    zdiesawparams diesaw{};
    const bool usesaw = split && tooling != nullptr;
    if (usesaw) {
      diesaw.kind = st->diesawkind;
      diesaw.fixed = 10.0f;
      std::memcpy(diesaw.values, st->diesawvalues, sizeof diesaw.values);
    }
    if (outline != nullptr && sizeonly != nullptr) closesplitlines(&sizeonly, &outline);
    zdiesplitrequest ds;
    ds.settings = st;
    ds.tooling = tooling;
    ds.specials = specials;
    ds.diesaw = usesaw ? &diesaw : nullptr;
    ds.sawtypes = sawtypes;
    ds.sawcount = sawcount;
    ds.transform = &transform;
    ds.final = final;
    ds.edgemask = st->edgemask;
    ds.mirror = mirrored;
    ds.errors = errors;
    if (split && tooling != nullptr && !splitfound) {
      makediesplitoutput(&outenv, &outline, ds);
    } else if (outline != nullptr) {
      if (splitfound) makediesplitoutput(&outenv, &outline, ds);
      else appendpathlist(&diechains, outputdieedges(st->edgemask, outline, st, tooling, specials, &transform, errors));
      outline = nullptr;
    }
    freechain(&outline);
    if (diechains != nullptr) {
      int code = tooling == nullptr && st->orderref == nullptr ? -1 : 0;
      if (usesaw && !splitfound) {
        sawpathswithholes(tooling, sawtypes, sawcount, &diesaw, final, &diechains, errors);
        if (final == 0) code = 1;
      }
      if (lowest > 1) {
        int number = 0;
        zpathnode* below = splitoffbelowgroup(&diechains, lowest, node, &number);
        if (below != nullptr) {
          zitemtree* dieb = addchild(node, "DIEB", number - 1);
          writeoutputgroups(&below, dieb, code);
        }
      }
      if (diechains != nullptr) {
        zitemtree* die = addchild(node, "DIE", 400);
        writeoutputgroups(&diechains, die, code);
      }
    }
  }
  freechain(&sizeonly);
  if (final != 0 && split) {
    if (zitemtree* out = layer) {
      leadintypes(out);
      // The saws are the laser rule types of the finished cuts: a cut that
      // ends in its start hole is drawn back by the saw value, and start
      // holes crowding another hole or arc of their split are reported.
      zlaserruletype lasertypes[kMaxLaserRuleTypes] = {};
      const int lasercount = sawlaserruletypes(sawtypes, sawcount, lasertypes);
      zenviron outenv{};
      initenviron(doc, out, &outenv);
      if (st->sawflag != 0) trimatholes(&outenv, lasertypes, st->sawvalue, lasercount);
      checkholespacing(&outenv, lasertypes, lasercount, errors);
    }
  }
  doc->undo.recording = undorecording;
  freedimlines(doc);
  return 0;
}

int tooloutputlayers(zdoc_tag* tool, zview_tag* view) {
  if (tool == nullptr || tool->rootsection == nullptr || view == nullptr) return 0;
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  setcurdoc(tool);
  setcurview(view);
  // Every layer switch on: the view's own filter stands aside for the run.
  const zseldata shown = view->viewfilter;
  iinitseldata_impl(&view->viewfilter);
  imaketempoutput_impl(0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
  idelseldata_impl(&view->viewfilter);
  view->viewfilter = shown;
  setcurdoc(keepdoc);
  setcurview(keepview);
  return 1;
}
