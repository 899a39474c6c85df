#pragma once

// The physics of one wheel (pitch or timbre): the followed position chases the
// wheel's setting through a slew limit, an inertia term and a gravity pull, so
// the shift glides, may overshoot and settles. The audio thread steps and jumps
// it (preparation too, which never overlaps a block). The editor's physics dials
// write the coefficients, which count until the next block reloads them from the
// parameters, and its displays read `position`, `rangeSemitones` and
// `rateFactor`: those members are relaxed atomics; the rest belong to the audio
// thread alone.

#include "processor/RelaxedAtomic.h"

#include <array>

// The six wheel ranges in semitones, indexed by the value of "mainRange" or
// "timbRange" (0..5); the wheel spans plus and minus half of its range.
inline constexpr std::array<double, 6> wheelRanges { 2.0, 4.0, 6.0, 12.0, 24.0, 48.0 };

struct Wheel
{
    //==============================================================================
    // Per sample (wheel units: 0.5 = centre, one unit = rangeSemitones)

    // Advances one sample; returns the output (position - 0.5) x range in semitones.
    float step(); // [audio]

    //==============================================================================
    // Jumps

    // Puts the wheel at rest on its goal (target plus the note offset).
    void jumpToGoal(); // [audio]

    // The range in semitones that a range parameter's value selects (0..5,
    // truncated toward zero and clamped; a value with no integer form gives 0).
    static double semitonesForRange (float rangeValue); // [any thread]

    // Sets the range from a range parameter's value (0..5, truncated), rescales
    // `target` so its semitone value stays, jumps to the goal, and returns the
    // factor applied to `target` (old range / new range; 1 when there was none).
    double setRange (float rangeValue); // [audio]

    //==============================================================================
    // Coefficients from the physics parameters (raw values 0..1), scaled by rateFactor

    void setInertia (double parameterValue); // [any thread]
    void setGravity (double parameterValue); // [any thread]
    void setSmooth (double parameterValue); // [any thread]

    //==============================================================================
    // The record, in its documented order. a = the audio thread (and preparation)
    // alone; e = also written by the editor's dials; r = also read by the editor.
    double target = -99999.0; // a: the setting, 0..1 (the wheel parameter); no setting yet
    RelaxedAtomic<double> maxSlew { 0.001 }; // e: largest change of slewedGoal per sample
    RelaxedAtomic<double> smooth { 0.1 }; // e: smooth parameter, 0..1
    RelaxedAtomic<double> gravity { 0.0 }; // e: shaped gravity
    RelaxedAtomic<double> inertia { 0.0 }; // e: inertia parameter, 0..1
    RelaxedAtomic<double> acceleration { 0.0 }; // e: change of velocity per sample
    RelaxedAtomic<double> gravityCoef { 0.0 }; // e: share of the distance to slewedGoal covered per sample
    double velocity = 0.0; // a: change of position per sample from the inertia term
    RelaxedAtomic<double> position { 0.0 }; // r: the followed position
    double slewedGoal = 0.0; // a: the goal after the slew limit
    double offsetSemitones = 0.0; // a: transposition added to the goal (Single-mode notes)
    RelaxedAtomic<double> rangeSemitones { -1.0 }; // r: one of wheelRanges; -1 = no range yet
    double invRange = -1.0; // a: 1 / rangeSemitones
    RelaxedAtomic<double> rateFactor { 0.0 }; // r: 44100 / sample rate (preparation); 0 holds the physics still

private:
    double goal() const { return target + offsetSemitones * invRange; }
};
