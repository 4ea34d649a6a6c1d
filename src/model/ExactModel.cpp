#include "model/ExactModel.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The loop's coefficients as both models see them.
struct TCoefficients {
    double Mass, Damping, Stiffness, InputGain; // of the whole loop
    double PlantDamping, PlantStiffness;        // the plant's own c and k
    double Kp, Kv;
    bool Controlling;
};

TCoefficients CoefficientsOf(const TModelParameters& p)
{
    TCoefficients c{};
    c.Mass = p.TotalMass;
    c.PlantDamping = p.DampingRate;
    c.PlantStiffness = p.SpringRate;
    c.Kp = p.PosGain;
    c.Kv = p.VelGain;
    c.Controlling = p.Controlling;
    if (p.Controlling) {
        c.Damping = p.DampingRate + p.VelGain;
        c.Stiffness = p.SpringRate + p.VelGain * p.PosGain;
        c.InputGain = p.VelGain * p.PosGain;
    } else {
        c.Damping = p.DampingRate;
        c.Stiffness = p.SpringRate;
        c.InputGain = 100;
    }
    return c;
}

bool Stable(int shape)
{
    return shape == ModelUnderdamped || shape == ModelCriticallyDamped || shape == ModelOverdamped;
}

// sin(u) / u and sinh(u) / u: both functions are accurate to the last bits for
// small u, so the quotients are too; only u = 0 itself needs its limit.
double Sinc(double u) { return u == 0 ? 1 : std::sin(u) / u; }
double Sinhc(double u) { return u == 0 ? 1 : std::sinh(u) / u; }

// u + expm1(-u) = u^2/2 - u^3/6 + ..., without the cancellation for small u.
double RampLag(double u)
{
    if (std::fabs(u) >= 0.5)
        return u + std::expm1(-u);
    double term = u * u / 2, sum = 0;
    for (int n = 3; n < 24 && term != 0; ++n) {
        sum += term;
        term *= -u / n;
    }
    return sum;
}

// The step response of  m x'' + C x' + K x = G r  with K != 0, divided by its
// final value G r / K: u(t), from 0 towards 1 where the model is stable.
struct TUnitStep {
    double Sigma = 0;   // C / 2m
    bool Complex = false;
    double Omega = 0;   // wd (complex) or beta = sqrt(disc) / 2m (real)
    double S1 = 0, S2 = 0; // the real poles, S1 nearer 0

    explicit TUnitStep(const TContinuousModel& m)
    {
        const double disc = m.Damping * m.Damping - 4 * m.Mass * m.Stiffness;
        Sigma = m.Damping / (2 * m.Mass);
        Complex = disc < 0;
        Omega = std::sqrt(std::fabs(disc)) / (2 * m.Mass);
        if (!Complex) {
            const double q = -(m.Damping + std::copysign(std::sqrt(disc), m.Damping)) / 2;
            S2 = q / m.Mass;
            S1 = m.Stiffness / q;
        }
    }
    double operator()(double t) const
    {
        if (t <= 0)
            return 0;
        if (Complex)
            return 1 - std::exp(-Sigma * t) * (std::cos(Omega * t) + Sigma * t * Sinc(Omega * t));
        // Near critical damping (beta t small) the hyperbolic form, which
        // does not divide by the poles' distance; else the two exponentials,
        // which do not cancel once they differ by e^2.
        if (Omega * t < 1)
            return 1 - std::exp(-Sigma * t) * (std::cosh(Omega * t) + Sigma * t * Sinhc(Omega * t));
        return 1 + (S2 * std::exp(S1 * t) - S1 * std::exp(S2 * t)) / (2 * Omega);
    }
};

