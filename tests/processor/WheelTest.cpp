/*
 * Unit tests for Wheel, which moves its position toward a target setting. The tests cover the
 * coefficients it derives from rateFactor and its inertia, gravity and smooth settings. They check
 * the order of each step: slew the goal, add inertia, then pull by gravity. They also cover the
 * rest rule that snaps the wheel onto nearby goals, and how setRange maps a range value to
 * semitones and rescales the target. Each step returns (position - 0.5) times the range in
 * semitones, and wheels are copied by value to record their state.
 */
#include "processor/Wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Coefficients are products of a few doubles: a few ulps of relative error.
    constexpr double coefficientTolerance = 1e-12;

    // Hand-worked steps below use decimal fractions that doubles hold inexactly.
    constexpr double stepTolerance = 1e-12;

    // A wheel resting on `setting` with range 12 and the given coefficients.
    Wheel restingWheel (double setting, double rateFactor = 1.0)
    {
        // target is set before setRange, so the first range puts the wheel at rest on the setting,
        // as StandsStillBeforePreparation shows. Value 3 gives a range of 12 semitones.
        Wheel w;
        w.rateFactor = rateFactor;
        w.target = setting;
        w.setRange (3.0f);
        return w;
    }
}

TEST (Wheel, CoefficientFormulasGiveTheReferenceValues)
{
    // rateFactor 1 is 44.1 kHz; 0.918749988079071 is 44100 / 48000 rounded to float.
    constexpr double rate48k = 0.918749988079071;

    struct Case
    {
        double rateFactor, inertia, gravity, smooth;
        double acceleration, shapedGravity, gravityCoef, maxSlew;
    };
    // The expected values fit three formulas. acceleration = (5e-10 + 1e-8 x inertia) x
    // rateFactor. gravityCoef = 0.004 x shaped gravity x rateFactor, capped at 1. maxSlew = 1e-4 x
    // (1.7 x (1 - smooth)^3 + 0.3)^4 x rateFactor, so smooth 0 gives 1e-4 x 2^4 = 0.0016. Shaped
    // gravity ignores rateFactor, which is why the rateFactor 0 row keeps it at 1.
    const Case cases[] = {
        { 1.0, 0.0, 0.0, 0.0, 5e-10, 0.002, 8e-6, 0.0016 },
        { 1.0, 1.0, 1.0, 1.0, 1.05e-8, 1.0, 0.004, 8.1e-7 },
        { 1.0, 0.5, 0.5, 0.5, 5.5e-9, 0.03325, 1.33e-4, 1e-4 * std::pow (1.7 * 0.125 + 0.30000000000000004, 4.0) },
        { rate48k, 1.0, 1.0, 0.0, 1.05e-8 * rate48k, 1.0, 0.004 * rate48k, 0.0016 * rate48k },
        { 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 },
        // gravityCoef saturates at 1 for absurd rate factors
        { 1000.0, 0.0, 1.0, 0.0, 5e-7, 1.0, 1.0, 1.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "R " << c.rateFactor << " i " << c.inertia << " g " << c.gravity << " s " << c.smooth);
        Wheel w;
        w.rateFactor = c.rateFactor;
        w.setInertia (c.inertia);
        w.setGravity (c.gravity);
        w.setSmooth (c.smooth);

        EXPECT_EQ (w.inertia, c.inertia);
        EXPECT_EQ (w.smooth, c.smooth);
        EXPECT_NEAR (w.acceleration, c.acceleration, std::abs (c.acceleration) * coefficientTolerance);
        EXPECT_NEAR (w.gravity, c.shapedGravity, c.shapedGravity * coefficientTolerance);
        EXPECT_NEAR (w.gravityCoef, c.gravityCoef, c.gravityCoef * coefficientTolerance);
        EXPECT_NEAR (w.maxSlew, c.maxSlew, c.maxSlew * coefficientTolerance);
    }
}

