// Student's t distribution, for the confidence interval of a course's slope: its upper tail and
// its quantiles, from the regularized incomplete beta function. No statistics library is used.
#pragma once

namespace trend {

// I_x(a, b), the regularized incomplete beta function, for a, b > 0 and 0 <= x <= 1.
double regularized_beta(double a, double b, double x);

// P(T > t) for Student's t with `df` degrees of freedom (df >= 1).
double student_t_upper_tail(double t, int df);

// The t with P(T <= t) = p, for 0.5 <= p < 1 and df >= 1: 12.706 for p 0.975 and df 1.
double student_t_quantile(double p, int df);

} // namespace trend