// Brent's method on [a, b] where f(a) and f(b) have opposite signs (or one is
// 0): the root to the last bits of t.
template <class F>
double FindRoot(const F& f, double a, double b)
{
    double fa = f(a), fb = f(b);
    if (fa == 0)
        return a;
    if (fb == 0)
        return b;
    double c = b, fc = fb, d = b - a, e = d;
    for (int iter = 0; iter < 200; ++iter) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + 1e-300;
        const double xm = (c - b) / 2;
        if (std::fabs(xm) <= tol || fb == 0)
            return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                const double qq = fa / fc, r = fb / fc;
                p = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            p = std::fabs(p);
            if (2 * p < std::fmin(3 * xm * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : std::copysign(tol, xm);
        fb = f(b);
    }
    return b;
}

TModelValue Value(double v) { return {true, v}; }

// Output over input from their complex amplitudes.
TFrequencyPoint PointOf(std::complex<double> out, std::complex<double> in, bool settles)
{
    TFrequencyPoint p;
    if (in == 0.0)
        return p;
    const std::complex<double> h = out / in;
    p.Gain = std::abs(h);
    p.GainDb = 20 * std::log10(p.Gain);
    double lag = p.Gain == 0 ? 0 : -std::arg(h) * 180 / Pi;
    if (lag <= -180)
        lag += 360;
    p.PhaseLag = lag;
    p.Exists = settles && std::isfinite(p.Gain);
    return p;
}

// ln(1 + w) without losing w's digits to the 1.
std::complex<double> Log1p(std::complex<double> w)
{
    const double re = w.real(), im = w.imag();
    return {0.5 * std::log1p(re * (2 + re) + im * im), std::atan2(im, 1 + re)};
}

// |1 + w| < 1, decided on w.
bool InsideUnitCircle(std::complex<double> w) { return w.real() * (2 + w.real()) + w.imag() * w.imag() < 0; }

// The discrete pair as w = z - 1, [0] of the larger |z|.
struct TDiscretePair {
    std::complex<double> W[2];
};

TDiscretePair DiscretePairOf(const TCoefficients& c, double h)
{
    const double a = c.Damping * h / c.Mass + c.Stiffness * h * h / (2 * c.Mass);
    const double b = c.Stiffness * h * h / c.Mass;
    const double disc = a * a - 4 * b;
    TDiscretePair pair;
    if (disc < 0) {
        const double im = std::sqrt(-disc) / 2;
        pair.W[0] = {-a / 2, im};
        pair.W[1] = {-a / 2, -im};
        return pair;
    }
    const double w1 = -(a + std::copysign(std::sqrt(disc), a)) / 2;
    const double w2 = w1 != 0 ? b / w1 : 0;
    const bool swap = std::fabs(1 + w1) < std::fabs(1 + w2);
    pair.W[0] = swap ? w2 : w1;
    pair.W[1] = swap ? w1 : w2;
    return pair;
}

} // namespace

TModelParameters ModelParametersOf(const TSimState& s)
{
    TModelParameters p;
    p.PosGain = s.PosGain;
    p.VelGain = s.VelGain;
    p.TotalMass = s.TotalMass;
    p.SpringRate = s.SpringRate;
    p.DampingRate = s.DampingRate;
    p.TimeStep = s.TimeStep;
    p.Controlling = s.Controlling;
    return p;
}

TContinuousModel ContinuousModel(const TModelParameters& p)
{
    const TCoefficients c = CoefficientsOf(p);
    TContinuousModel m;
    m.Mass = c.Mass;
    m.Damping = c.Damping;
    m.Stiffness = c.Stiffness;
    m.InputGain = c.InputGain;
    if (!(m.Mass > 0) || !std::isfinite(m.Mass) || !std::isfinite(m.Damping) || !std::isfinite(m.Stiffness) ||
        !std::isfinite(m.InputGain)) {
        m.Shape = ModelDegenerate;
        return m;
    }
    const double M = m.Mass, C = m.Damping, K = m.Stiffness;
    if (K != 0)
        m.DcGain = Value(m.InputGain / K);
    if (K > 0) {
        m.Zeta = C / (2 * std::sqrt(M * K));
        m.NaturalFrequency = std::sqrt(K / M);
    }
    if (K == 0) {
        m.Poles[0] = 0;
        m.Poles[1] = -C / M;
        m.Shape = C == 0 ? ModelDoubleIntegrator : C > 0 ? ModelIntegrator : ModelUnstable;
        if (C > 0)
            m.TimeConstants[1] = M / C;
        return m;
    }
    const double disc = C * C - 4 * M * K;
    if (disc < 0) {
        const double sigma = -C / (2 * M), wd = std::sqrt(-disc) / (2 * M);
        m.Poles[0] = {sigma, wd};
        m.Poles[1] = {sigma, -wd};
    } else {
        const double q = -(C + std::copysign(std::sqrt(disc), C)) / 2;
        m.Poles[0] = K / q;
        m.Poles[1] = q / M;
        for (int i = 0; i < 2; ++i)
            if (m.Poles[i].real() < 0)
                m.TimeConstants[i] = -1 / m.Poles[i].real();
    }
    if (K < 0 || C < 0)
        m.Shape = ModelUnstable;
    else if (C == 0)
        m.Shape = ModelUndamped;
    else
        m.Shape = disc < 0 ? ModelUnderdamped : disc == 0 ? ModelCriticallyDamped : ModelOverdamped;
    return m;
}

