// ShifterVoice's formant shift, judged by where it puts a known spectral
// envelope: a harmonic source through fixed resonances.

#include "shifter/ShifterVoice.h"
#include "support/AudioCompare.h"
#include "support/Formants.h"
#include "support/VoiceDriver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int frameSize = 2048;
    using Source = formants::TwoResonanceSource;

    int samples (double seconds) { return (int) (seconds * sampleRate); }
}

TEST (ShifterVoice, FormantFactorMovesTheResonancesToRatioOverFactor)
{
    // The envelope is read at bin k x F before the pitch change by R moves bin
    // k to R k: a resonance at f comes out at f x R / F. F = R keeps it in
    // place while the pitch moves; F = 1 moves it with the pitch.
    struct Case
    {
        float ratio, formant;
    };
    const Case cases[] = {
        { 1.0f, 1.5f },
        { 1.0f, 0.7f },
        { 1.5f, 1.5f },
        { 1.5f, 1.0f },
        { 0.7f, 0.7f },
        { 0.7f, 1.0f },
        { 1.26f, 0.8f },
    };

    const auto input = Source::make (samples (2.0), sampleRate);
    const int start = samples (1.0), length = samples (1.0);

    for (const auto& c : cases)
    {
        ShifterVoice v (frameSize, (float) sampleRate);
        const auto out = voice::run (v, input, c.ratio, c.formant);
        const double outF0 = Source::f0 * c.ratio;

        for (const auto& r : Source::resonances)
        {
            SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", formant factor " << c.formant << ", resonance " << r.hz << " Hz");
            const double relative = Source::foundOverExpected (out, start, length, outF0, sampleRate, r, r.hz * c.ratio / c.formant);
            EXPECT_NEAR (relative, 1.0, Source::positionTolerance);
        }
    }
}

TEST (ShifterVoice, EnvelopeBeyondItsEndSilencesTheBinsThatReadThere)
{
    // At F = 1.5 the bins above (N/2 - 1) / F read past the envelope's end and
    // keep only a hundredth of their fine structure, far below the envelope
    // they had: the band above goes nearly silent while the band below keeps
    // its level against F = 1 (lowered at most by the envelope's own slope).
    constexpr double nyquist = sampleRate / 2.0;
    constexpr float factor = 1.5f;
    const double edgeHz = nyquist / factor;
    constexpr double silencedDb = -30.0;
    constexpr double keptDb = 6.0;

    // a flat envelope up to near Nyquist, loud enough that its magnitudes are
    // far above the fine structure's scale of 1
    const auto input = formants::source (samples (1.5), 200.0, sampleRate, {}, 1.0, nyquist - 500.0, 0.02f);
    const int start = samples (0.5), length = samples (1.0);

    ShifterVoice plain (frameSize, (float) sampleRate), shifted (frameSize, (float) sampleRate);
    const auto reference = voice::run (plain, input, 1.0f, 1.0f);
    const auto out = voice::run (shifted, input, 1.0f, factor);

    const auto bandDb = [&] (const std::vector<float>& x, double lo, double hi)
    { return 10.0 * std::log10 (audio::bandPower (x, start, length, lo, hi, sampleRate) + 1e-30); };

    EXPECT_LT (bandDb (out, edgeHz + 500.0, nyquist - 1000.0) - bandDb (reference, edgeHz + 500.0, nyquist - 1000.0), silencedDb);
    EXPECT_NEAR (bandDb (out, 1000.0, edgeHz - 1000.0), bandDb (reference, 1000.0, edgeHz - 1000.0), keptDb);
}
