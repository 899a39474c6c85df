#include "processor/TarvendaleAudioProcessor.h"

// The one include against the editor -> processor direction: the processor
// makes its own window.
#include "editor/TarvendaleAudioProcessorEditor.h"
#include "processor/MetaParameter.h"
#include "processor/ParameterIds.h"
#include "processor/ShifterBank.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace
{
    // Version hint of every parameter ID (VST3 and AU hosts compare it).
    constexpr int parameterVersionHint = 1;

    // Range parameters start at index 3: twelve semitones.
    constexpr float defaultRangeIndex = 3.0f;

    // The two ranges of the parameter table.
    constexpr auto zeroToOne = &TarvendaleAudioProcessor::unitRange;
    constexpr auto zeroToFive = &TarvendaleAudioProcessor::rangeIndexRange;

    using FloatParameter = MetaParameter<juce::AudioParameterFloat>;

    std::unique_ptr<FloatParameter> makeParameter (const char* parameterID,
                                                   const char* name,
                                                   const juce::NormalisableRange<float>& range,
                                                   float defaultValue)
    {
        return std::make_unique<FloatParameter> (juce::ParameterID { parameterID, parameterVersionHint },
                                                 name,
                                                 range,
                                                 defaultValue);
    }

    // Host automation can deliver a value that is not a number; a wheel fed one
    // would stay NaN for good, so such a value leaves the wheel as it is.
    bool isUsable (float value) { return std::isfinite (value); }
}

//==============================================================================
// Set-up (may allocate)

TarvendaleAudioProcessor::TarvendaleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr),
      shifterBank (std::make_unique<ShifterBank>())
{
    addParameters();
    valueTreeState.state = juce::ValueTree ("Tarvendale_0");

    valueTreeState.addParameterListener (ParameterIds::toggleSize, this);
    valueTreeState.addParameterListener (ParameterIds::mainRange, this);
    valueTreeState.addParameterListener (ParameterIds::timbRange, this);
    valueTreeState.addParameterListener (ParameterIds::midiOptions, this);
}

// The listeners are not removed first: the container goes with the processor.
TarvendaleAudioProcessor::~TarvendaleAudioProcessor() = default;

// The sixteen parameters: ID, host name, range, default, raw-value slot.
const TarvendaleAudioProcessor::ParameterDefinition TarvendaleAudioProcessor::parameterTable[] = {
    { ParameterIds::mainRange, "Pitch Range", zeroToFive, defaultRangeIndex, &RawValues::mainRange },
    { ParameterIds::timbRange, "Timbre Range", zeroToFive, defaultRangeIndex, &RawValues::timbRange },
    { ParameterIds::mainWheelPar, "Pitch", zeroToOne, 0.5f, &RawValues::mainWheel },
    { ParameterIds::mainGravityPar, "Pitch Gravity", zeroToOne, 0.5f, &RawValues::mainGravity },
    { ParameterIds::mainInertiaPar, "Pitch Inertia", zeroToOne, 0.5f, &RawValues::mainInertia },
    { ParameterIds::mainSmoothPar, "Pitch Smooth", zeroToOne, 0.0f, &RawValues::mainSmooth },
    { ParameterIds::mainSnap, "Pitch Snap", zeroToOne, 1.0f, nullptr },
    { ParameterIds::timbWheelPar, "Timbre", zeroToOne, 0.5f, &RawValues::timbWheel },
    { ParameterIds::timbGravityPar, "Timbre Gravity", zeroToOne, 0.5f, &RawValues::timbGravity },
    { ParameterIds::timbInertiaPar, "Timbre Inertia", zeroToOne, 0.5f, &RawValues::timbInertia },
    { ParameterIds::timbSmoothPar, "Timbre Smooth", zeroToOne, 0.0f, &RawValues::timbSmooth },
    { ParameterIds::timbSnap, "Timbre Snap", zeroToOne, 1.0f, nullptr },
    { ParameterIds::transSnap, "Transient Snap", zeroToOne, 1.0f, nullptr },
    { ParameterIds::mixerPar, "mixer", zeroToOne, 1.0f, &RawValues::mixer },
    { ParameterIds::toggleSize, "Toggle Size", zeroToOne, 0.0f, &RawValues::toggleSize },
    { ParameterIds::midiOptions, "Toggle MIDI", zeroToOne, 1.0f, &RawValues::midiOptions },
};

void TarvendaleAudioProcessor::addParameters()
{
    for (const auto& d : parameterTable)
    {
        const auto& range = this->*d.range;
        valueTreeState.createAndAddParameter (makeParameter (d.parameterID, d.name, range, range.snapToLegalValue (d.defaultValue)));
        if (d.rawValue != nullptr)
            raw.*d.rawValue = valueTreeState.getRawParameterValue (d.parameterID);
    }

    raw.mainWheelParameter = valueTreeState.getParameter (ParameterIds::mainWheelPar);
    raw.timbWheelParameter = valueTreeState.getParameter (ParameterIds::timbWheelPar);
}

