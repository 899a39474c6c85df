#include "processor/ShifterBank.h"

#include "shifter/ShiftUnits.h"
#include "shifter/ShifterVoice.h"

#include <algorithm>
#include <cmath>

//==============================================================================
// Set-up (may allocate)

ShifterBank::ShifterBank() = default;

ShifterBank::~ShifterBank()
{
    release();
}

int ShifterBank::prepare (float sampleRate)
{
    prepared = false;
    const int n = shiftUnits::frameSizeFor (sampleRate);

    for (auto& voice : voices)
    {
        voice.reset();
        voice = std::make_unique<ShifterVoice> (n, sampleRate);
    }

    prepared = true;
    return n;
}

void ShifterBank::reset()
{
    for (auto& voice : voices)
        if (voice != nullptr)
            voice->reset();
}

void ShifterBank::release()
{
    prepared = false;
    for (auto& voice : voices)
        voice.reset();
}

//==============================================================================
// Audio thread

namespace
{
    // Every value of the run equals the first (as floats compare).
    bool restsThroughout (const float* values, int numFrames)
    {
        for (int i = 1; i < numFrames; ++i)
            if (values[i] != values[0])
                return false;
        return true;
    }
}

void ShifterBank::processBlock (const BlockControls& controls, const float* const* in, float* const* out,
                                int numChannels, int numFrames)
{
    // The per-frame arrays hold maxBlockFrames; a caller that passes more gets
    // that many frames processed rather than memory overwritten.
    numFrames = std::clamp (numFrames, 0, maxBlockFrames);
    for (int ch = 0; ch < maxChannels; ++ch)
        std::fill (out[ch], out[ch] + numFrames, 0.0f);
    if (! prepared)
        return;

    const auto& slots = *controls.slots;
    const bool wheelsRest = restsThroughout (controls.mainSemitones, numFrames) && restsThroughout (controls.timbreSemitones, numFrames);

    // Single mode: one voice at full gain, the slot's level is not applied.
    if (controls.single)
    {
        findRatios (slots[0].semitones, controls, numFrames, wheelsRest);
        runVoice (*voices[0], in, out, numChannels, numFrames, nullptr);
        return;
    }

    for (int i = 0; i < numVoices; ++i)
    {
        const int sounding = std::min (controls.framesSounding[(size_t) i], numFrames);
        if (sounding <= 0)
            continue;

        const auto& slot = slots[(size_t) i];
        findRatios (slot.semitones, controls, sounding, wheelsRest);
        runVoice (*voices[(size_t) slot.voiceIndex], in, out, numChannels, sounding, controls.levels[(size_t) i]);
    }
}

// Pitch ratio exp ((A + s) k) and formant factor exp ((A + s) k - (s + B) k)
// per frame, s being the note's transposition: the note cancels out of the
// formant factor, apart from rounding. The wheels rest more often than they
// move, so the exponentials are taken only where A or B changes; through a
// whole piece of resting wheels, once.
void ShifterBank::findRatios (float noteSemitones, const BlockControls& controls, int numFrames, bool wheelsRest)
{
    const float k = shiftUnits::semitoneFactor;
    const float* a = controls.mainSemitones;
    const float* b = controls.timbreSemitones;
    const int framesToFind = wheelsRest ? std::min (numFrames, 1) : numFrames;

    for (int i = 0; i < framesToFind; ++i)
    {
        if (i > 0 && a[i] == a[i - 1] && b[i] == b[i - 1])
        {
            pitchRatios[(size_t) i] = pitchRatios[(size_t) i - 1];
            formantFactors[(size_t) i] = formantFactors[(size_t) i - 1];
            continue;
        }

        const float u = (a[i] + noteSemitones) * k;
        pitchRatios[(size_t) i] = std::exp (u);
        formantFactors[(size_t) i] = controls.timbreActive ? std::exp (u - (noteSemitones + b[i]) * k) : 1.0f;
    }

    if (framesToFind < numFrames)
    {
        std::fill (pitchRatios.begin() + framesToFind, pitchRatios.begin() + numFrames, pitchRatios[0]);
        std::fill (formantFactors.begin() + framesToFind, formantFactors.begin() + numFrames, formantFactors[0]);
    }
}

// Adds the voice's output over the ratios found last, times gains (null: 1), to out.
void ShifterBank::runVoice (ShifterVoice& voice, const float* const* in, float* const* out, int numChannels,
                            int numFrames, const float* gains)
{
    float* const voiceOut[maxChannels] = { voiceFrames[0].data(), voiceFrames[1].data() };
    voice.processBlock (in, voiceOut, numChannels, numFrames, pitchRatios.data(), formantFactors.data());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* v = voiceOut[ch];
        float* sum = out[ch];
        if (gains == nullptr)
        {
            for (int i = 0; i < numFrames; ++i)
                sum[i] += v[i];
        }
        else
        {
            for (int i = 0; i < numFrames; ++i)
                sum[i] += v[i] * std::max (gains[i], 0.0f);
        }
    }
}
