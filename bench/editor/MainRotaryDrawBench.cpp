// One paint of a wheel at its design size (330 x 330) into a software image:
// the puck picture turned and scaled onto its path. Reported in microseconds
// per paint.

#include "bench/editor/PaintBench.h"
#include "editor/MainRotaryDraw.h"
#include "editor/SnapSlider.h"

namespace
{
    constexpr int wheelSize = 330;

    // args: wheel value in percent (50 = upright; others need resampling at an angle)
    void paintWheel (benchmark::State& state)
    {
        MainRotaryDraw look;
        juce::SnapSlider wheel (nullptr);
        wheel.setName ("mainWheelPar");
        wheel.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        wheel.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        wheel.setRange (0.0, 1.0);
        wheel.setValue ((double) state.range (0) / 100.0);
        wheel.setSize (wheelSize, wheelSize);
        wheel.setLookAndFeel (&look);

        paintRepeatedly (state, wheel);
        wheel.setLookAndFeel (nullptr);
    }
} // namespace

BENCHMARK (paintWheel)->Arg (50)->Arg (30)->Unit (benchmark::kMicrosecond);