TEST (Wheel, StepFollowsSlewInertiaAndGravityInOrder)
{
    // Worked by hand from the physics: goal 0.6, slew 0.01, acceleration 0.001,
    // gravity coefficient 0.5, starting at rest at 0.5.
    Wheel w = restingWheel (0.5);
    w.target = 0.6;
    w.maxSlew = 0.01;
    w.acceleration = 0.001;
    w.gravityCoef = 0.5;

    struct Expected
    {
        double slewedGoal, velocity, position;
    };
    const Expected steps[] = {
        { 0.51, 0.001, 0.5055 }, // 0.5 + 0.001, then + (0.51 - 0.501) x 0.5
        { 0.52, 0.002, 0.51375 }, // 0.5055 + 0.002, then + (0.52 - 0.5075) x 0.5
    };

    for (const auto& e : steps)
    {
        const float out = w.step();
        EXPECT_NEAR (w.slewedGoal, e.slewedGoal, stepTolerance);
        EXPECT_NEAR (w.velocity, e.velocity, stepTolerance);
        EXPECT_NEAR (w.position, e.position, stepTolerance);
        // At range 12 the first step outputs (0.5055 - 0.5) x 12 = 0.066.
        EXPECT_FLOAT_EQ (out, (float) ((e.position - 0.5) * 12.0));
    }
}

TEST (Wheel, SlewedGoalMovesByAtMostMaxSlewAndLandsOnTheGoal)
{
    Wheel w = restingWheel (0.5);
    w.setSmooth (0.0);
    w.setGravity (0.5);
    w.setInertia (0.5);
    // setSmooth fixes maxSlew before the distance is taken from it. Ten full slew steps are then
    // possible, and the eleventh covers only the remaining half.
    w.target = 0.5 + 10.5 * w.maxSlew; // ten and a half slew steps away

    double previous = w.slewedGoal;
    for (int i = 0; i < 10; ++i)
    {
        w.step();
        EXPECT_NEAR (w.slewedGoal - previous, w.maxSlew, stepTolerance);
        previous = w.slewedGoal;
    }
    w.step();
    EXPECT_EQ (w.slewedGoal, w.target) << "the last step stops on the goal, no overshoot";
}

TEST (Wheel, SettlesExactlyOnTheGoalThroughTheRestRule)
{
    struct Case
    {
        double target, offsetSemitones, gravity, inertia, smooth;
    };
    const Case cases[] = {
        { 0.75, 0.0, 0.5, 0.5, 0.0 },
        { 0.25, 0.0, 1.0, 0.0, 0.5 },
        { 0.5, 7.0, 0.5, 1.0, 0.2 },
        { 0.5, 0.0, 0.5, 0.5, 0.0 }, // already there
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "target " << c.target << " offset " << c.offsetSemitones);
        Wheel w = restingWheel (0.5);
        w.setGravity (c.gravity);
        w.setInertia (c.inertia);
        w.setSmooth (c.smooth);
        w.target = c.target;
        w.offsetSemitones = c.offsetSemitones;

        constexpr int tenSecondsAt44k = 441000;
        float out = 0.0f;
        for (int i = 0; i < tenSecondsAt44k; ++i)
            out = w.step();

        // The note offset adds semitones at range 12, so offset 7 puts the goal at 0.5 + 7 / 12,
        // beyond 1. The wheel must still land on it exactly, not just nearby.
        const double goal = c.target + c.offsetSemitones * (1.0 / 12.0);
        EXPECT_EQ (w.position, goal);
        EXPECT_EQ (w.velocity, 0.0);
        EXPECT_FLOAT_EQ (out, (float) ((goal - 0.5) * 12.0));
    }
}

TEST (Wheel, InertiaOvershootsTheGoalBeforeSettling)
{
    Wheel w = restingWheel (0.5);
    w.setGravity (0.0);
    w.setInertia (1.0);
    w.setSmooth (0.0);
    w.target = 0.6;

    double highest = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        w.step();
        // With gravity at its lowest setting and inertia at its highest, the momentum carries the
        // position past 0.6. The peak must exceed 0.6 by more than 0.01.
        highest = std::max (highest, w.position.load());
    }
    EXPECT_GT (highest, 0.6 + 0.01) << "a heavy wheel swings past its goal";
}

TEST (Wheel, RestRuleTakesTinyGoalMovesAtOnce)
{
    Wheel w = restingWheel (0.5);
    w.setGravity (0.5);
    w.setInertia (0.5);
    w.setSmooth (0.0);

    struct Case
    {
        double move;
        bool takenAtOnce;
    };
    // The rest distance lies between 2.9e-5 and 3.1e-5 in either direction. Each case first jumps
    // back to 0.5, so the cases do not build on each other.
    const Case cases[] = { { 2.9e-5, true }, { -2.9e-5, true }, { 3.1e-5, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.move);
        w.target = 0.5;
        w.jumpToGoal();
        w.target = 0.5 + c.move;
        w.step();
        EXPECT_EQ (w.position == w.target, c.takenAtOnce);
    }
}

