/*
 * Fills the global record of loop services with the real functions at program start, matched to
 * its fields by position.
 */
#include "core/geom/loopcalls.h"

#include "core/fold/foldmodel.h"
#include "core/mfg/loops.h"

zloopcalls realloopcalls() {
  return zloopcalls{followpath,    removeretraces,      removeretracesopt, loopstartatcorner,
                    checkoverlap,  checkoverlapdefault, intersecttrees,    buildloops,
                    selectionoutline, rechainitems};
}

zloopcalls gloopcalls = realloopcalls();
