// The sample-table output and the counter milling paths: rule expansion by
// the sample line type settings, creases with their gap bridging, counter
// channels, the tool layers ("SCUT", "SCREASE" ...), the driver over an
// output tree, and the milling sections of a counter plate.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zsampleparams;
struct zlaserprocesserrors;

// ---- Global sample settings -----------------------------------------------

// The 27 line type words and the over-cut gap of the running sample output,
// read by the special-rule expansion; set at the start of every section run.
void setglobalsamplesettings(const zsampleparams* settings);

// ---- Crease gap bridging --------------------------------------------------

void bridgecreasegaps(bool samepointage, zitemtree* cuttree, float overcutgap, float opengap, float cutback,
                      zitem** list);
void groupcollinearpieces(zitem** list);
bool pointinwaste(zcoord_tag point, zitemtree* cuttree);

// ---- Rule expansion -------------------------------------------------------

void expandsamplerules(const zsampleparams* settings, const zenviron* outenv, zlaserprocesserrors* errors);

// ---- Tool layers ----------------------------------------------------------

void makesampletoollayers(const zsampleparams* settings, const zenviron* outenv, bool resequencecreases,
                          bool resequencereversecreases, const zitem* notchrefs);
int grainclasscode(const zitem* item, int grain, int firstcode, int secondcode, float sintol);
const zitem* findnotchref(const zitem* item, const zitem* notchrefs);
void reseqkeeptexts(zitem** list);
void completenotchcuts(zdoc_tag* doc, const zitem* notchrefs, zitem** vcutlist);
// The design variable GRAIN of the document, truncated; 0 when missing.
int documentgrain(zdoc_tag* doc);

// ---- Creases --------------------------------------------------------------

void makesamplecreases(zsampleparams* settings, const zenviron* outenv, zitemtree* cuttree, const zitem* notchrefs,
                       zlaserprocesserrors* errors, zitem** normalcounter, zitem** sechcounter,
                       zitem** reversecounter);
void joincreasepieces(zitem** list, float tolerance);
// The rule thickness of a pointage (255 stands for one and a half points).
float pointagethickness(int pointage);

// ---- Counter channels -----------------------------------------------------

void appendcounterarc(zcoord_tag from, zcoord_tag to, zcoord_tag centre, zitem** list);
zitem* makecounterchannels(const zsampleparams* settings, int cls, zitem** creases, const zenviron* outenv);

// ---- Drivers --------------------------------------------------------------

void makesampleoutput(zsampleparams* settings, zitemtree* outroot, zlaserprocesserrors* errors);
void makesamplepaths(zdoc_tag* doc, zsampleparams* settings, zitemtree* section, const zenviron* l1env,
                     zlaserprocesserrors* errors);

// The output tree's node turned into sample-table tool paths when a sample
// settings record is given, else into counter milling paths when a counter
// record in milling mode (first word 0) is given; nothing otherwise.
void addsampleormilling(zsampleparams* sample, void* counter, zitemtree* node, zlaserprocesserrors* errors);
