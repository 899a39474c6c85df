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

void ShifterBank::processFrame (const Controls& controls, const float* in, float* out, int numChannels)
{
    out[0] = out[1] = 0.0f;
    if (! prepared)
        return;

    const auto& slots = *controls.slots;
    const float k = shiftUnits::semitoneFactor;
    const float a = controls.mainSemitones;
    const float b = controls.timbreSemitones;

    if (controls.single)
    {
        const float u = (slots[0].semitones + a) * k;
        const float ratio = std::exp (u);
        const float formant = controls.timbreActive ? std::exp (u - b * k) : 1.0f;
        // Single mode: one voice, the slot's level is not applied
        runVoice (0, ratio, formant, in, out, numChannels, 1.0f);
        return;
    }

    for (const auto& slot : slots)
    {
        if (! slot.active)
            continue;

        const float s = slot.semitones;
        const float u = (a + s) * k;
        const float ratio = std::exp (u);
        const float formant = controls.timbreActive ? std::exp (u - (s + b) * k) : 1.0f;
        runVoice (slot.voiceIndex, ratio, formant, in, out, numChannels, std::max (slot.level, 0.0f));
    }
}

void ShifterBank::runVoice (int index, float pitchRatio, float formantFactor, const float* in,
                            float* out, int numChannels, float gain)
{
    auto& voice = *voices[(size_t) index];
    float frame[maxChannels] = { 0.0f, 0.0f };
    voice.setRatios (pitchRatio, formantFactor);
    voice.processFrame (in, frame, numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
        out[ch] += frame[ch] * gain;
}