TEST (Wheel, StandsStillBeforePreparation)
{
    // After setRange rests the wheel at 0.5, zero coefficients mean no number of steps moves it
    // toward 0.9.
    Wheel w; // rateFactor 0: every coefficient is 0
    w.setInertia (1.0);
    w.setGravity (1.0);
    w.setSmooth (0.0);
    w.target = 0.5;
    w.setRange (3.0f);
    w.target = 0.9;

    for (int i = 0; i < 1000; ++i)
        w.step();
    EXPECT_EQ (w.position, 0.5);

    // except that a goal within the rest distance is taken
    w.target = 0.5 + 1e-5;
    w.step();
    EXPECT_EQ (w.position, 0.5 + 1e-5);
}

TEST (Wheel, SetRangeTruncatesAndClampsTheRangeValue)
{
    struct Case
    {
        float value;
        double semitones;
    };
    // Values truncate to an index clamped to 0..5, which maps to 2, 4, 6, 12, 24 and 48 semitones.
    // So -0.3 truncates to 0, -7 clamps to 0 and 7.5 clamps to 5.
    const Case cases[] = {
        { 0.0f, 2.0 },
        { 0.99f, 2.0 },
        { 1.0f, 4.0 },
        { 2.9f, 6.0 },
        { 3.0f, 12.0 },
        { 4.9f, 24.0 },
        { 5.0f, 48.0 },
        { -0.3f, 2.0 },
        { -7.0f, 2.0 },
        { 7.5f, 48.0 },
        // no integer conversion: index 0
        { std::numeric_limits<float>::quiet_NaN(), 2.0 },
        { std::numeric_limits<float>::infinity(), 2.0 },
        { 1e10f, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        Wheel w;
        w.setRange (c.value);
        EXPECT_EQ (w.rangeSemitones, c.semitones);
        EXPECT_EQ (w.invRange, 1.0 / c.semitones);
    }
}

TEST (Wheel, RangeChangeKeepsTheSettingInSemitones)
{
    struct Case
    {
        float fromValue, toValue;
        double target, newTarget, factor;
    };
    // setRange returns the old range over the new and scales the setting's offset from 0.5 by it.
    // 0.75 at 12 is +0.25, and factor 0.5 makes it 0.625. In the 24 -> 2 row the offset 0.4 times
    // 12 is 4.8, so the result clamps to 1.
    const Case cases[] = {
        { 3.0f, 4.0f, 0.75, 0.625, 0.5 }, // 12 -> 24: still +3 semitones
        { 3.0f, 5.0f, 0.75, 0.5625, 0.25 }, // 12 -> 48
        { 4.0f, 0.0f, 0.9, 1.0, 12.0 }, // 24 -> 2: +9.6 is clamped to the end
        { 3.2f, 3.7f, 0.8, 0.8, 1.0 }, // same index: unchanged
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.fromValue << " -> " << c.toValue);
        Wheel w;
        w.setRange (c.fromValue);
        w.target = c.target;
        EXPECT_EQ (w.setRange (c.toValue), c.factor);
        EXPECT_DOUBLE_EQ (w.target, c.newTarget);
        EXPECT_EQ (w.position, w.target) << "the wheel lands on its goal";
        EXPECT_EQ (w.velocity, 0.0);
    }
}

TEST (Wheel, FirstRangeLeavesTheTargetAlone)
{
    Wheel w;
    w.target = 0.7;
    // With no earlier range there is nothing to convert from, so the factor is 1 and the target
    // keeps 0.7.
    EXPECT_EQ (w.setRange (5.0f), 1.0);
    EXPECT_EQ (w.target, 0.7);
    EXPECT_EQ (w.rangeSemitones, 48.0);
}

TEST (Wheel, JumpIncludesTheNoteOffsetAndIsIdempotent)
{
    Wheel w = restingWheel (0.5);
    w.setGravity (0.5);
    w.setInertia (0.5);
    // Offset 12 at range 12 adds 1 to the goal, so the jump lands at 1.5. The nonzero velocity
    // checks that the jump zeroes it.
    w.offsetSemitones = 12.0;
    w.velocity = 0.01;

    w.jumpToGoal();
    const Wheel once = w;
    w.jumpToGoal();

    EXPECT_EQ (w.position, 1.5);
    EXPECT_EQ (w.slewedGoal, once.slewedGoal);
    EXPECT_EQ (w.position, once.position);
    EXPECT_EQ (w.velocity, 0.0);

    // Resting on its goal, the wheel outputs (1.5 - 0.5) x 12 = 12 on every step.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (w.step(), 12.0f);
}
