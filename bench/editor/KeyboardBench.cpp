// One paint of the keyboard display at its design size (336 x 36) into a
// software image, with 10 keys held (white and black ones). Reported in
// microseconds per paint.

#include "bench/editor/PaintBench.h"
#include "editor/Keyboard.h"
#include "processor/TarvendaleAudioProcessor.h"

namespace
{
    constexpr int width = 336, height = 36;

    void paintKeyboardTenKeysHeld (benchmark::State& state)
    {
        TarvendaleAudioProcessor processor;
        for (int note : { 36, 40, 43, 48, 49, 55, 58, 64, 70, 83 })
            processor.keyDown[(size_t) (note - TarvendaleAudioProcessor::lowestKeyNote)] = true;

        Keyboard keyboard;
        keyboard.audioProcessor = &processor;
        keyboard.setSize (width, height);

        paintRepeatedly (state, keyboard);
    }
} // namespace

BENCHMARK (paintKeyboardTenKeysHeld)->Unit (benchmark::kMicrosecond);
