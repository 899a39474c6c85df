#pragma once

// The physics of one wheel (pitch or timbre): the followed position chases the
// wheel's setting through a slew limit, an inertia term and a gravity pull, so
// the shift glides, may overshoot and settles. A plain record: the audio thread
// steps it; preparation, the state load and the range listener jump it; the
// editor writes its coefficients and reads its position (plain doubles, no
// locks: a torn read costs at most one display frame, and every block reloads
// the setting and the coefficients from the parameters).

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
    void jumpToGoal(); // [any thread]

    // Sets the range from a range parameter's value (0..5, truncated), rescales
    // `target` so its semitone value stays, jumps to the goal, and returns the
    // factor applied to `target` (old range / new range; 1 when there was none).
    double setRange (float rangeValue); // [any thread]

    //==============================================================================
    // Coefficients from the physics parameters (raw values 0..1), scaled by rateFactor

    void setInertia (double parameterValue); // [any thread]
    void setGravity (double parameterValue); // [any thread]
    void setSmooth (double parameterValue); // [any thread]

    //==============================================================================
    double target = -99999.0;  // the setting, 0..1 (the wheel parameter); no setting yet
    double maxSlew = 0.001;    // largest change of slewedGoal per sample
    double smooth = 0.1;       // smooth parameter, 0..1
    double gravity = 0.0;      // shaped gravity
    double inertia = 0.0;      // inertia parameter, 0..1
    double acceleration = 0.0; // change of velocity per sample
    double gravityCoef = 0.0;  // share of the distance to slewedGoal covered per sample
    double velocity = 0.0;     // change of position per sample from the inertia term
    double position = 0.0;     // the followed position
    double slewedGoal = 0.0;   // the goal after the slew limit
    double offsetSemitones = 0.0; // transposition added to the goal (Single-mode notes)
    double rangeSemitones = -1.0; // one of wheelRanges; -1 = no range yet
    double invRange = -1.0;       // 1 / rangeSemitones
    double rateFactor = 0.0;      // 44100 / sample rate; 0 holds the physics still

private:
    double goal() const { return target + offsetSemitones * invRange; }
};
