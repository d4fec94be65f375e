// Numeric and angle functions: angle and distance of two points, tangent and
// arc functions with their domain checks, integer part, modulo, power,
// rounding to a step and the rounding of inch and millimetre constants.
// Arithmetic is single precision where the language's results depend on it.
#include <cmath>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"

namespace {

constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831854820251465f;
constexpr float kPi = 3.1415927f;

// Direction of (x, y) in [0, 2 pi); pi/2 for a vector shorter than 1e-6.
float direction(double x, double y) {
  float len = static_cast<float>(std::sqrt(x * x + y * y));
  // Too short a vector has no usable direction, so two coinciding points give an angle of 90
  // degrees.
  if (len < 1e-6f) return kHalfPi;
  float a = static_cast<float>(std::atan2(y, x));
  if (a < 0.0f) a += kTwoPi;
  return a;
}

inline float ftrunc(float v) { return std::trunc(v); }

}  // namespace

void bfangle(int) {
  // Direction from the first point to the second, in degrees from 0 up to 360: (0, 0) and (0, 5)
  // give 90. The differences are taken in double before direction() narrows them.
  if (!needreals(4)) return;
  double dx = static_cast<double>(realat(1)) - realat(3);
  double dy = static_cast<double>(realat(0)) - realat(2);
  replacereals(3, direction(dx, dy) / kDegToRad);
}

void bfdistance(int) {
  if (!needreals(4)) return;
  float dx = realat(1) - realat(3);
  float dy = realat(0) - realat(2);
  replacereals(3, std::sqrt(dx * dx + dy * dy));
}

void bftan(int index) {
  if (!needreals(1)) return;
  float& x = realat(0);
  if (std::fabs(x) > 720.0f) {
    setmsg("UIDARG");
    return;
  }
  float r = x * kDegToRad;
  bool tan = index != FUNC_COTAN;
  // Measures the distance from a pole in units of pi, so that poles fall on whole numbers. For the
  // tangent of 270 degrees, (4.712 - 1.571) / pi is 1 and the argument is refused; the cotangent
  // has its poles at multiples of 180.
  float a = tan ? std::fabs(r - 1.5707964f) / kPi : std::fabs(r / kPi);
  if (std::fabs(a - ftrunc(a + 0.5f)) < 1e-5f) {
    setmsg("UIDARG");
    return;
  }
  float s = static_cast<float>(std::sin(static_cast<double>(r)));
  float c = static_cast<float>(std::cos(static_cast<double>(r)));
  x = tan ? s / c : c / s;
}

void bfarcsin(int index) {
  if (!needreals(1)) return;
  float& v = realat(0);
  // Also keeps the square root below from getting a negative argument.
  if (v * v > 1.0f) {
    setmsg("UIDARG");
    return;
  }
  float root = static_cast<float>(std::sqrt(1.0 - static_cast<double>(v) * v));
  // Both functions use the unit circle: the arcsine takes v as the height, the arccosine as the
  // base. An arcsine of -0.5 has direction 330, which the wrap below turns into -30.
  float x = index == FUNC_ARCSIN ? root : v;
  float y = index == FUNC_ARCSIN ? v : root;
  float angle = direction(x, y);
  float k = ftrunc(angle / kTwoPi);
  angle -= k * 6.2831855f;
  if (angle <= -kPi) angle += kTwoPi;
  if (angle > kPi) angle -= kTwoPi;
  v = angle / kDegToRad;
}

void bfinteger(int) {
  if (!needreals(1)) return;
  float& x = realat(0);
  // Rounds down, but lets a value just short of a whole number count as that number: 2.99995 gives
  // 3, 2.7 gives 2 and -2.3 gives -3.
  float n = ftrunc(std::floor(x + 0.5f));
  if (n > x + 0.0001f) n -= 1.0f;
  x = n;
}

void bfmod(int) {
  if (!needreals(2)) return;
  float b = realat(0);
  popcmdvalue();
  // Negative divisors are refused along with zero. The divisor is already popped, so the dividend
  // is left on top.
  if (b < 0.0001f) {
    setmsg("UIDIVZ");
    return;
  }
  float& a = realat(0);
  // The quotient is rounded to nearest and a negative remainder corrected: for 7 and 4, q is 2, r
  // is -1 and the result 3. A remainder only slightly below 0 is noise and becomes 0, not b.
  float q = ftrunc(std::floor(a / b + 0.5f));
  float r = a - q * b;
  if (r < -0.0001f) {
    r += b;
  } else if (r < 0.0f) {
    r = 0.0f;
  }
  a = r;
}

