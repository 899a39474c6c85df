// ShifterVoice's shifted sound, measured as a listener would hear it. The
// measurements are those of tarvendale-measure (support/ShiftMeasures.h).

#include "support/ShiftMeasures.h"

#include <gtest/gtest.h>

TEST (ShifterVoice, DcStaysOutOfTheNyquistSlotAwayFromRatioOne)
{
    // Bin 0 pairs DC with the Nyquist value. A tone whose lowest bins belong
    // to its peak's region, with a little DC, at every shift: nothing may
    // appear at fold (R sr / 2), where a Nyquist value read at stride R lands.
    constexpr double limitDbfs = -90.0;
    constexpr double sampleRate = 48000.0;
    for (float st : { -12.0f, -5.0f, 3.0f, 7.0f, 9.0f })
        for (double bin : { 1.5, 2.5, 3.5 })
        {
            SCOPED_TRACE (testing::Message() << st << " st, tone at bin " << bin);
            const float ratio = voice::ratioFromSemitones (st);
            const double hz = bin * sampleRate / 2048.0;
            auto in = signals::sine (measure::samplesOf (1.0, sampleRate), hz, sampleRate, 0.5f);
            for (auto& x : in)
                x += 0.01f;
            ShifterVoice v (2048, (float) sampleRate);
            const auto out = voice::run (v, in, ratio);
            const auto db = measure::spectrumDbfs (out, 4096, 8192);
            const double folded = std::abs (std::remainder (ratio * sampleRate / 2.0, sampleRate));
            const int at = (int) std::lround (folded / sampleRate * 8192.0);
            double strongest = -300.0;
            for (int k = std::max (at - 3, 0); k <= std::min (at + 3, 4096); ++k)
                strongest = std::max (strongest, db[(size_t) k]);
            EXPECT_LT (strongest, limitDbfs) << "at " << folded << " Hz";
        }
}
