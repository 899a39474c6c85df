#include "shifter/VoiceTables.h"
#include "shifter/VoiceMath.h"

#include <algorithm>
#include <cmath>

using namespace voiceMath;

namespace
{
    // Transient thresholds: a smoothstep over g = (f - 200 Hz) / 300 Hz, from a
    // growth factor of 2.0 at low frequencies down to 1.25 from 500 Hz up.
    constexpr float perThreeHundredHz = 0.0033333334f; // 1 / 300 Hz
    constexpr float twoHundredOverThreeHundred = 0.6666667f;
    constexpr float lowThreshold = 2.0f;
    constexpr float thresholdDrop = -0.75f; // 2.0 - 0.75 = 1.25
    constexpr float smoothstepA = 3.0f;

    // Band split: whole low band below ~700 Hz, raised-cosine crossover to ~1000 Hz.
    constexpr float crossoverStartHz = 700.0f;
    constexpr float crossoverEndHz = 1000.0f;

    // Envelope smoothing poles a = exp (-pi/2 * x), x from 0.3 up to 0.6 over the bins.
    constexpr float smoothingStart = 0.3f;
    constexpr float minusHalfPi = -1.5707964f;

    constexpr float windowEpsilon = 1e-10f;
    // The high-band arch is a quarter of the frame wide, centred.
    constexpr float archFraction = 0.25f;

    // A float index clamped to 0 .. limit before it becomes an int, so a hostile
    // sample rate (0, infinite, not a number) cannot make the conversion undefined.
    int clampedIndex (float x, int limit)
    {
        if (! (x > 0.0f))
            return 0;
        return x >= (float) limit ? limit : (int) x;
    }
}

//==============================================================================
// Set-up (may allocate)

VoiceTables::VoiceTables (int size, float sampleRate)
    : frameSize (size),
      halfSize (size / 2),
      analysisWindow (size),
      highBandWindow (size),
      evenHighBandWindow (size),
      bandMask (size / 2),
      transientThreshold (size / 2),
      smoothingCoefficient (size / 2)
{
    buildThresholds (sampleRate);
    buildBandMask (sampleRate);
    buildSmoothing();
    buildWindows();
}

void VoiceTables::buildThresholds (float sr)
{
    const float invN = 1.0f / (float) frameSize;
    for (int k = 0; k < halfSize; ++k)
    {
        float g = (float) k * (sr * perThreeHundredHz) * invN - twoHundredOverThreeHundred;
        g = g < 0.0f ? 0.0f : std::min (g, 1.0f);
        transientThreshold[k] = lowThreshold + (thresholdDrop * (g * g)) * (smoothstepA - 2.0f * g);
    }
}

void VoiceTables::buildBandMask (float sr)
{
    const float binHz = sr / (float) frameSize;
    const float perHz = 1.0f / binHz;
    const int k700 = clampedIndex (crossoverStartHz * perHz, halfSize);
    const int k1000 = clampedIndex (perHz * crossoverEndHz, halfSize);
    const float phiStep = k1000 > k700 ? piFloat / (float) (k1000 - k700) : 0.0f;
    float phi = 0.0f;
    for (int k = 0; k < halfSize; ++k)
    {
        if (k < k700)
            bandMask[k] = 1.0f;
        else if (k < k1000)
        {
            bandMask[k] = 0.5f + 0.5f * std::cos (phi);
            phi += phiStep;
        }
        else
            bandMask[k] = 0.0f;
    }
}

void VoiceTables::buildSmoothing()
{
    const float xStep = smoothingStart / (float) halfSize;
    float x = smoothingStart;
    for (int k = 0; k < halfSize; ++k)
    {
        smoothingCoefficient[k] = std::exp (minusHalfPi * x);
        x += xStep;
    }
}

void VoiceTables::buildWindows()
{
    const int n = frameSize;
    const double thetaStep = piDouble / (double) (n - 1);
    double theta = 0.0;
    for (int i = 0; i < n; ++i)
    {
        analysisWindow[i] = std::sin ((float) theta);
        theta += thetaStep;
    }

    // W2: a sine arch N/4 wide in the middle of the frame, squared over W1 and
    // scaled so that sum (W1 * W2) equals sum (W1^2): both bands overlap-add
    // alike. The arch spans q - 1 samples; the even one spans q, so that two
    // of its squares half an arch apart (the hop N/8) add up to exactly 1.
    // The other's overlap-add wavers by up to 0.3 % at the synthesis rate
    // and puts lines there either side of every high partial, 60-70 dB under
    // it. Only frames read at ratio 1 keep it, so their output stays as it
    // always was.
    const int q = (int) ((float) n * archFraction);
    buildHighBandWindow (highBandWindow, (double) (q - 1));
    buildHighBandWindow (evenHighBandWindow, (double) q);
}

void VoiceTables::buildHighBandWindow (float* w2, double archSpan)
{
    const int n = frameSize;
    const int q = (int) ((float) n * archFraction);
    const int start = n / 2 - q / 2;
    const int end = n / 2 + q / 2;
    std::fill (w2, w2 + n, 0.0f);
    const double archStep = piDouble / archSpan;
    double angle = 0.0;
    for (int m = 0; start + m < end; ++m)
    {
        w2[start + m] = std::sin ((float) angle);
        angle += archStep;
    }

    for (int i = 0; i < n; ++i)
        w2[i] = w2[i] * w2[i] / (analysisWindow[i] + windowEpsilon);

    float sumSquares = 0.0f, sumProducts = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        sumSquares += analysisWindow[i] * analysisWindow[i];
        sumProducts += analysisWindow[i] * w2[i];
    }

    const float invProducts = 1.0f / sumProducts;
    for (int i = 0; i < n; ++i)
        w2[i] = (w2[i] * sumSquares) * invProducts;
}
