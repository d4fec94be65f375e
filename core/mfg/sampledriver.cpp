// The sample-table output over an output tree: which sections are worked
// (the strip section of a layout, its output sub-documents or the whole
// root), the fixed sequence of steps that turns one section into sample
// tool layers, and the strip cuts and cut-line groups collected afterwards.
#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

// Runs the sample-table steps in a fixed order on each section that an output tree offers.
// makesampleoutput picks the sections and calls makesamplepaths for each; that function passes
// item lists and one environment from step to step and frees the lists itself. The settings are
// shared state: they are partly copied into gwork and partly filled in before the first step runs.
// Nick gaps taken from the strip are held until the sub-documents are done, then go to
// collectstripcuts.
constexpr int kManufacturingDoc = 3;
constexpr int kOutputSubDoc = 5;
constexpr int16_t kLayerClass = 1000;

// Takes over the list. Resequencing works on the list pointer and may leave nothing, in which case
// no section is added. The number is the section's last one plus 100, capped at 30000: a last
// number of 300 gives 400, while 29950 gives 30000.
void addcountersection(zdoc_tag* doc, zitemtree* section, zitem* list) {
  zdoc_tag* cur = getcurdoc();
  reseqlines(4, cur != nullptr ? cur->unitscale : 25.4f, &list);
  clearmsg();
  if (list == nullptr) return;
  zitemtree* t = nullptr;
  treeadditems(doc, list, 0, &t);
  if (t == nullptr) t = newtreenode();
  const int number = lastitemnum(section) + 100;
  addsectionnode(t, "COUNTER", number > 30000 ? 30000 : number, section);
  t->header->classcode = kLayerClass;
  updateancestors(section);
}

}  // namespace

// Null leaves the previous global values in place. The copy size is that of the gwork array, so
// LineType must be at least as large.
void setglobalsamplesettings(const zsampleparams* settings) {
  if (settings == nullptr) return;
  std::memcpy(gwork->samplesettings.linetypes, settings->LineType, sizeof gwork->samplesettings.linetypes);
  gwork->samplesettings.overcutgap = settings->overcutgap;
}

void makesamplepaths(zdoc_tag* doc, zsampleparams* settings, zitemtree* section, const zenviron* l1env,
                     zlaserprocesserrors* errors) {
  if (settings == nullptr || section == nullptr) return;
  setglobalsamplesettings(settings);
  settings->fixedangle = 25.0;
  // 0.4363323 is 25 degrees in radians, so the cosine is about 0.9063 and must change together
  // with fixedangle.
  settings->cos25 = std::cos(0.4363323);
  zenviron env{};
  initenviron(doc, section, &env);
  // Collected before classifysampleitems empties the section; the copies serve the crease and tool
  // layer steps too and are freed at the end.
  zitem* notchrefs = collectnotchrefs(&env);
  expandsamplerules(settings, &env, errors);
  zitemtree* cuts = classifysampleitems(doc, section, notchrefs);
  clearmsg();
  zitemtree* cuttree = nullptr;
  if (cuts != nullptr) {
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    // Only the effect on the cuts is wanted here: the gap list is freed at once and the totals are
    // dropped.
    buildloops(8, static_cast<float>(settings->looptolerance), cuts, &gaps, &gross, &net, &open);
    idelitemlist_impl(&gaps);
    clearmsg();
    // The crease step needs the cuts as whole loops, so they are copied before ordering and before
    // makenicks cuts them into pieces.
    cuttree = duplicatetree(cuts, nullptr);
    zenviron cutsenv{};
    initenviron(doc, cuts, &cutsenv);
    ordercutloops(settings, &cutsenv);
    clearmsg();
    if (l1env != nullptr) orientinsidecuts(settings, l1env, cuts);
    clearmsg();
  }
  makenicks(settings, &env);
  clearmsg();
  zitem* normal = nullptr;
  zitem* sech = nullptr;
  zitem* reverse = nullptr;
  makesamplecreases(settings, &env, cuttree, notchrefs, errors, &normal, &sech, &reverse);
  clearmsg();
  if (cuttree != nullptr) ideletetree_impl(&cuttree);
  // Noted now because the lists are handed on by address and then freed, while the tool layer step
  // still needs to know whether they held anything.
  const bool creases = normal != nullptr;
  const bool reversecreases = reverse != nullptr;
  // Counter channels are made only when no L1 environment was passed.
  if (l1env == nullptr) {
    zitem* counter = makecounterchannels(settings, 0, &normal, &env);
    iappitemlist_impl(makecounterchannels(settings, 1, &sech, &env), &counter);
    iappitemlist_impl(makecounterchannels(settings, 2, &reverse, &env), &counter);
    clearmsg();
    if (counter != nullptr) addcountersection(doc, section, counter);
  }
  idelitemlist_impl(&normal);
  idelitemlist_impl(&sech);
  idelitemlist_impl(&reverse);
  makeperfpaths(settings, &env);
  clearmsg();
  makesampletoollayers(settings, &env, creases, reversecreases, notchrefs);
  clearmsg();
  idelitemlist_impl(&notchrefs);
}

