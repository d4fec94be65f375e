// Every group of the defaults tree, for the code that builds the whole tree
// or walks across groups.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/nctuning.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/catalogue/presses.h"
#include "defaults/catalogue/rubber.h"
#include "defaults/catalogue/sheets.h"
#include "defaults/catalogue/singledesign.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/viewgroups.h"

#include "defaults/catalogue/tooldata.h"

#include "defaults/catalogue/catalogtables.h"
#include "defaults/catalogue/publishing.h"
#include "defaults/catalogue/striptools.h"
#include "defaults/catalogue/woodgroups.h"

#include "defaults/catalogue/pins.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/catalogue/destinations.h"
#include "defaults/catalogue/menuplugins.h"
#include "defaults/catalogue/tuningfiles.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/catalogue/counters.h"
#include "defaults/catalogue/outputgroups.h"

#include "defaults/catalogue/tackbridges.h"
