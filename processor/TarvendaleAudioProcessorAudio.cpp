// TarvendaleAudioProcessor: preparation, the audio block and the bypass.

#include "processor/TarvendaleAudioProcessor.h"

#include "processor/ShifterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The wheels' coefficients were tuned at this rate; rateFactor = this / rate.
    constexpr double referenceRate = 44100.0;

    // Sample rates the processor accepts. Outside them (0, negative, not a
    // number, absurdly small or large) the ramps and physics would overflow, so
    // the processor stays unprepared and outputs silence.
    constexpr double minimumSampleRate = 1.0;
    constexpr double maximumSampleRate = 1.0e7;

    // Fade-in: 0 to 1 in 0.2 s; dry crossfade: end to end in 50 ms.
    constexpr float fadeInPerSecond = 5.0f;
    constexpr float dryCrossfadePerSecond = 20.0f;

    // Below this the wheels count as exactly centred for the dry crossfade.
    constexpr float centredSemitones = 1e-10f;

    // The input level light reads 100 x the mean absolute input, at most 1.
    constexpr float inputLevelScale = 100.0f;

    bool isUsableSampleRate (double rate)
    {
        return rate >= minimumSampleRate && rate <= maximumSampleRate;
    }

    // A non-finite input sample would reach the voices; it counts as silence.
    float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }
}

//==============================================================================
// Set-up (may allocate)

void TarvendaleAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    if (! isUsableSampleRate (newSampleRate))
    {
        shifterBank->release();
        return;
    }

    const auto rate = (double) (float) (referenceRate / newSampleRate);
    mainWheel.rateFactor = rate;
    timbWheel.rateFactor = rate;

    updateAllFromParameters();
    listenerRanges[0] = mainWheel.rangeSemitones.load();
    listenerRanges[1] = timbWheel.rangeSemitones.load();
    sampleRate = (float) newSampleRate;

    frameSize = shifterBank->prepare (sampleRate);
    shifterBank->reset();
    for (auto& line : dryDelay)
    {
        line.resize (frameSize);
        line.clear();
    }
    setLatencySamples (frameSize);

    keyDown.fill (false);
    for (auto& slot : noteSlots)
        slot.active = false;
    noteSlots[0].semitones = 0.0f;
    dryMix = 0.0f;
}

//==============================================================================
// Audio thread

void TarvendaleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // Before a valid preparation there is nothing to play and no rate to ramp by.
    if (! shifterBank->isPrepared())
    {
        buffer.clear();
        midiMessages.clear();
        return;
    }

    const float mixValue = raw.mixer->load();
    const float mix = std::isfinite (mixValue) ? mixValue : 1.0f;

    // The frames hold two channels; the bus layouts allow no more.
    const int numChannels = std::min (buffer.getNumChannels(), ShifterBank::maxChannels);
    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // What other threads posted since the last block: a state load, or new
    // ranges, which rescale the wheels' settings and land them on their goals.
    const auto ranged = applyPostedRanges();

    // Closing the timbre side puts its wheel back on the previous setting.
    const bool on = raw.toggleSize->load() != 0.0f;
    if (timbreActive && ! on)
        timbWheel.jumpToGoal();
    timbreActive = on;

    refreshWheelParameters();

    // A range change's second jump: onto the setting just reloaded, which the
    // listener rescaled along with the range.
    if (ranged[0])
        mainWheel.jumpToGoal();
    if (ranged[1])
        timbWheel.jumpToGoal();

    applyWheelJumps();
    processMidi (midiMessages);

    if (numChannels > 0)
        processSamples (buffer, numChannels, mix);

    midiMessages.clear();
}

std::array<bool, 2> TarvendaleAudioProcessor::applyPostedRanges()
{
    if (pendingReload.exchange (false))
    {
        updateAllFromParameters();
        return { false, false };
    }

    std::array<bool, 2> ranged { false, false };
    Wheel* wheels[] = { &mainWheel, &timbWheel };
    for (size_t i = 0; i < pendingRanges.size(); ++i)
    {
        const float rangeValue = pendingRanges[i].exchange (std::numeric_limits<float>::quiet_NaN());
        if (! std::isnan (rangeValue))
        {
            wheels[i]->setRange (rangeValue);
            ranged[i] = true;
        }
    }
    return ranged;
}

