// The counter settings of the work record: the values of one counter-plate
// parameter set (lengths in mm, angles in radians) that the counter mode of
// the loop offset reads, and the working lists of one counter-making run.
// The counter parameter loading fills the base values; the derived values
// follow from them with derivecountertune.
#pragma once

#include <cstdint>

struct zitem;
struct zitemtree;
struct zholesec;
struct zcreaseloop;
struct zboxgrid;

struct zcountertune {
  // Base values of the parameter set.
  float cutoffset = 0;        // OFFCUT
  float creaseoffset = 0;     // OFFCRE
  float addoffset = 0;        // ADDOFF
  float comfac = 0;           // COMFAC
  float pgap = 0;             // PGAP
  float chwwg = 0;            // CHWWG
  float chwxg = 0;            // CHWXG
  float chgt = 0;             // CHGT
  float taper = 0;            // TAP, full angle
  float creaseangle = 0.7853982f;  // ANGCRE
  float peroff = 0;           // PEROFF
  float cendcb = 0;           // CENDCB
  float rsopen = 0, rsover = 0, rsbase = 0;
  uint8_t squareends = 0;     // ROUNDR off
  uint8_t nocreaseends = 0;   // USECE off
  int16_t gasson = 0;         // guard choice: 0 always, 1 never, else by distance
  float gasmin = 0;
  float btminc = 0, btcoff = 0, btcang = 1.5707963f, minbtl = 0;
  uint8_t tbribt = 0;         // tab bridges
  float tbriw = 0;            // tab bridge width
  float grainangle = 0;
  float wgal = 0.2617994f;    // with-grain angle limit
  // Further values of the set for the plate, chamfer and reverse-crease work.
  int32_t pntw = 0, pntx = 0, pnt2 = 0;  // main crease pointages
  float cutoffset2 = 0;       // copy of OFFCUT
  float chamferwidth = 0;     // 2 CHAMFD tan(TAC / 2), capped at MAXCD
  float chgap = 0;            // CHGAP
  float embcc = 0, embrw = 0;
  uint8_t partialsapart = 1;  // PCUTON off
  uint8_t nopickup = 1;       // PICKUP off
  int32_t rsins = 0;
  float rswid = 0, rstap = 0, rssetb = 0, rsshld = 0, rscwid = 0;
  float rcwid = 0, rctap = 0, rcsetb = 0, rcshld = 0;
  int32_t namft = 0;
  float namsiz = 0, namrot = 0;
  uint8_t nammir = 0;
  int16_t rulecode1 = 103, rulecode2 = 84;
  // Derived values.
  float taperallow = 0;       // 2 CHGT tan(TAP / 2)
  float widest = 0;           // max(CHWWG, CHWXG)
  float halfwidth = 0.1f;     // w: (widest + taper allowance) / 2 + PGAP, at least 0.1
  float tanangle = 1;         // tan(ANGCRE)
  float cosangle = 0.7071068f;
  float slope = 0;            // (0.4 COMFAC + 0.15) / tan(ANGCRE)
  float minoffset = 0.06f;
  float endclearance = 0;     // 1.3 w + 1.5 x 1.27 + 0.3556
  float joingap = 1.27f;
  float taperfactor = 0.5f;   // share of a crease that a channel taper may take
  float spacing = 1.27f;      // crease allowance kept beside w
  float compoffset = 0;       // (0.4 COMFAC + 0.15) tan(ANGCRE)
  float cotangent = 1;        // cos(ANGCRE) / sin(ANGCRE)
  float sine = 0.7071068f;    // 1 / sqrt(1 + cotangent^2)
  // Working lists of one run (owned by the run).
  zcreaseloop* creaseloops = nullptr;  // neighbour crease loops
  zboxgrid* creaseindex = nullptr;     // the crease loops by their extents
  zitem* creaseends = nullptr;         // crease-end circles
  zholesec* guardloops = nullptr;      // counter guard loops
  zitem* extracreases = nullptr;       // extra crease items (input)
  zitem* extraoutline = nullptr;       // extra outline items
  zitem* longends = nullptr;           // long crease ends (flag byte 255)
  zitem* ends105 = nullptr;            // crease ends along the grain
  zitem* ends106 = nullptr;            // other crease ends
  zitem* endsother = nullptr;          // crease ends of other rule types
  zitem* gapperfs = nullptr;           // the gap perforations (rule type 7) of the design
  zitem* perfs = nullptr;              // perforation items the offset run collected
  zitem* perfs2 = nullptr;             // a second such list, written after the first
  zitem* holemarks = nullptr;          // circles marking the pick-up holes
  zitemtree* holetree = nullptr;       // the hole marks for the offset run to find
};

// The process-wide counter settings.
zcountertune& countertune();
// The derived values computed again from the base values; non-finite or
// negative base lengths count as 0.
void derivecountertune(zcountertune* t);
// Frees the working lists.
void clearcounterlists(zcountertune* t);
