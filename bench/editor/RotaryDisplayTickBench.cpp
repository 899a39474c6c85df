// One paint of a range ring at its design size (430 x 430) into a software
// image: at 48 semitones 241 ticks and 25 numbers, at 12 semitones 61 ticks
// and 13 numbers. Reported in microseconds per paint.

#include "bench/editor/PaintBench.h"
#include "editor/RotaryDisplayTick.h"
#include "editor/SnapSlider.h"

namespace
{
    constexpr int ringSize = 430;

    // args: range in semitones
    void paintRangeRing (benchmark::State& state)
    {
        RotaryDisplayTick look;
        look.setColour (juce::Slider::thumbColourId, juce::Colour (0xff203040));
        look.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xfffaebd7));

        juce::SnapSlider ring (nullptr);
        ring.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        ring.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        ring.setSize (ringSize, ringSize);
        ring.snapTo = (double) state.range (0);
        ring.setLookAndFeel (&look);

        paintRepeatedly (state, ring);
        ring.setLookAndFeel (nullptr);
    }
} // namespace

BENCHMARK (paintRangeRing)->Arg (48)->Arg (12)->Unit (benchmark::kMicrosecond);
