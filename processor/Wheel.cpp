#include "processor/Wheel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Rest rule: a wheel this close to its goal and this slow stops on it.
    constexpr double restDistance = 3e-5;
    constexpr double restVelocity = 1e-6;

    // Inertia: acceleration = (inertia x perInertia + base) x rateFactor, per sample
    // squared at 44.1 kHz; tuned by ear so that inertia 1 swings visibly.
    constexpr double accelerationPerInertia = 1e-8;
    constexpr double accelerationBase = 5e-10;

    // Gravity: gravity = min (g^5 + floor, 1); gravityCoef = min (R x rate x gravity, 1).
    constexpr double gravityFloor = 0.002;
    constexpr double gravityRate = 0.004;

    // Smooth: maxSlew = R x slewRate x q^4 with q = curve x (1 - s)^3 + base.
    // The base is the double just above 0.3 on purpose: it is the value the
    // physics was tuned with.
    constexpr double slewRate = 1e-4;
    constexpr double smoothCurve = 1.7;
    constexpr double smoothBase = 0.30000000000000004;

    int rangeIndex (float rangeValue)
    {
        // A value with no integer conversion (not a number, beyond int) selects 0.
        if (! std::isfinite (rangeValue) || std::abs (rangeValue) >= (float) std::numeric_limits<int>::max())
            return 0;

        return std::clamp ((int) rangeValue, 0, (int) wheelRanges.size() - 1);
    }
}

//==============================================================================
// Audio thread

float Wheel::step()
{
    // The shared members are read once and `position` stored once, so a dial
    // moved meanwhile takes effect from the next sample.
    const double g = goal();
    const double slew = maxSlew;
    const double accel = acceleration;
    double p = position;

    // 1. slew-limit the goal
    if (slewedGoal < g)
        slewedGoal = std::min (slewedGoal + slew, g);
    else if (slewedGoal > g)
        slewedGoal = std::max (slewedGoal - slew, g);

    // 2. inertia: velocity accelerates toward the slewed goal and carries over
    if (slewedGoal < p)
    {
        velocity -= accel;
        p += velocity;
    }
    else if (slewedGoal > p)
    {
        velocity += accel;
        p += velocity;
    }

    // 3. gravity pulls a share of the remaining distance
    p += (slewedGoal - p) * gravityCoef.load();

    // 4. rest
    if (std::abs (g - p) < restDistance && std::abs (velocity) < restVelocity)
    {
        velocity = 0.0;
        slewedGoal = p = g;
    }

    position = p;
    return (float) ((p - 0.5) * rangeSemitones.load());
}

//==============================================================================
// Jumps (audio thread) and coefficients (any thread)

void Wheel::jumpToGoal()
{
    slewedGoal = goal();
    position = slewedGoal;
    velocity = 0.0;
}

double Wheel::semitonesForRange (float rangeValue)
{
    return wheelRanges[(size_t) rangeIndex (rangeValue)];
}

double Wheel::setRange (float rangeValue)
{
    const double newRange = semitonesForRange (rangeValue);
    const double oldRange = rangeSemitones;
    double factor = 1.0;

    if (oldRange > 0.0)
    {
        factor = oldRange / newRange;
        target = std::clamp ((target - 0.5) * factor + 0.5, 0.0, 1.0);
    }

    rangeSemitones = newRange;
    invRange = 1.0 / newRange;
    jumpToGoal();
    return factor;
}

void Wheel::setInertia (double parameterValue)
{
    inertia = parameterValue;
    acceleration = (parameterValue * accelerationPerInertia + accelerationBase) * rateFactor;
}

void Wheel::setGravity (double parameterValue)
{
    const double g = parameterValue;
    const double shaped = std::min (((g * g) * (g * g)) * g + gravityFloor, 1.0);
    gravity = shaped;
    gravityCoef = std::min (rateFactor * gravityRate * shaped, 1.0);
}

void Wheel::setSmooth (double parameterValue)
{
    smooth = parameterValue;
    const double r = 1.0 - parameterValue;
    const double q = smoothCurve * (r * r * r) + smoothBase;
    maxSlew = rateFactor * slewRate * ((q * q) * (q * q));
}
