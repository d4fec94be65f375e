/*
 * Empties the loop engine's pools by calling each owner's release function.
 */
#include "core/mfg/looppools.h"

void freelooppools() {
  freelooprecordpool();
  freepiecerunpool();
  freeformationpools();
  freefollowpools();
}
