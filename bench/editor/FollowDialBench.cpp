// One paint of a follow dial at its design size (223 x 223) into a software
// image: the turned ring picture and the value text, with and without the
// version line. Reported in microseconds per paint; the dial repaints at 50 Hz.

#include "bench/editor/PaintBench.h"
#include "editor/FollowDial.h"
#include "processor/TarvendaleAudioProcessor.h"

namespace
{
    constexpr int dialSize = 223;

    // args: ticks before measuring (501 shows the version line)
    void paintFollowDial (benchmark::State& state)
    {
        TarvendaleAudioProcessor processor;
        processor.mainWheel.rangeSemitones = 12.0;
        processor.mainWheel.position = 0.637;

        FollowDial dial;
        dial.rotaryParameters = juce::Slider().getRotaryParameters();
        dial.setSize (dialSize, dialSize);
        dial.setPluginInfo (&processor, 0);
        for (auto i = state.range (0); --i >= 0;)
            dial.timerCallback();

        paintRepeatedly (state, dial);
    }
} // namespace

BENCHMARK (paintFollowDial)->Arg (1)->Arg (501)->Unit (benchmark::kMicrosecond);
