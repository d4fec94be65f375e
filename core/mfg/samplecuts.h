// The cutting steps of the sample-table tool paths: item classes and notch
// references, nicks as gaps, non-loop networks, strip cuts, cut-line
// groups, joins of collinear pieces, perforation paths, loop starts and
// fillets, corner treatment and the cutting order of loops and holes.
//
// Every step works on sections of a document given to it; a missing section
// is never an error (the failed lookup's code is cleared and the step is
// skipped).
#pragma once

#include <cstdint>
#include <functional>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zpathnode;
struct zsampleparams;
struct zitemgroup;

// ---- Item classes and notch references -----------------------------------

// Copies of the notch and re-compression special rules of the section.
zitem* collectnotchrefs(const zenviron* sectionenv);
// Empties the section into "OTHER" (100), "PERFA" (200) and "CUTS" (300),
// each only when it has items; the "CUTS" node or none.
zitemtree* classifysampleitems(zdoc_tag* doc, zitemtree* section, const zitem* notchrefs);

// ---- Nicks ----------------------------------------------------------------

// Cuts the paths under "CUTS" at their nicks; the gaps become "NICKS".
void makenicks(const zsampleparams* settings, const zenviron* sectionenv);
void nicksofsection(const zsampleparams* settings, zitemtree* section, zitem** nicks);
// The items cut in place at their nicks, the gaps appended to the nick list.
void splitatnicks(const zsampleparams* settings, zitem** items, zitem** nicks);
// The extra gap length of the nicks of the document (nickgapadd plus the
// caliper share); `always` counts it even when nick gaps are off.
float nickextra(const zsampleparams* settings, zdoc_tag* doc, bool always);

// ---- Non-loop networks ----------------------------------------------------

void joinnonloopbranches(const zenviron* cutsenv);
// The chains as "N1", "N2" ...; false with "UILSPA" when they cannot be
// numbered (the section is then left as it was and the chains freed).
bool writenonloopsections(zitem** chains, int count, zitemtree* section);
void attachnonloops(const zsampleparams* settings, const zenviron* cutsenv);
int attachnonloopstoloop(const zsampleparams* settings, zitemtree* loop, zitemtree* nonloops);
int junctionturn(const zsampleparams* settings, zitem* head, zitem* t, const zitem* klast);

// ---- Strip cuts -----------------------------------------------------------

struct znicktreeholder {
  zitemtree* tree;
};
void collectstripcuts(const zsampleparams* settings, zdoc_tag* doc, zitemtree* outroot, zitem** nicks,
                      znicktreeholder* holder);
void dropduplicatenicks(znicktreeholder* holder);
void mergenickcuts(const zsampleparams* settings, zdoc_tag* doc, zitemtree* nicktree, zitemtree* cuttree);

// ---- Cut-line groups ------------------------------------------------------

void groupcutlines(zdoc_tag* doc, zitemtree* nicktree, float maxjoingap, zitemtree* cutsection);
void splitgroupsatcorners(zitemgroup** groups);
void joincutgroups(zdoc_tag* doc, zpathnode* outlines, float maxjoingap, zitem* loops, zitemtree* nicktree,
                   zitemgroup** groups);
void groupendtangent(const zitem* first, int end, zcoord_tag* point, zcoord_tag* tangent);

// ---- Collinear pieces -----------------------------------------------------

void joincollinearitems(int mode, const zenviron* outenv, float tolerance, zitem** list);
bool jointblocked(const zenviron* env, const zitem* first, float margin, const zitem* second, int mode, int code);
void insertgaplinks(zitem** list);

// ---- Perforations and inside cuts -----------------------------------------

void makeperfpaths(const zsampleparams* settings, const zenviron* sectionenv);
void trimperfends(zitem* list, float cutback);
void orientinsidecuts(const zsampleparams* settings, const zenviron* l1env, zitemtree* cuts);
bool pointonitems(zcoord_tag point, const zenviron* env);
// The item now ends at the point; the returned copy starts there.
zitem* splititemat(zitem* item, zcoord_tag point);

// ---- Loop start, fillets and right turns ---------------------------------

struct zcornerrun;
void restartatnick(zcornerrun* runs, zitem** loop);
void filletcorners(const zsampleparams* settings, zitem** loop);
void reverseintorightturns(zitem** loop);
bool isrightturn(const zitem* a, const zitem* b);

// ---- Corner treatment -----------------------------------------------------

struct zcornerrun {
  zitem* first;
  zitem* end;
  zitem* middle;
  zcoord_tag startpt;
  zcoord_tag endpt;
  float position;
  float middlereach;
  int32_t state;
  int32_t smooth;
  int32_t method;
  zcornerrun* next;
};
zcornerrun* newcornerrun();
void poolcornerrun(zcornerrun* run);
int pooledcornerruns();
int livecornerruns();
void treatloopcorners(zdoc_tag* doc, const zsampleparams* settings, int mode, zitemtree* loop);
float pointposition(zcoord_tag point, const zitem* loop);
// Run records the last treatment made (tests).
int lastcornerrunscount();

// ---- Cutting order --------------------------------------------------------

void ordercutloops(const zsampleparams* settings, const zenviron* cutsenv);
void orderholepaths(const zenviron* cutsenv);
// Each path as "H1", "H2" ...; false with "UILSPA" when the paths cannot be
// numbered (the section and the list are then left as they were).
bool writeholesections(zitemtree* section, zpathnode** list);
void closenonloops(const zsampleparams* settings, const zenviron* cutsenv);
zitem* closeopenchain(const zitem* chain, float width);
void splitlongestitem(zitem** chain);
void dropuntypedsection(zitemtree* section);

// ---- Shared by the steps --------------------------------------------------

// Step of n numbers from 100 to 29,900 with the view's increment; 0 and
// "UILSPA" when they do not fit.
int samplesectionstep(int n);
// The section's items (sub-sections flattened) as a tree below it, named
// and numbered; the list is consumed.
void addlistsection(zdoc_tag* doc, zitem* list, const char* name, int number, zitemtree* parent);
// The section's contents replaced by the list (numbered up to 30,000).
void replacesectionitems(zdoc_tag* doc, zitemtree* section, zitem* list);
// A direct sub-section by name, none (the code cleared) when missing.
zitemtree* samplesubsection(zitemtree* parent, const char* name);
// Unlinks and frees a direct sub-section; false when it is missing.
bool deletesamplesection(zitemtree* parent, const char* name);
// Copies of every item under the section in search order, included
// documents entered (their items in the section's coordinates), with section
// reference items (2) and end markers (0) where the walk enters and leaves a
// section. take owns each copy; level is the number of sections open above
// it, 1 for what lies directly in the section. False when the walk stopped
// on a failure (its code is left).
bool searchsectioncopies(const zenviron* env, const std::function<void(zitem* copy, int level)>& take);
