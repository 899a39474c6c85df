#pragma once

// The shape of a voice's frames at one pitch ratio: how far apart analyses and
// syntheses fall, how long a synthesis frame is and how many bins sound. A
// value made from the frame size N and the ratio by one rule: below ratio 1
// the analysis reads r N samples stretched over the frame, at 1 and above the
// synthesis compresses the frame into N / r samples, and either length is
// floored at lengthFloor samples. Any thread.

class FrameGeometry
{
public:
    // Every hop is one eighth of the length it steps over (the overlap factor 8).
    static constexpr float hopFraction = 0.125f;
    // Shortest synthesis frame and analysis length, in samples; binds for
    // ratios above N/250 and below 250/N, where hops and lengths stop
    // following the ratio.
    static constexpr int lengthFloor = 250;

    // frameSize N (a power of two, at least 2048); ratio from 1e-10 to 96.
    FrameGeometry (int frameSize, float ratio);

    float ratio; // the ratio the geometry is built for
    int analysisHop; // input samples between analyses
    int synthesisLength; // L: output samples one synthesis frame covers
    int synthesisHop; // L / 8: the plain output samples between syntheses
    int activeBins; // bins analysed and synthesised (every bin still below Nyquist once shifted); the rest are silent
    bool floored; // the length floor binds: hops and lengths stop following the ratio

    // The synthesis hop that makes analysisHop / hop equal the ratio exactly
    // where the ratio is followed. At the floor below ratio 1, the plain hop;
    // above ratio 1 a whole number of samples, the plain hop or less where the
    // frames (N / r samples) would otherwise overlap fewer than four deep: a
    // hop of N / (8 r) would synthesise ever more often as the ratio rises.
    float exactSynthesisHop;

    // The oldest analysis (input samples since it) a synthesis builds on; an
    // older one is analysed afresh for it. Below ratio 1, 0: every synthesis
    // takes the input as it is. Above it, s^2 / analysisHop with s = N - N / r,
    // at most analysisHop - 1, which it reaches at ratio 8 / 7: a frame's
    // lead-in s / 2 then always covers the mean age of the analyses it uses,
    // so just above 1, where a synthesis falls at about the same place
    // against the analyses for many frames, the frames still come out N
    // late, and each within the limit of it. At 1, analysisHop - 1: nothing
    // is analysed afresh.
    int analysisAgeLimit;
    // The mean of the ages syntheses build on, spread evenly over the
    // analysis hop, an older one than analysisAgeLimit counting as 0.
    double meanAnalysisAge() const;

    // Below ratio 1 the analysis reads the input stretched: the frames' framing.
    bool stretched() const { return ratio < 1.0f; }
    // The ratio the analysis frames are read at: the ratio below 1, else 1.
    float framing() const { return stretched() ? ratio : 1.0f; }
    // At 1 and above: the frame samples between two consecutive frames' reads
    // where they overlap, the span their phases must advance over. The
    // analysis hop, over which the advances are measured; at the floor, the
    // read of a whole hop.
    double frameSpan() const { return floored ? (double) exactSynthesisHop * ratio : (double) analysisHop; }
};
