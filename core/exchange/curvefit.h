// Small dense linear algebra, polynomial curves, B-spline basis tables and
// the fitting of a chain of lines and arcs by one Bezier curve, shared by
// the exchange importers.
//
// Matrices are n by n (n up to 11) of doubles stored in rows of 11: element
// (i, j) is at 11 i + j.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kMatRow = 11;

void matmulvec(const double* m, const double* v, int n, double* out);
// The (n - 1) x (n - 1) matrix without the row and the column, its rows and
// columns ordered so that its determinant is the cofactor (the sign of
// row + column is carried by the order).
void matminor(const double* m, int n, int row, int column, double* out);
double matdeterminant(const double* m, int n);
// False (out zero) for a singular matrix.
bool matinverse(const double* m, int n, double* out);

// The coefficients (by power, for t from 0 to 1) of the polynomial of
// degree n through the n + 1 points at t = i / n.
void polyfitpoints(const zdcoord_tag* points, int n, zdcoord_tag* coefficients);
void polyevalpoint(int n, const zdcoord_tag* coefficients, double t, zdcoord_tag* out);

// Power-series coefficients of every B-spline basis function of every
// degree level up to the degree, on every knot span where it is not zero
// (function l of level k lives on spans l to l + k).
struct zbsplinebasis {
  int degree = 0;
  int knots = 0;
  std::vector<double> c;  // [level][function][span - function][power]
  double* at(int level, int function, int span) {
    if (span < function || span > function + level || function < 0 || function + 1 >= knots) return nullptr;
    const std::size_t d = static_cast<std::size_t>(degree + 1);
    return &c[((static_cast<std::size_t>(level) * static_cast<std::size_t>(knots - 1) + static_cast<std::size_t>(function)) * d +
               static_cast<std::size_t>(span - function)) *
              d];
  }
  const double* at(int level, int function, int span) const {
    return const_cast<zbsplinebasis*>(this)->at(level, function, span);
  }
};
// None for a degree below 0 or above 10, or fewer knots than degree + 2
// (or more than 1,000).
zbsplinebasis* bsplinebasis(int degree, int knotcount, const double* knots);
void freebsplinebasis(zbsplinebasis* table);
// Values of the degree + 1 basis functions of span (from knot degree + span
// to knot degree + span + 1) at its sample parameters: 0, 1/3, 2/3 and 1 of
// the span up to degree 3, degree + 1 evenly spaced above; weighted, each
// row is normalised by its weighted sum.
void bsplinespanmatrix(int degree, bool weighted, const double* knots, const double* weights,
                       const zbsplinebasis* table, int span, double* out);
// The inverse Bernstein matrix of an order of 5 to 8: curve points at
// i / (order - 1) to Bezier control points.
bool bezierpowermatrix(int order, double* out);
// Control points (order of them) of one Bezier curve through the chain;
// false when the chain cannot be fitted within 0.02.
bool chaintobezier(int order, int degree, const zitem* chain, zdcoord_tag* out);

// The sections of the list clipped against each closed loop of the
// boundary's lines and Beziers: an outline (code 1000 or below) keeps its
// pieces inside a loop as a section "L<n>"; a filled area (above 1000) gives
// its common regions with the loop as sections "F<n>" of fill mark 10. The
// list is replaced by the new sections, numbered on from *counter.
void clipsectionstoloops(const zitem* boundary, int* counter, zitem** list);
