// Nearest points on chains and the grouping of items into connected chains.
#pragma once

#include "core/geom/chaingroups.h"  // additemstosection
#include "core/geom/projections.h"  // nearestlinepos