double ContinuousStepResponse(const TContinuousModel& m, double height, double t)
{
    if (m.Shape == ModelDegenerate)
        return Nan;
    if (t <= 0)
        return 0;
    const double gr = m.InputGain * height;
    if (m.Stiffness != 0)
        return gr / m.Stiffness * TUnitStep(m)(t);
    if (m.Damping == 0)
        return gr * t * t / (2 * m.Mass); // the free mass
    const double tau = m.Mass / m.Damping;
    return gr / m.Damping * tau * RampLag(t / tau); // a ramp once the pole at -1/tau has gone
}

TModelStepMeasures ContinuousStepMeasures(const TContinuousModel& m, double height)
{
    TModelStepMeasures r;
    if (m.Shape == ModelDegenerate)
        return r;
    const double gr = m.InputGain * height;
    if (gr == 0) { // the mass stays at 0
        r.FinalValue = Value(0);
        if (height != 0)
            r.SteadyStateError = Value(100);
        return r;
    }
    if (m.Shape == ModelUndamped) {
        r.PeakTime = Value(Pi / m.NaturalFrequency);
        r.PeakValue = Value(2 * gr / m.Stiffness);
        return r;
    }
    if (!Stable(m.Shape))
        return r;
    const double f = gr / m.Stiffness;
    r.FinalValue = Value(f);
    r.SteadyStateError = Value(100 * (height - f) / height);
    const TUnitStep u(m);
    auto reach = [&u](double level) { return [&u, level](double t) { return u(t) - level; }; };
    double t10, t90;
    if (m.Shape == ModelUnderdamped) {
        const double tp = Pi / u.Omega;
        const double over = std::exp(-u.Sigma * tp);
        r.PeakTime = Value(tp);
        r.PeakValue = Value(f * (1 + over));
        r.Overshoot = Value(100 * over);
        // Up to the first peak the response rises monotonically past 1.
        t10 = FindRoot(reach(0.1), 0, tp);
        t90 = FindRoot(reach(0.9), t10, tp);
        // The extremes of u - 1 are +-e^(-sigma n pi / wd) at n pi / wd, and
        // between two of them u - 1 is monotonic: the last extreme outside
        // the band is the n below ln(50) wd / (sigma pi), and the response
        // leaves the band for the last time between it and the next one.
        double n = std::floor(std::log(50.0) * u.Omega / (u.Sigma * Pi));
        while (n > 0 && std::exp(-u.Sigma * n * tp) < 0.02)
            --n;
        const double side = std::fmod(n, 2) == 0 ? -1 : 1; // below the final value at even n
        const double settling =
            FindRoot([&u, side](double t) { return side * (u(t) - 1) - 0.02; }, n * tp, (n + 1) * tp);
        r.SettlingTime = Value(settling);
    } else {
        // Monotonic: widen from the slowest time constant until inside the band.
        double hi = m.TimeConstants[0] > 0 ? m.TimeConstants[0] : 1;
        for (int i = 0; i < 2000 && u(hi) < 0.98; ++i)
            hi *= 2;
        t10 = FindRoot(reach(0.1), 0, hi);
        t90 = FindRoot(reach(0.9), t10, hi);
        r.SettlingTime = Value(FindRoot(reach(0.98), t90, hi));
    }
    r.RiseTime = Value(t90 - t10);
    return r;
}

