#pragma once

// The sixteen parameter IDs, declared once and shared by the processor
// (creation, state), the editor (attachments, component names, help texts),
// the tests and the tools. `all` lists them in creation order: the host's
// parameter index and the attribute order of the saved state.

#include <array>

namespace ParameterIds
{
    inline constexpr const char* mainRange = "mainRange";
    inline constexpr const char* timbRange = "timbRange";
    inline constexpr const char* mainWheelPar = "mainWheelPar";
    inline constexpr const char* mainGravityPar = "mainGravityPar";
    inline constexpr const char* mainInertiaPar = "mainInertiaPar";
    inline constexpr const char* mainSmoothPar = "mainSmoothPar";
    inline constexpr const char* mainSnap = "mainSnap";
    inline constexpr const char* timbWheelPar = "timbWheelPar";
    inline constexpr const char* timbGravityPar = "timbGravityPar";
    inline constexpr const char* timbInertiaPar = "timbInertiaPar";
    inline constexpr const char* timbSmoothPar = "timbSmoothPar";
    inline constexpr const char* timbSnap = "timbSnap";
    inline constexpr const char* transSnap = "transSnap";
    inline constexpr const char* mixerPar = "mixerPar";
    inline constexpr const char* toggleSize = "toggleSize";
    inline constexpr const char* midiOptions = "midiOptions";

    inline constexpr int count = 16;

    inline constexpr std::array<const char*, count> all {
        mainRange, timbRange, mainWheelPar, mainGravityPar, mainInertiaPar, mainSmoothPar, mainSnap,
        timbWheelPar, timbGravityPar, timbInertiaPar, timbSmoothPar, timbSnap,
        transSnap, mixerPar, toggleSize, midiOptions
    };
}
