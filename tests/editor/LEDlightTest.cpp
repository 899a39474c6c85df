#include "editor/LEDlight.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    constexpr int ledSize = 16; // design pixels

    // Opacity of the light as drawn: the drawn centre pixel's alpha over the
    // picture's own alpha there.
    float drawnOpacity (LEDlight& light)
    {
        const auto picture = juce::ImageCache::getFromMemory (BinaryData::LED_green_png, BinaryData::LED_green_pngSize);
        const auto drawn = light.createComponentSnapshot (light.getLocalBounds(), true, 1.0f);
        const int c = ledSize / 2;
        return (float) drawn.getPixelAt (c, c).getAlpha() / (float) picture.getPixelAt (c, c).getAlpha();
    }

    // Alpha is kept in 8 bits per pixel.
    constexpr float opacityTolerance = 1.5f / 255.0f;

    struct Step
    {
        float startLevel;
        int tick; // 1 = the first tick after the level was set
        float expectedOpacity;
    };

    const Step steps[] = {
        { 1.0f, 1, 1.0f }, // a note-on lights it fully at the next tick
        { 1.0f, 2, 0.95f },
        { 1.0f, 10, 0.55f },
        { 1.0f, 20, 0.05f }, // still faintly lit
        { 1.0f, 21, 0.0f }, // out: the level fell just below 0
        { 1.5f, 1, 1.0f }, // a level above 1 shows full...
        { 1.5f, 10, 1.0f },
        { 1.5f, 12, 0.95f }, // ...and decays from its own value
        { 0.3f, 1, 0.3f },
        { 0.3f, 6, 0.05f },
        { 0.3f, 7, 0.0f },
        { -9000.0f, 1, 0.0f }, // an hour of silence
    };
} // namespace

TEST (LEDlight, ShowsTheLevelThenFadesByOneStepPerTick)
{
    for (const auto& s : steps)
    {
        SCOPED_TRACE ("level " + juce::String (s.startLevel) + ", tick " + juce::String (s.tick));
        std::atomic<float> level { s.startLevel };
        LEDlight light (nullptr, &level);
        light.setSize (ledSize, ledSize);

        EXPECT_EQ (drawnOpacity (light), 0.0f) << "dark until the first tick";
        for (int t = 0; t < s.tick; ++t)
            light.timerCallback();
        EXPECT_NEAR (drawnOpacity (light), s.expectedOpacity, opacityTolerance);
        EXPECT_NEAR (level.load(), s.startLevel - (float) s.tick * 0.05f, 1.0e-4f * std::abs (s.startLevel) + 1.0e-5f);
    }
}

TEST (LEDlight, KeepsLoweringTheLevelAndLightsAtOnceOnTheNextRaise)
{
    std::atomic<float> level { 1.0f };
    LEDlight light (nullptr, &level);
    light.setSize (ledSize, ledSize);

    for (int t = 0; t < 21; ++t)
        light.timerCallback();
    EXPECT_LT (level.load(), 0.0f) << "just below 0 after 21 ticks";
    EXPECT_GT (level.load(), -0.06f);

    for (int t = 0; t < 1000; ++t)
        light.timerCallback();
    EXPECT_NEAR (level.load(), 1.0f - 1021 * 0.05f, 0.01f) << "no lower bound";
    EXPECT_EQ (drawnOpacity (light), 0.0f);

    level = 1.0f; // the next note-on
    light.timerCallback();
    EXPECT_NEAR (drawnOpacity (light), 1.0f, opacityTolerance);
}

TEST (LEDlight, EachLightDecaysOnlyItsOwnLevel)
{
    std::atomic<float> input { 1.0f }, midi { 1.0f };
    LEDlight inputLight (nullptr, &input), midiLight (nullptr, &midi);

    for (int t = 0; t < 4; ++t)
        inputLight.timerCallback();
    midiLight.timerCallback();

    EXPECT_NEAR (input.load(), 0.8f, 1.0e-5f);
    EXPECT_NEAR (midi.load(), 0.95f, 1.0e-5f);
}

// The audio thread raises the level while the light decays it. A decay that
// read the level, then stored its decayed value in a second step, would now
// and then overwrite a raise with the older, far lower value; the light must
// never do that. The producer below drops the level far down, raises it to 1
// and checks that it never falls back below half the drop until its own next
// drop. Decaying that far from 1 would take 10^8 ticks, far more than the run.
TEST (LEDlight, ADecayNeverOverwritesARaiseMadeMeanwhile)
{
    constexpr float dropped = -1.0e7f, raised = 1.0f, lostRaise = dropped / 2.0f;
    std::atomic<float> level { 0.0f };
    std::atomic<bool> stop { false };
    std::atomic<int> lostRaises { 0 }, rounds { 0 };

    std::thread producer ([&]
                          {
                              while (! stop.load())
                              {
                                  level.store (dropped);
                                  level.store (raised);
                                  for (int i = 0; i < 64; ++i)
                                      if (level.load() < lostRaise)
                                      {
                                          ++lostRaises;
                                          break;
                                      }
                                  ++rounds;
                              } });

    LEDlight light (nullptr, &level);
    // at least 400 ms and 1000 raises, at most 3 s on a crowded machine
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed > std::chrono::seconds (3) || (elapsed > std::chrono::milliseconds (400) && rounds.load() >= 1000);
    };
    int ticks = 0;
    while (! enough())
    {
        light.timerCallback();
        ++ticks;
    }
    stop = true;
    producer.join();

    EXPECT_EQ (lostRaises.load(), 0) << "over " << rounds.load() << " raises and " << ticks << " ticks";
}
