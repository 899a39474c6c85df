#include "processor/TarvendaleAudioProcessor.h"

#include "processor/MetaParameter.h"
#include "processor/ParameterIds.h"
#include "processor/ShifterBank.h"

#include <cmath>
#include <iterator>

namespace
{
    // Version hint of every parameter ID (VST3 and AU hosts compare it).
    constexpr int parameterVersionHint = 1;

    // Range parameters start at index 3: twelve semitones.
    constexpr float defaultRangeIndex = 3.0f;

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
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , valueTreeState (*this, nullptr)
    , shifterBank (std::make_unique<ShifterBank> (*this))
{
    addParameters();
    valueTreeState.state = juce::ValueTree ("Tarvendale_0");
    findRawValues();

    valueTreeState.addParameterListener (ParameterIds::toggleSize, this);
    valueTreeState.addParameterListener (ParameterIds::mainRange, this);
    valueTreeState.addParameterListener (ParameterIds::timbRange, this);
}

// The listeners are not removed first: the container goes with the processor.
TarvendaleAudioProcessor::~TarvendaleAudioProcessor() = default;

void TarvendaleAudioProcessor::addParameters()
{
    namespace id = ParameterIds;
    const float rangeDefault = rangeIndexRange.snapToLegalValue (defaultRangeIndex);

    struct Definition
    {
        const char* parameterID;
        const char* name;
        const juce::NormalisableRange<float>& range;
        float defaultValue;
    };

    const Definition definitions[] = {
        { id::mainRange, "Pitch Range", rangeIndexRange, rangeDefault },
        { id::timbRange, "Timbre Range", rangeIndexRange, rangeDefault },
        { id::mainWheelPar, "Pitch", unitRange, 0.5f },
        { id::mainGravityPar, "Pitch Gravity", unitRange, 0.5f },
        { id::mainInertiaPar, "Pitch Inertia", unitRange, 0.5f },
        { id::mainSmoothPar, "Pitch Smooth", unitRange, 0.0f },
        { id::mainSnap, "Pitch Snap", unitRange, 1.0f },
        { id::timbWheelPar, "Timbre", unitRange, 0.5f },
        { id::timbGravityPar, "Timbre Gravity", unitRange, 0.5f },
        { id::timbInertiaPar, "Timbre Inertia", unitRange, 0.5f },
        { id::timbSmoothPar, "Timbre Smooth", unitRange, 0.0f },
        { id::timbSnap, "Timbre Snap", unitRange, 1.0f },
        { id::transSnap, "Transient Snap", unitRange, 1.0f },
        { id::mixerPar, "mixer", unitRange, 1.0f },
        { id::toggleSize, "Toggle Size", unitRange, 0.0f },
        { id::midiOptions, "Toggle MIDI", unitRange, 1.0f },
    };
    static_assert (std::size (definitions) == ParameterIds::count);

    for (const auto& d : definitions)
        valueTreeState.createAndAddParameter (makeParameter (d.parameterID, d.name, d.range, d.defaultValue));
}

void TarvendaleAudioProcessor::findRawValues()
{
    namespace id = ParameterIds;
    auto& s = valueTreeState;
    raw.mainRange = s.getRawParameterValue (id::mainRange);
    raw.timbRange = s.getRawParameterValue (id::timbRange);
    raw.mainWheel = s.getRawParameterValue (id::mainWheelPar);
    raw.mainGravity = s.getRawParameterValue (id::mainGravityPar);
    raw.mainInertia = s.getRawParameterValue (id::mainInertiaPar);
    raw.mainSmooth = s.getRawParameterValue (id::mainSmoothPar);
    raw.timbWheel = s.getRawParameterValue (id::timbWheelPar);
    raw.timbGravity = s.getRawParameterValue (id::timbGravityPar);
    raw.timbInertia = s.getRawParameterValue (id::timbInertiaPar);
    raw.timbSmooth = s.getRawParameterValue (id::timbSmoothPar);
    raw.mixer = s.getRawParameterValue (id::mixerPar);
    raw.toggleSize = s.getRawParameterValue (id::toggleSize);
    raw.midiOptions = s.getRawParameterValue (id::midiOptions);
    raw.mainWheelParameter = s.getParameter (id::mainWheelPar);
    raw.timbWheelParameter = s.getParameter (id::timbWheelPar);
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
    // JUCE's generic parameter editor stands in until the plug-in's own window
    // (TarvendaleAudioProcessorEditor) replaces it here.
    return new juce::GenericAudioProcessorEditor (*this);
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
        rescaleForRange (mainWheel, *raw.mainWheelParameter, *raw.mainWheel, newValue);
    }
    else if (parameterID == ParameterIds::timbRange)
    {
        rescaleForRange (timbWheel, *raw.timbWheelParameter, *raw.timbWheel, newValue);
    }
    else if (parameterID == ParameterIds::toggleSize)
    {
        sizeFactor = (newValue == 0.0f || std::isnan (newValue)) ? 2.0f : 1.0f;
        sizeChanged = true;
    }
}

// A new range keeps the heard shift: (w' - 0.5) x new range = (w - 0.5) x old
// range, for the wheel and for its parameter, and the wheel lands on its goal.
// A host may automate the range on its audio thread, so this path looks nothing
// up by name and builds no strings: setParameterFromValue by pointer.
void TarvendaleAudioProcessor::rescaleForRange (Wheel& wheel,
                                                juce::RangedAudioParameter& wheelParameter,
                                                const std::atomic<float>& wheelValue,
                                                float newRangeValue)
{
    const float w = wheelValue.load();
    const double factor = wheel.setRange (newRangeValue);

    if (isUsable (w))
    {
        const auto rescaled = juce::jlimit (0.0f, 1.0f, (float) (((double) w - 0.5) * factor + 0.5));
        wheelParameter.setValueNotifyingHost (wheelParameter.convertTo0to1 (rescaled));
    }

    // Another thread may have reloaded the target from the parameter meanwhile.
    wheel.jumpToGoal();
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
    // Each wheel's target first, then its range (which jumps it to the goal),
    // then its coefficients; the MIDI mode between the two wheels.
    refreshWheel (mainWheel, raw.mainWheel, raw.mainInertia, raw.mainGravity, raw.mainSmooth);
    mainWheel.setRange (raw.mainRange->load());

    midiSingle = raw.midiOptions->load() != 0.0f;

    refreshWheel (timbWheel, raw.timbWheel, raw.timbInertia, raw.timbGravity, raw.timbSmooth);
    timbWheel.setRange (raw.timbRange->load());
}

//==============================================================================
// The factory that JUCE's plug-in clients call.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvendaleAudioProcessor();
}
