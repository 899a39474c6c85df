#pragma once

// Preparing a test program's X connection before JUCE opens its own. A test
// program is no JUCE application, so JUCE keeps Xlib's default error handler
// (which ends the process at the first protocol error) and leaves Xlib's thread
// support off; and the private Xvfb of the test command runs no window manager,
// so the atoms JUCE only looks up (and never creates) would be missing and its
// window property changes would fail with BadAtom. Message thread, once, before
// juce::ScopedJuceInitialiser_GUI.

namespace XServerSetup
{
    // Does the above when DISPLAY names a reachable server; false when there is none.
    bool prepareForJuce();

    // An X server is reachable: tests that open real windows check this first and
    // fail, with a pointer to the test command, when it is not.
    bool hasDisplay();

    // The message those tests fail with.
    inline constexpr const char* noDisplayMessage =
        "no X display: run the tests through scripts/test.sh, which starts a private Xvfb";
} // namespace XServerSetup
