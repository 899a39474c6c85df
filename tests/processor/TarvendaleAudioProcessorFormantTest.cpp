// The timbre side through the whole processor: where the wheels and notes put
// a known spectral envelope (a harmonic source through fixed resonances).

#include "processor/ProcessorHarness.h"
#include "support/Formants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using juce::MidiMessage;

    constexpr double rate = 44100.0;
    using Source = formants::TwoResonanceSource;

    // Range index 4 spans +-12 semitones: 0.5 + s / 24 is s.
    constexpr float rangeOf24 = 0.8f;
    float wheelAt (float semitones) { return 0.5f + semitones / 24.0f; }
    double equalTempered (double semitones) { return std::pow (2.0, semitones / 12.0); }
}

TEST (TarvendaleAudioProcessorFormant, WheelsAndNotesPutTheResonancesWhereTheyShould)
{
    // Pitch wheel A, timbre wheel B, note transposition s (Multi mode; 0 in
    // Single mode). The pitch moves by A + s semitones; with the timbre side
    // open the resonances move by s + B (the pitch wheel alone keeps them in
    // place, the timbre wheel alone moves only them), with it closed they move
    // with the pitch.
    struct Case
    {
        const char* what;
        bool timbreOpen;
        bool multi;
        int note;
        float a, b;
    };
    const Case cases[] = {
        { "pitch +7, timbre open", true, false, 60, 7.0f, 0.0f },
        { "pitch -7, timbre open", true, false, 60, -7.0f, 0.0f },
        { "timbre +7", true, false, 60, 0.0f, 7.0f },
        { "timbre -7", true, false, 60, 0.0f, -7.0f },
        { "pitch +7, timbre +7", true, false, 60, 7.0f, 7.0f },
        { "pitch +7, timbre closed", false, false, 60, 7.0f, 5.0f },
        { "timbre +7, closed", false, false, 60, 0.0f, 7.0f },
        { "Multi note +7, timbre -4", true, true, 67, 0.0f, -4.0f },
        { "Multi note -5, pitch +2, timbre +6", true, true, 55, 2.0f, 6.0f },
    };

    const int numSamples = (int) (2.0 * rate);
    const auto input = Source::make (numSamples, rate);
    const int start = numSamples / 2, length = numSamples / 2;

    for (const auto& c : cases)
    {
        ProcessorHarness h (rate);
        h.setNormalised (ParameterIds::midiOptions, c.multi ? 0.0f : 1.0f);
        h.setNormalised (ParameterIds::toggleSize, c.timbreOpen ? 1.0f : 0.0f);
        h.setNormalised (ParameterIds::mainRange, rangeOf24);
        h.setNormalised (ParameterIds::timbRange, rangeOf24);
        h.setNormalised (ParameterIds::mainWheelPar, wheelAt (c.a));
        h.setNormalised (ParameterIds::timbWheelPar, wheelAt (c.b));
        h.processor.prepareToPlay (rate, ProcessorHarness::blockSize); // the wheels rest on their settings
        if (c.multi)
            h.sendMidi ({ MidiMessage::noteOn (1, c.note, (juce::uint8) 100) });
        const auto out = h.process (input);

        const double s = c.multi ? c.note - 60 : 0;
        const double outF0 = Source::f0 * equalTempered (c.a + s);
        const double resonanceShift = c.timbreOpen ? equalTempered (s + c.b) : equalTempered (c.a + s);
        for (const auto& r : Source::resonances)
        {
            SCOPED_TRACE (testing::Message() << c.what << ", resonance " << r.hz << " Hz");
            const double relative = Source::foundOverExpected (out, start, length, outF0, rate, r, r.hz * resonanceShift);
            EXPECT_NEAR (relative, 1.0, Source::positionTolerance);
        }
    }
}