bool TarvendaleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* TarvendaleAudioProcessor::createEditor()
{
    return new TarvendaleAudioProcessorEditor (*this);
}

//==============================================================================
// Parameters and the range and size listener (any thread)

void TarvendaleAudioProcessor::setParameterFromValue (const juce::String& parameterID, float value)
{
    auto* parameter = valueTreeState.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    const auto range = valueTreeState.getParameterRange (parameterID);
    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
}

void TarvendaleAudioProcessor::requestWheelJump (int wheelIndex, float wheelValue)
{
    if (wheelIndex == 0 || wheelIndex == 1)
        pendingWheelJumps[(size_t) wheelIndex].store (wheelValue);
}

void TarvendaleAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::mainRange)
    {
        rescaleForRange (0, newValue);
    }
    else if (parameterID == ParameterIds::timbRange)
    {
        rescaleForRange (1, newValue);
    }
    else if (parameterID == ParameterIds::toggleSize)
    {
        sizeFactor = (newValue == 0.0f || std::isnan (newValue)) ? 2.0f : 1.0f;
        sizeChanged = true;
    }
    else if (parameterID == ParameterIds::midiOptions)
    {
        setMidiSingle (newValue != 0.0f);
    }
}

void TarvendaleAudioProcessor::setMidiSingle (bool single)
{
    const bool wasSingle = midiSingle.exchange (single);
    if (single && ! wasSingle)
        fadeInGain = 0.0f;
}

// A new range keeps the heard shift: (w' - 0.5) x new range = (w - 0.5) x old
// range. The parameter takes w' here; the wheel rescales its own setting and
// lands on its goal at the start of the next block (applyPostedRanges).
// A host may automate the range on its audio thread, so this path looks nothing
// up by name and builds no strings.
void TarvendaleAudioProcessor::rescaleForRange (size_t wheelIndex, float newRangeValue)
{
    auto& wheelParameter = *(wheelIndex == 0 ? raw.mainWheelParameter : raw.timbWheelParameter);
    const float w = (wheelIndex == 0 ? raw.mainWheel : raw.timbWheel)->load();

    // A range value with no integer form selects the first range, as in the wheel.
    const float rangeValue = std::isfinite (newRangeValue) ? newRangeValue : 0.0f;
    const double newRange = Wheel::semitonesForRange (rangeValue);
    const double oldRange = listenerRanges[wheelIndex].exchange (newRange);
    const double factor = oldRange > 0.0 ? oldRange / newRange : 1.0;

    if (isUsable (w))
    {
        const auto rescaled = juce::jlimit (0.0f, 1.0f, (float) (((double) w - 0.5) * factor + 0.5));
        wheelParameter.setValueNotifyingHost (wheelParameter.convertTo0to1 (rescaled));
    }

    pendingRanges[wheelIndex].store (rangeValue);
}

//==============================================================================
// Loading the wheels from the parameters

void TarvendaleAudioProcessor::refreshWheel (Wheel& wheel,
                                             std::atomic<float>* target,
                                             std::atomic<float>* inertia,
                                             std::atomic<float>* gravity,
                                             std::atomic<float>* smooth)
{
    if (const float t = target->load(); isUsable (t))
        wheel.target = t;
    if (const float i = inertia->load(); isUsable (i))
        wheel.setInertia (i);
    if (const float g = gravity->load(); isUsable (g))
        wheel.setGravity (g);
    if (const float s = smooth->load(); isUsable (s))
        wheel.setSmooth (s);
}

void TarvendaleAudioProcessor::refreshWheelParameters()
{
    refreshWheel (mainWheel, raw.mainWheel, raw.mainInertia, raw.mainGravity, raw.mainSmooth);
    refreshWheel (timbWheel, raw.timbWheel, raw.timbInertia, raw.timbGravity, raw.timbSmooth);
}

void TarvendaleAudioProcessor::updateAllFromParameters()
{
    // Requests posted before this point are covered by the reload; taken first,
    // so that one posted while it runs stays for the next block.
    pendingReload.exchange (false);
    for (auto& range : pendingRanges)
        range.exchange (std::numeric_limits<float>::quiet_NaN());

    // Each wheel takes its range, then its setting and coefficients, and lands
    // on its goal; the MIDI mode between the two wheels. The wheel parameter
    // already holds the setting for that range (the listener rescaled it), so
    // it is read after the range and not rescaled again, even when the wheel
    // had not yet taken a range change posted before a state load.
    mainWheel.setRange (raw.mainRange->load());
    refreshWheel (mainWheel, raw.mainWheel, raw.mainInertia, raw.mainGravity, raw.mainSmooth);
    mainWheel.jumpToGoal();

    midiSingle = raw.midiOptions->load() != 0.0f;

    timbWheel.setRange (raw.timbRange->load());
    refreshWheel (timbWheel, raw.timbWheel, raw.timbInertia, raw.timbGravity, raw.timbSmooth);
    timbWheel.jumpToGoal();
}

//==============================================================================
// The factory that JUCE's plug-in clients call.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvendaleAudioProcessor();
}
