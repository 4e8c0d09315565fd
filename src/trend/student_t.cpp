#include "trend/student_t.hpp"

#include <cmath>

namespace trend {

namespace {

// Keeps the continued fraction's terms away from a division by zero.
constexpr double TINY = 1e-300;
// The continued fraction stops when a step changes its value by less than this share.
constexpr double PRECISION = 1e-15;
constexpr int MOST_STEPS = 500;

double away_from_zero(double value) { return std::fabs(value) < TINY ? TINY : value; }

// The continued fraction of I_x(a, b), evaluated by the modified Lentz method; it converges
// quickly for x < (a + 1) / (a + b + 2).
double beta_fraction(double a, double b, double x) {
    double c = 1;
    double d = 1 / away_from_zero(1 - (a + b) * x / (a + 1));
    double value = d;
    for (int m = 1; m <= MOST_STEPS; ++m) {
        const double twice = 2.0 * m;
        // The even step, then the odd step, of the fraction.
        double term = m * (b - m) * x / ((a + twice - 1) * (a + twice));
        d = 1 / away_from_zero(1 + term * d);
        c = away_from_zero(1 + term / c);
        value *= d * c;
        term = -(a + m) * (a + b + m) * x / ((a + twice) * (a + twice + 1));
        d = 1 / away_from_zero(1 + term * d);
        c = away_from_zero(1 + term / c);
        value *= d * c;
        if (std::fabs(d * c - 1) < PRECISION)
            break;
    }
    return value;
}

} // namespace

double regularized_beta(double a, double b, double x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction for x, or by symmetry the one for 1 - x, whichever converges quickly.
    if (x < (a + 1) / (a + b + 2))
        return front * beta_fraction(a, b, x) / a;
    return 1 - front * beta_fraction(b, a, 1 - x) / b;
}

double student_t_upper_tail(double t, int df) {
    const double n = df;
    const double tail = 0.5 * regularized_beta(n / 2, 0.5, n / (n + t * t));
    return t >= 0 ? tail : 1 - tail;
}

double student_t_quantile(double p, int df) {
    const double tail = 1 - p;
    // The upper tail falls as t grows: widen the bracket until it holds the answer, then halve it.
    double low = 0, high = 1;
    while (student_t_upper_tail(high, df) > tail && high < 1e300)
        high *= 2;
    for (int step = 0; step < 200 && high - low > 1e-12 * high; ++step) {
        const double middle = (low + high) / 2;
        if (student_t_upper_tail(middle, df) > tail)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

} // namespace trend