TDiscreteModel DiscreteModel(const TModelParameters& p)
{
    TDiscreteModel d;
    d.Parameters = p;
    d.TimeStep = p.TimeStep;
    const TCoefficients c = CoefficientsOf(p);
    const double h = p.TimeStep, m = c.Mass;
    d.Poles[2] = 0;
    d.SPoles[2] = -Infinity;
    if (!(m > 0) || !(h > 0) || !std::isfinite(m) || !std::isfinite(h) || !std::isfinite(c.Damping) ||
        !std::isfinite(c.Stiffness))
        return d;
    // The rows as StepSimulation computes them: x += v h + a h^2 / 2,
    // v += a h with a = (F - c v - k x) / m; then the force from the new x, v.
    const double k = c.PlantStiffness, cd = c.PlantDamping;
    const double rowX[3] = {1 - k * h * h / (2 * m), h - cd * h * h / (2 * m), h * h / (2 * m)};
    const double rowV[3] = {-k * h / m, 1 - cd * h / m, h / m};
    for (int j = 0; j < 3; ++j) {
        d.A[0][j] = rowX[j];
        d.A[1][j] = rowV[j];
        d.A[2][j] = c.Controlling ? -c.Kv * c.Kp * rowX[j] - c.Kv * rowV[j] : 0;
    }
    d.B[2] = c.InputGain;

    const TDiscretePair pair = DiscretePairOf(c, h);
    for (int i = 0; i < 2; ++i) {
        d.Poles[i] = 1.0 + pair.W[i];
        d.SPoles[i] = Log1p(pair.W[i]) / h;
    }
    if (c.Stiffness != 0)
        d.DcGain = Value(c.InputGain / c.Stiffness);

    const std::complex<double> s0 = d.SPoles[0], s1 = d.SPoles[1];
    if (d.Poles[0].imag() != 0) {
        d.Zeta = -s0.real() / std::abs(s0);
    } else if (d.Poles[0].real() < 0 || d.Poles[1].real() < 0) {
        const std::complex<double> s = d.Poles[0].real() < 0 ? s0 : s1;
        d.Zeta = std::isfinite(s.real()) ? -s.real() / std::abs(s) : 0;
    } else {
        const double prod = s0.real() * s1.real();
        if (prod > 0 && std::isfinite(prod))
            d.Zeta = -(s0.real() + s1.real()) / (2 * std::sqrt(prod));
    }
    return d;
}

std::vector<TModelState> DiscreteResponse(const TDiscreteModel& m, const std::vector<double>& reference,
                                          double initialForce)
{
    const TModelParameters& p = m.Parameters;
    TSimState s{};
    s.PosGain = p.PosGain;
    s.VelGain = p.VelGain;
    s.TotalMass = p.TotalMass;
    s.SpringRate = p.SpringRate;
    s.DampingRate = p.DampingRate;
    s.TimeStep = p.TimeStep;
    s.Controlling = p.Controlling;
    s.Force = initialForce;
    std::vector<TModelState> out;
    out.reserve(reference.size());
    for (double r : reference) {
        s.Target = r;
        StepSimulation(s);
        out.push_back({s.MassPosition, s.MassVelocity, s.Force});
    }
    return out;
}

TFrequencyPoint ContinuousFrequencyResponse(const TModelParameters& p, int input, int output, double w)
{
    const TContinuousModel m = ContinuousModel(p);
    if (m.Shape == ModelDegenerate)
        return {};
    const TCoefficients c = CoefficientsOf(p);
    const std::complex<double> s(0, w);
    // Each signal over Target, as a numerator over the loop's denominator.
    const std::complex<double> plant = c.Mass * s * s + c.PlantDamping * s + c.PlantStiffness;
    const std::complex<double> loop = c.Mass * s * s + c.Damping * s + c.Stiffness;
    auto numerator = [&](int signal, bool& exists) -> std::complex<double> {
        exists = true;
        switch (signal) {
        case ModelTarget:
            return loop;
        case ModelPosition:
            return c.InputGain;
        case ModelForce:
            return c.InputGain * plant;
        case ModelPosError:
            if (c.Controlling)
                return loop - c.InputGain;
            break;
        }
        exists = false;
        return 0;
    };
    bool inOk, outOk;
    const std::complex<double> in = numerator(input, inOk), out = numerator(output, outOk);
    if (!inOk || !outOk)
        return {};
    return PointOf(out, in, Stable(m.Shape));
}