void TarvendaleAudioProcessor::applyWheelJumps()
{
    Wheel* wheels[] = { &mainWheel, &timbWheel };
    for (size_t i = 0; i < pendingWheelJumps.size(); ++i)
    {
        const float value = pendingWheelJumps[i].exchange (std::numeric_limits<float>::quiet_NaN());
        if (std::isfinite (value))
        {
            wheels[i]->target = value;
            wheels[i]->jumpToGoal();
        }
    }
}

// Every three-byte event acts before the first sample, whatever its position.
void TarvendaleAudioProcessor::processMidi (const juce::MidiBuffer& midiMessages)
{
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes != 3)
            continue;

        // Only channel messages are three bytes long by their status byte; other
        // three-byte events (running status, system messages) would mean nothing here.
        const auto* bytes = metadata.data;
        if (bytes[0] < 0x80 || juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]) != 3)
            continue;

        handleMidiMessage (juce::MidiMessage (bytes[0], bytes[1], bytes[2], (double) metadata.samplePosition));
    }
}

void TarvendaleAudioProcessor::processSamples (juce::AudioBuffer<float>& buffer, int numChannels, float mix)
{
    const int numSamples = buffer.getNumSamples();
    float* channels[ShifterBank::maxChannels] = { buffer.getWritePointer (0),
                                                  buffer.getWritePointer (numChannels > 1 ? 1 : 0) };
    const bool stereoInput = numChannels > 1 && getTotalNumInputChannels() > 1;

    // The mode holds for the whole block, whenever the editor changes it.
    const bool single = midiSingle;
    float levelSum = 0.0f;

    for (int start = 0; start < numSamples; start += ShifterBank::maxBlockFrames)
    {
        const int n = std::min (ShifterBank::maxBlockFrames, numSamples - start);
        float* const frames[ShifterBank::maxChannels] = { channels[0] + start, channels[1] + start };

        stepControls (frames, stereoInput, single, n);

        ShifterBank::BlockControls controls;
        controls.single = single;
        controls.timbreActive = timbreActive;
        controls.mainSemitones = piece.mainSemitones.data();
        controls.timbreSemitones = piece.timbreSemitones.data();
        controls.slots = &noteSlots;
        controls.framesSounding = piece.framesSounding;
        for (size_t i = 0; i < noteSlots.size(); ++i)
            controls.levels[i] = piece.levels[i].data();

        const float* const input[] = { piece.input[0].data(), piece.input[1].data() };
        float* const wet[] = { piece.wet[0].data(), piece.wet[1].data() };
        shifterBank->processBlock (controls, input, wet, numChannels, n);

        levelSum = mixFrames (frames, numChannels, mix, single, n, levelSum);
    }

    // The processor only raises the level; the editor's light lowers it.
    if (numSamples * numChannels > 0)
    {
        const float level = std::min (levelSum * inputLevelScale / (float) (numSamples * numChannels), 1.0f);
        if (level > inputLevel.load())
            inputLevel.exchange (level);
    }
}

// Frame by frame: both wheels step, the Multi-mode notes ramp, and the input
// is taken (non-finite samples as silence).
void TarvendaleAudioProcessor::stepControls (const float* const* channels, bool stereoInput, bool single, int numFrames)
{
    piece.framesSounding.fill (0);

    for (int i = 0; i < numFrames; ++i)
    {
        piece.mainSemitones[(size_t) i] = mainWheel.step();
        piece.timbreSemitones[(size_t) i] = timbWheel.step();
        piece.input[0][(size_t) i] = finiteOrZero (channels[0][i]);
        piece.input[1][(size_t) i] = finiteOrZero (stereoInput ? channels[1][i] : channels[0][i]);

        if (single)
        {
            noteSlots[0].semitones = 0.0f;
            continue;
        }

        // A slot that falls silent stays so for the rest of the block (only
        // MIDI, at the block's start, starts one), so it sounds for a prefix.
        runNoteRamps();
        for (size_t s = 0; s < noteSlots.size(); ++s)
        {
            if (! noteSlots[s].active)
                continue;
            piece.levels[s][(size_t) i] = noteSlots[s].level;
            piece.framesSounding[s] = i + 1;
        }
    }
}