void makesampleoutput(zsampleparams* settings, zitemtree* outroot, zlaserprocesserrors* errors) {
  if (settings == nullptr || outroot == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  if (doc->docmode != kManufacturingDoc) {
    makesamplepaths(doc, settings, outroot, nullptr, errors);
    if (settings->groupcuts != 0)
      groupcutlines(doc, samplesubsection(outroot, "NICKS"), settings->maxjoingap, samplesubsection(outroot, "SCUT"));
    clearmsg();
    return;
  }
  zitemtree* strip = samplesubsection(outroot, "STRIP");
  zitemtree* l1 = samplesubsection(outroot, "L1");
  zitem* nicks = nullptr;
  if (strip != nullptr && settings->CutStrippingRules < 2) {
    // Works on copies because only the gaps are wanted; the strip's items keep their full length.
    zitem* copies = icopyitemlist_impl(gettreeitems(strip, nullptr), nullptr);
    splitatnicks(settings, &copies, &nicks);
    idelitemlist_impl(&copies);
    // With 0 the strip keeps only items of rule code 98, without section markers; with 1 it is
    // worked with its contents intact, and from 2 up this whole block is skipped.
    if (settings->CutStrippingRules == 0) {
      zitem* again = icopyitemlist_impl(gettreeitems(strip, nullptr), nullptr);
      zitem* keep = nullptr;
      zitem* tail = nullptr;
      while (again != nullptr) {
        zitem* i = again;
        again = i->next;
        i->next = nullptr;
        if (i->type != ITEM_SECTION && i->type != ITEM_SECEND && rulecode(i) == 98) {
          appenditemtail(i, &keep, &tail);
        } else {
          ideleteitem_impl(&i);
        }
      }
      replacesectionitems(doc, strip, keep);
    }
    zenviron l1env{};
    if (l1 != nullptr) initenviron(doc, l1, &l1env);
    makesamplepaths(doc, settings, strip, l1 != nullptr ? &l1env : nullptr, errors);
  }
  bool subdocs = false;
  // The walk starts after the current document, so that document is never taken as its own
  // sub-document.
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    if (d->dockind != kOutputSubDoc || d->rootsection == nullptr) continue;
    subdocs = true;
    makesamplepaths(d, settings, d->rootsection, nullptr, errors);
  }
  // Without sub-documents the root is worked as a single section and strip cuts are not collected,
  // so the nicks must be freed here.
  if (!subdocs) {
    makesamplepaths(doc, settings, outroot, nullptr, errors);
    idelitemlist_impl(&nicks);
    return;
  }
  znicktreeholder holder{nullptr};
  collectstripcuts(settings, doc, outroot, &nicks, &holder);
  idelitemlist_impl(&nicks);
  clearmsg();
  // Removed only after collectstripcuts has run, as that step is given the whole output root.
  if (zitemtree* s = samplesubsection(outroot, "STRIP")) deletesamplesection(s, "SCUT");
  zitemtree* scuts = samplesubsection(outroot, "SCUTS");
  if (settings->groupcuts != 0 && scuts != nullptr) groupcutlines(doc, holder.tree, settings->maxjoingap, scuts);
  // The holder's tree is owned here and must outlive the grouping, which reads it.
  if (holder.tree != nullptr) ideletetree_impl(&holder.tree);
  clearmsg();
}

// Sample settings take precedence, and counter is then ignored. Otherwise counter must point to
// zmillsettings, and paths are made only for mode 0.
void addsampleormilling(zsampleparams* sample, void* counter, zitemtree* node, zlaserprocesserrors* errors) {
  if (node == nullptr) return;
  if (sample != nullptr) {
    makesampleoutput(sample, node, errors);
    return;
  }
  const auto* mill = static_cast<const zmillsettings*>(counter);
  if (mill != nullptr && mill->mode == 0) makemillpaths(mill, node);
  clearmsg();
}
