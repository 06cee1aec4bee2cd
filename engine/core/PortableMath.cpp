#include "engine/core/PortableMath.h"

#include <cmath>
#include <limits>

namespace Engine::PortableMath {

namespace {

constexpr double PI_2_HI = 1.57079632679489655800e+00;  // pi/2, split so k * pi/2 stays exact
constexpr double PI_2_LO = 6.12323399573676603587e-17;
constexpr double PI_4 = 0.78539816339744830962;
constexpr double PI = 3.14159265358979323846;
constexpr double PI_2 = 1.57079632679489661923;

// Taylor series on [-pi/4, pi/4]: the terms fall below 2^-60 of the result by the last one.
double SinKernel(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 11; ++n) {
        term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double CosKernel(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 11; ++n) {
        term *= -x2 / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// x reduced to [-pi/4, pi/4] and its quadrant.
double Reduce(double x, long long& quadrant) {
    const double k = std::nearbyint(x / PI_2);
    quadrant = static_cast<long long>(k);
    return (x - k * PI_2_HI) - k * PI_2_LO;
}

// atan on [0, 1]: halved twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) to |t| < 0.1, then
// its series.
double AtanUnit(double t) {
    double scale = 1.0;
    for (int i = 0; i < 2; ++i) {
        t = t / (1.0 + std::sqrt(1.0 + t * t));
        scale *= 2.0;
    }
    const double t2 = t * t;
    double power = t, sum = t;
    for (int n = 1; n <= 14; ++n) {
        power *= -t2;
        sum += power / static_cast<double>(2 * n + 1);
    }
    return scale * sum;
}

// sin(r + q * pi/2) from the kernels: the quadrant picks the kernel and the sign.
float SinOfQuadrant(double r, long long q) {
    switch (q & 3) {
        case 0:
            return static_cast<float>(SinKernel(r));
        case 1:
            return static_cast<float>(CosKernel(r));
        case 2:
            return static_cast<float>(-SinKernel(r));
        default:
            return static_cast<float>(-CosKernel(r));
    }
}

}  // namespace

float Sin(float radians) {
    if (!std::isfinite(radians)) return std::nanf("");
    long long q = 0;
    const double r = Reduce(radians, q);
    return SinOfQuadrant(r, q);
}

// cos(x) = sin(x + pi/2): one quadrant on.
float Cos(float radians) {
    if (!std::isfinite(radians)) return std::nanf("");
    long long q = 0;
    const double r = Reduce(radians, q);
    return SinOfQuadrant(r, q + 1);
}

float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::nanf("");
    const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
    double a;
    if (ax == 0.0 && ay == 0.0) {
        a = 0.0;
    } else if (std::isinf(ax) || std::isinf(ay)) {
        a = std::isinf(ax) && std::isinf(ay) ? PI_4 : (std::isinf(ay) ? PI_2 : 0.0);
    } else if (ay <= ax) {
        a = AtanUnit(ay / ax);
    } else {
        a = PI_2 - AtanUnit(ax / ay);
    }
    if (std::signbit(x)) a = PI - a;
    return static_cast<float>(std::signbit(y) ? -a : a);
}

float Asin(float x) {
    const double d = x;
    if (!(d >= -1.0 && d <= 1.0)) return std::nanf("");
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    const double a =
        std::fabs(d) <= c ? AtanUnit(std::fabs(d) / c) : PI_2 - AtanUnit(c / std::fabs(d));
    return static_cast<float>(d < 0.0 ? -a : a);
}

float Acos(float x) {
    const double d = x;
    if (!(d >= -1.0 && d <= 1.0)) return std::nanf("");
    const double s = std::sqrt((1.0 - d) * (1.0 + d));
    const double ad = std::fabs(d);
    double a = ad == 0.0 ? PI_2 : (s <= ad ? AtanUnit(s / ad) : PI_2 - AtanUnit(ad / s));
    if (d < 0.0) a = PI - a;
    return static_cast<float>(a);
}

float Exp2(float x) {
    if (std::isnan(x)) return x;
    if (x > 128.0f) return std::numeric_limits<float>::infinity();
    if (x < -150.0f) return 0.0f;
    // 2^x = 2^whole * e^(frac ln 2), frac in [0, 1): the power of two is exact.
    const double whole = std::floor(static_cast<double>(x));
    const double r = (static_cast<double>(x) - whole) * 0.69314718055994530942;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 20; ++n) {
        term *= r / n;
        sum += term;
    }
    return static_cast<float>(std::ldexp(sum, static_cast<int>(whole)));
}

}  // namespace Engine::PortableMath