TFrequencyPoint DiscreteFrequencyResponse(const TModelParameters& p, int input, int output, double w)
{
    const TCoefficients c = CoefficientsOf(p);
    const double h = p.TimeStep, m = c.Mass;
    if (!(m > 0) || !(h > 0) || !std::isfinite(m) || !std::isfinite(h))
        return {};
    const TDiscretePair pair = DiscretePairOf(c, h);
    const bool settles = InsideUnitCircle(pair.W[0]) && InsideUnitCircle(pair.W[1]);
    // z - 1 for z = e^(j w h), without rounding it to 1.
    const double half = std::sin(w * h / 2);
    const std::complex<double> zm1(-2 * half * half, std::sin(w * h));
    // The plant's step x[n+1] = P x[n] + g F[n]: (zI - P)^-1 g = (Px, Pv) / det.
    const double k = c.PlantStiffness, cd = c.PlantDamping;
    const std::complex<double> zp11 = zm1 + k * h * h / (2 * m), zp22 = zm1 + cd * h / m;
    const double p12 = h - cd * h * h / (2 * m), p21 = -k * h / m;
    const double g1 = h * h / (2 * m), g2 = h / m;
    const std::complex<double> det = zp11 * zp22 - p12 * p21;
    const std::complex<double> px = zp22 * g1 + p12 * g2, pv = p21 * g1 + zp11 * g2;
    // Read after the step: the force F = G - Kv Kp x - Kv v (on) or 100 (off)
    // and the position, over the target the step read, all over the loop's
    // determinant.
    const std::complex<double> loop = c.Controlling ? det + c.Kv * c.Kp * px + c.Kv * pv : det;
    auto numerator = [&](int signal, bool& exists) -> std::complex<double> {
        exists = true;
        switch (signal) {
        case ModelTarget:
            return loop;
        case ModelPosition:
            return c.InputGain * px;
        case ModelForce:
            return c.InputGain * det;
        case ModelPosError:
            if (c.Controlling)
                return loop - c.InputGain * px;
            break;
        }
        exists = false;
        return 0;
    };
    bool inOk, outOk;
    const std::complex<double> in = numerator(input, inOk), out = numerator(output, outOk);
    if (!inOk || !outOk)
        return {};
    return PointOf(out, in, settles);
}

TModelDeparture ModelDeparture(const TModelParameters& p)
{
    const TContinuousModel cm = ContinuousModel(p);
    const TDiscreteModel dm = DiscreteModel(p);
    TModelDeparture d;
    d.ModelZeta = cm.Zeta;
    d.SimulationZeta = dm.Zeta;
    d.StepRatio = p.Controlling && p.TotalMass > 0 ? p.VelGain * p.TimeStep / p.TotalMass : 0;
    if (cm.Shape == ModelDegenerate || !(p.TimeStep > 0))
        return d;
    const bool ringing = dm.Poles[0].real() < 0 || dm.Poles[1].real() < 0;
    const bool oscillating = cm.Poles[0].imag() != 0 || dm.Poles[0].imag() != 0;
    if (ringing)
        d.Parts = true;
    else if (oscillating)
        d.Parts = std::fabs(d.SimulationZeta - d.ModelZeta) > 0.1 * std::fabs(d.ModelZeta);
    else {
        const double sm = cm.Poles[0].real(), ss = dm.SPoles[0].real();
        d.Parts = std::fabs(ss - sm) > 0.1 * std::fabs(sm);
    }
    return d;
}