// Frame by frame: fade-in, dry crossfade and the mix of the delayed dry signal
// with the wet one, written back to the channels; returns levelSum plus the
// input's absolute values.
float TarvendaleAudioProcessor::mixFrames (float* const* channels, int numChannels, float mix, bool single,
                                           int numFrames, float levelSum)
{
    const float fadeStep = fadeInPerSecond / sampleRate;
    const float crossfadeStep = dryCrossfadePerSecond / sampleRate;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto frame = (size_t) i;
        const float a = piece.mainSemitones[frame];
        const float b = piece.timbreSemitones[frame];
        const float gain = rampFadeIn (fadeStep);

        // Dry alone while both wheels rest exactly at the centre in Single mode.
        if (std::abs (a) < centredSemitones && std::abs (b) < centredSemitones && single)
            dryMix = std::min (dryMix + crossfadeStep, 1.0f);
        else
            dryMix = std::max (dryMix - crossfadeStep, 0.0f);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float dry = dryDelay[(size_t) ch].process (piece.input[(size_t) ch][frame]);
            const float wet = piece.wet[(size_t) ch][frame];
            channels[ch][i] = (std::max (dryMix, 1.0f - mix) * dry + wet * mix * (1.0f - dryMix)) * gain;
        }

        levelSum += std::abs (piece.input[0][frame]) + std::abs (piece.input[1][frame]);
    }
    return levelSum;
}

// One step of the fade-in; returns this sample's gain. A restart (0) that the
// MIDI mode stores meanwhile wins over the step instead of being overwritten.
float TarvendaleAudioProcessor::rampFadeIn (float fadeStep)
{
    float gain = fadeInGain;
    if (gain < 1.0f)
    {
        const float next = std::min (gain + fadeStep, 1.0f);
        if (fadeInGain.compareExchange (gain, next))
            gain = next;
    }
    return gain;
}

// Multi mode: attack and release ramps of the sounding slots, once per sample.
void TarvendaleAudioProcessor::runNoteRamps()
{
    for (auto& slot : noteSlots)
    {
        if (! slot.active)
            continue;

        if (slot.levelStep < 0.0f)
        {
            slot.level += slot.levelStep;
            if (slot.level < 0.0f)
            {
                slot.level = 0.0f;
                slot.levelStep = 0.0f;
                slot.active = false;
            }
        }
        else if (slot.levelStep > 0.0f)
        {
            slot.level += slot.levelStep;
            if (slot.level >= 1.0f)
            {
                slot.level = 1.0f;
                slot.levelStep = 0.0f;
            }
        }
    }
}

// Bypassed: the input delayed by N, so the latency holds, and nothing else runs,
// except that note-offs still release their notes and keys: a note-off lost here
// would leave a Multi-mode voice sounding after the bypass.
void TarvendaleAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (! shifterBank->isPrepared())
    {
        buffer.clear();
        return;
    }

    const int numChannels = std::min (buffer.getNumChannels(), ShifterBank::maxChannels);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        if (ch >= numChannels)
        {
            juce::FloatVectorOperations::clear (samples, buffer.getNumSamples());
            continue;
        }

        auto& line = dryDelay[(size_t) ch];
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = line.process (samples[i]);
    }

    releaseNotesWhileBypassed (midiMessages);
}

void TarvendaleAudioProcessor::releaseNotesWhileBypassed (const juce::MidiBuffer& midiMessages)
{
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes != 3)
            continue;

        const auto* bytes = metadata.data;
        const int status = bytes[0] & 0xf0;
        if (status == 0x80 || (status == 0x90 && bytes[2] == 0))
            noteOff (bytes[1]);
    }
}
