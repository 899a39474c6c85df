// libFuzzer target for the saved-state restore: any bytes a host may hand back
// (damaged, truncated, hostile) must neither crash the processor nor leave the
// audio non-finite, and every parameter must end either at the value the bytes
// carry for it (when they carry a valid one) or at the value it had before.
// Each input gets a fresh, prepared processor, so a run depends on its input
// alone.

#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double toneHz = 220.0;
    constexpr float toneAmplitude = 0.5f;

    // Aborting is how a libFuzzer target reports a finding.
    void fail (const char* what)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }

    void fillWithTone (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, toneAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * i / sampleRate));
    }

    using Values = std::array<float, ParameterIds::count>;

    juce::RangedAudioParameter& parameterAt (TarvendaleAudioProcessor& processor, int index)
    {
        return *processor.valueTreeState.getParameter (ParameterIds::all[(size_t) index]);
    }

    // Values unlike the defaults, so a restore that resets a parameter shows.
    // The wheels sit at their centre, which a range change (rescaling about
    // the centre) leaves where it is.
    Values setValuesBefore (TarvendaleAudioProcessor& processor)
    {
        Values before {};
        for (int i = 0; i < ParameterIds::count; ++i)
        {
            auto& parameter = parameterAt (processor, i);
            const auto id = parameter.getParameterID();
            const bool wheel = id == ParameterIds::mainWheelPar || id == ParameterIds::timbWheelPar;
            parameter.setValueNotifyingHost (wheel ? 0.5f : 0.13f + 0.05f * (float) i);
            before[(size_t) i] = parameter.getValue();
        }
        return before;
    }

    // The element the bytes carry, unwrapped by the layout of JUCE's binary XML
    // (magic number, text length, text) and parsed by JUCE. Text that is not
    // valid UTF-8 carries nothing: JUCE's decoder would read past its end.
    std::unique_ptr<juce::XmlElement> carriedElement (const std::uint8_t* data, std::size_t size)
    {
        constexpr std::size_t headerBytes = 8;
        constexpr juce::uint32 magic = 0x21324356;
        if (size <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magic)
            return {};

        const auto* text = reinterpret_cast<const char*> (data + headerBytes);
        const auto storedLength = (std::size_t) juce::ByteOrder::littleEndianInt (data + 4);
        const auto length = (int) strnlen (text, std::min (storedLength, size - headerBytes));
        if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
            return {};
        return juce::parseXML (juce::String::fromUTF8 (text, length));
    }

    // The normalised value an attribute validly carries: the whole text one
    // finite number in 0..1.
    std::optional<float> carriedValue (const juce::XmlElement& xml, const char* id)
    {
        if (! xml.hasAttribute (id))
            return std::nullopt;
        const auto text = xml.getStringAttribute (id).trim().toStdString();
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value) || value < 0.0 || value > 1.0)
            return std::nullopt;
        return (float) value;
    }

    void checkParameters (TarvendaleAudioProcessor& processor, const Values& before, const juce::XmlElement* carried)
    {
        const bool rightTag = carried != nullptr && carried->hasTagName ("TARVENDALEVERSION");
        for (int i = 0; i < ParameterIds::count; ++i)
        {
            auto& parameter = parameterAt (processor, i);
            const auto value = parameter.getValue();
            if (value == before[(size_t) i])
                continue;

            const auto carriedNormalised = rightTag ? carriedValue (*carried, ParameterIds::all[(size_t) i]) : std::nullopt;
            // a stepped parameter holds the nearest step of what it was given
            if (! carriedNormalised || value != parameter.convertTo0to1 (parameter.convertFrom0to1 (*carriedNormalised)))
            {
                std::fprintf (stderr, "state fuzzer: %s is %.9g, was %.9g\n", ParameterIds::all[(size_t) i],
                              (double) value, (double) before[(size_t) i]);
                fail ("a parameter took a value the state does not validly carry");
            }
        }
    }

    void checkAudio (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    fail ("the output after a restore is not finite");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The parameter container needs JUCE's message system. It is started once
    // and never shut down: at exit JUCE's own statics are already gone.
    static const bool juceStarted = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (juceStarted);

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    TarvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto before = setValuesBefore (processor);
    processor.setStateInformation (data, (int) size);
    checkParameters (processor, before, carriedElement (data, size).get());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        fillWithTone (buffer);
        processor.processBlock (buffer, midi);
        checkAudio (buffer);
    }

    // a restored state must save again
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() == 0)
        fail ("the restored state does not save");
    return 0;
}