void bfpower(int) {
  if (!needreals(2)) return;
  float e = realat(0);
  popcmdvalue();
  float& b = realat(0);
  float n = ftrunc(std::floor(e + 0.5f));
  float result = 0.0f;
  // Whole exponents up to 8 are multiplied out, which is what allows a negative base: (-2) to the
  // power 3 gives f = 8, and the odd exponent makes it -8. Other exponents go through the
  // logarithm and need a base that is not negative.
  if (std::fabs(e - n) < 1e-5f && std::fabs(n) <= 8.0f) {
    float f = 1.0f;
    float ab = std::fabs(b);
    for (int k = static_cast<int>(std::fabs(n)); k > 0; --k) {
      // Growth stops at 1e10 and tiny products become 0; the check at the end reports the former,
      // and a negative exponent reports the latter as a division by zero.
      if (f < 1e10f) f = f < 1e-10f ? 0.0f : f * ab;
    }
    if (n < 0.0f) {
      if (f < 1e-10f) {
        b = f;
        setmsg("UIDIVZ");
        return;
      }
      f = 1.0f / f;
    }
    bool odd = static_cast<int>(n) % 2 != 0;
    result = (b < 0.0f && odd) ? -f : f;
  } else if (b < -1e-5f) {
    b = 0.0f;
    setmsg("UIDARG");
    return;
  } else if (b < 1e-5f) {
    if (e <= -1e-5f) {
      b = 0.0f;
      setmsg("UIDARG");
      return;
    }
    result = 0.0f;
  } else {
    float d = static_cast<float>(std::log(static_cast<double>(b)) * e);
    // 23.025851 is the natural logarithm of 1e10, so this path keeps to the same limits as the
    // multiplication.
    if (d <= -23.025851f) {
      result = 0.0f;
    } else if (d < 23.025851f) {
      result = static_cast<float>(std::exp(static_cast<double>(d)));
    } else {
      b = 0.0f;
      setmsg("UIDVAL");
      return;
    }
  }
  b = result;
  if (std::fabs(result) > 1e10f) setmsg("UIDVAL");
}

void bfround(int index) {
  if (!needreals(2)) return;
  float b = realat(0);
  popcmdvalue();
  // Such a step means no rounding: the value stays as it is and no message is set.
  if (b <= 1e-5f) return;
  float& a = realat(0);
  float c = a / b;
  if (index != FUNC_ROUND) {
    // Slightly less than a half, so that a value already on a step stays there. Rounding 20 up to
    // steps of 5 gives 4.49998 and then 4, that is 20; for 21 it is 4.69998 and then 5, that is
    // 25. The margin widens for large quotients, where single precision is coarser.
    float e = std::fabs(c) <= 10.0f ? 0.49998f : 0.5f - std::fabs(c) * 5e-6f;
    c = index == FUNC_ROUNDDOWN ? c - e : c + e;
  }
  if (std::fabs(c) > 2147483646.0f) {
    setmsg("UIDVAL");
    return;
  }
  a = ftrunc(std::floor(c + 0.5f)) * b;
}

float inchtomm(float inches) {
  // Coarser steps for larger sizes: whole millimetres above 10, halves above 0.35, else tenths. 1
  // inch is 25.4 and gives 25; 0.1 inch is 2.54 and gives 2.5. The sign is put back last, so both
  // signs round alike.
  float b = std::fabs(inches) * 25.4f;
  if (b > 10.0f) {
    b = ftrunc(b + 0.5f);
  } else if (b > 0.35f) {
    b = ftrunc(2.0f * b + 0.5f) * 0.5f;
  } else {
    b = ftrunc(10.0f * b + 0.5f) / 10.0f;
  }
  return inches < 0.0f ? -b : b;
}

float mmtoinch(float mm) {
  // The counterpart with binary steps: sixteenths above a quarter inch, then 32nds, then 64ths. 10
  // mm is 0.3937 inch, or 6.3 sixteenths, and gives 0.375.
  float b = static_cast<float>(std::fabs(static_cast<double>(mm)) / 25.4);
  if (b > 0.25f) {
    b = ftrunc(16.0f * b + 0.5f) * 0.0625f;
  } else if (b > 0.125f) {
    b = ftrunc(32.0f * b + 0.5f) * 0.03125f;
  } else {
    b = ftrunc(64.0f * b + 0.5f) * 0.015625f;
  }
  return mm < 0.0f ? -b : b;
}
