/*
 * Unit tests for TarvendaleAudioProcessor: its fixed identity, its sixteen float parameters, the
 * bus layouts it accepts, and how its listeners react to parameter changes. Most tests build a
 * fresh ProcessorHarness for each case so no state carries between cases. They move parameters
 * through its setPlain and setNormalised helpers, and use run or sendMidi when the audio side must
 * pick up a change. A wheel setting reads as 0.5 plus semitones over the range, so the range tests
 * trace one heard shift across ranges. Range index 0 is 2 semitones, 3 is 12, 4 is 24 and 5 is 48.
 */
#include "processor/MetaParameter.h"
#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    using juce::AudioChannelSet;
    using Layout = juce::AudioProcessor::BusesLayout;

    // Builds a layout with one bus per listed channel set in each direction. An empty list leaves
    // that direction with no bus at all, which the "no input bus" and "no output bus" cases rely
    // on.
    Layout makeLayout (std::initializer_list<AudioChannelSet> inputs, std::initializer_list<AudioChannelSet> outputs)
    {
        Layout layout;
        for (const auto& set : inputs)
            layout.inputBuses.add (set);
        for (const auto& set : outputs)
            layout.outputBuses.add (set);
        return layout;
    }

    // Parameter values pass through float: exact for the table's values.
    constexpr float valueTolerance = 1e-7f;
}

TEST (TarvendaleAudioProcessor, ReportsItsIdentity)
{
    TarvendaleAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tarvendale");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Indices outside the one program, such as -1 and 99, must neither change the current program
    // nor fail, and every index reports the name Default.
    for (int index : { 0, 1, -1, 99 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getProgramName (index), "Default");
        EXPECT_EQ (p.getCurrentProgram(), 0);
    }
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.valueTreeState.state.getType().toString(), "Tarvendale_0");
}

TEST (TarvendaleAudioProcessor, DeclaresTheSixteenParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float end;
        float defaultPlain;
    };
    // Rows follow the order of ParameterIds::all, since the loop pairs row i with parameter i.
    // Adding or moving a parameter means editing this table in step.
    const Expected table[] = {
        { "mainRange", "Pitch Range", 5.0f, 3.0f },
        { "timbRange", "Timbre Range", 5.0f, 3.0f },
        { "mainWheelPar", "Pitch", 1.0f, 0.5f },
        { "mainGravityPar", "Pitch Gravity", 1.0f, 0.5f },
        { "mainInertiaPar", "Pitch Inertia", 1.0f, 0.5f },
        { "mainSmoothPar", "Pitch Smooth", 1.0f, 0.0f },
        { "mainSnap", "Pitch Snap", 1.0f, 1.0f },
        { "timbWheelPar", "Timbre", 1.0f, 0.5f },
        { "timbGravityPar", "Timbre Gravity", 1.0f, 0.5f },
        { "timbInertiaPar", "Timbre Inertia", 1.0f, 0.5f },
        { "timbSmoothPar", "Timbre Smooth", 1.0f, 0.0f },
        { "timbSnap", "Timbre Snap", 1.0f, 1.0f },
        { "transSnap", "Transient Snap", 1.0f, 1.0f },
        { "mixerPar", "mixer", 1.0f, 1.0f },
        { "toggleSize", "Toggle Size", 1.0f, 0.0f },
        { "midiOptions", "Toggle MIDI", 1.0f, 1.0f },
    };

    TarvendaleAudioProcessor p;
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), ParameterIds::count);

    for (int i = 0; i < ParameterIds::count; ++i)
    {
        const auto& e = table[i];
        SCOPED_TRACE (e.id);
        // If a parameter is not a MetaParameter over AudioParameterFloat, the cast yields null and
        // ASSERT_NE stops the test there.
        auto* parameter = dynamic_cast<MetaParameter<juce::AudioParameterFloat>*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, e.id);
        EXPECT_EQ (juce::String (ParameterIds::all[(size_t) i]), e.id);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->range.start, 0.0f);
        EXPECT_EQ (parameter->range.end, e.end);
        EXPECT_EQ (parameter->range.interval, 0.0f);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_EQ (parameter->get(), e.defaultPlain);
        // With start 0 and skew 1, the normalised value is the plain default over the end. For
        // Pitch Range that is 3 / 5 = 0.6.
        EXPECT_NEAR (parameters[i]->getValue(), e.defaultPlain / e.end, valueTolerance);
        EXPECT_TRUE (parameter->isMetaParameter());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), "");
    }
}

TEST (TarvendaleAudioProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    const auto disabled = AudioChannelSet::disabled();

    struct Case
    {
        const char* what;
        Layout layout;
        bool accepted;
    };
    // Only one input bus and one output bus carrying the same set, mono or stereo, is accepted.
    // Mixed widths, disabled or missing buses and wider sets are all refused.
    const Case cases[] = {
        { "stereo to stereo", makeLayout ({ stereo }, { stereo }), true },
        { "mono to mono", makeLayout ({ mono }, { mono }), true },
        { "mono to stereo", makeLayout ({ mono }, { stereo }), false },
        { "stereo to mono", makeLayout ({ stereo }, { mono }), false },
        { "disabled output", makeLayout ({ stereo }, { disabled }), false },
        { "no output bus", makeLayout ({ stereo }, {}), false },
        { "no input bus", makeLayout ({}, { stereo }), false },
        { "disabled input", makeLayout ({ disabled }, { stereo }), false },
        { "LCR", makeLayout ({ AudioChannelSet::createLCR() }, { AudioChannelSet::createLCR() }), false },
        { "quadraphonic", makeLayout ({ AudioChannelSet::quadraphonic() }, { AudioChannelSet::quadraphonic() }), false },
        { "5.1", makeLayout ({ AudioChannelSet::create5point1() }, { AudioChannelSet::create5point1() }), false },
    };

    TarvendaleAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (p.checkBusesLayoutSupported (c.layout), c.accepted);
    }
}

TEST (TarvendaleAudioProcessor, SetParameterFromValueClampsAndIgnoresUnknownIds)
{
    struct Case
    {
        const char* id;
        float plain;
        float expectedNormalised;
    };
    // Plain values are clamped to the parameter's range before normalising. 1.7 on a 0..1 wheel
    // becomes 1, and Range parameters span 0..5, so 4 becomes 0.8 and 9 clamps to 1.
    const Case cases[] = {
        { ParameterIds::mainWheelPar, 1.7f, 1.0f },
        { ParameterIds::mainWheelPar, -0.3f, 0.0f },
        { ParameterIds::mainWheelPar, 0.25f, 0.25f },
        { ParameterIds::mixerPar, 0.4f, 0.4f },
        { ParameterIds::mainRange, 4.0f, 0.8f },
        { ParameterIds::timbRange, 9.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.id << " " << c.plain);
        ProcessorHarness h;
        h.processor.setParameterFromValue (c.id, c.plain);
        EXPECT_NEAR (h.normalised (c.id), c.expectedNormalised, valueTolerance);
    }

    // An unknown id must change nothing, so every parameter's value is recorded first and compared
    // exactly afterwards.
    ProcessorHarness h;
    std::vector<float> before;
    for (auto* parameter : h.processor.getParameters())
        before.push_back (parameter->getValue());
    h.processor.setParameterFromValue ("noSuchParameter", 0.3f);
    for (int i = 0; i < ParameterIds::count; ++i)
        EXPECT_EQ (h.processor.getParameters()[i]->getValue(), before[(size_t) i]);
}

TEST (TarvendaleAudioProcessor, RangeChangeKeepsTheHeardShift)
{
    struct Case
    {
        const char* rangeId;
        const char* wheelId;
        bool pitch;
        float fromIndex, toIndex, wheelBefore, wheelAfter;
    };
    // 0.75 at range 12 is +3 semitones: 0.5 + 3 / 24 = 0.625 at 24, and 0.5 + 3 / 48 = 0.5625 at
    // 48. 0.75 at 48 is +12, which at 2 would be 6.5 and clamps to 1. Values 3.2 and 3.7 truncate
    // to the same index, so nothing moves.
    const Case cases[] = {
        { ParameterIds::mainRange, ParameterIds::mainWheelPar, true, 3.0f, 4.0f, 0.75f, 0.625f }, // 12 -> 24 st
        { ParameterIds::mainRange, ParameterIds::mainWheelPar, true, 3.0f, 5.0f, 0.75f, 0.5625f }, // 12 -> 48 st
        { ParameterIds::mainRange, ParameterIds::mainWheelPar, true, 5.0f, 0.0f, 0.75f, 1.0f }, // +12 st clamped to +1
        { ParameterIds::timbRange, ParameterIds::timbWheelPar, false, 3.0f, 4.0f, 0.75f, 0.625f },
        { ParameterIds::mainRange, ParameterIds::mainWheelPar, true, 3.2f, 3.7f, 0.75f, 0.75f }, // same index
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rangeId << " " << c.fromIndex << " -> " << c.toIndex);
        ProcessorHarness h;
        h.setPlain (c.rangeId, c.fromIndex);
        h.setPlain (c.wheelId, c.wheelBefore);
        h.run (ProcessorHarness::blockSize); // the wheel takes its setting from the parameter
        auto& wheel = c.pitch ? h.processor.mainWheel : h.processor.timbWheel;
        auto& other = c.pitch ? h.processor.timbWheel : h.processor.mainWheel;
        // A copy taken before the change, so the other wheel's target and range can be compared
        // afterwards.
        const Wheel otherBefore = other;

        h.setPlain (c.rangeId, c.toIndex);
        EXPECT_FLOAT_EQ (h.plain (c.wheelId), c.wheelAfter) << "the parameter is rescaled at once";
        h.sendMidi ({}); // the wheel takes its new range at the start of the next block

        EXPECT_FLOAT_EQ (h.plain (c.wheelId), c.wheelAfter);
        EXPECT_FLOAT_EQ ((float) wheel.target, c.wheelAfter);
        EXPECT_EQ (wheel.position, wheel.target) << "the wheel lands on its goal at once";
        EXPECT_EQ (wheel.velocity, 0.0);
        EXPECT_EQ (other.target, otherBefore.target) << "the other wheel is untouched";
        EXPECT_EQ (other.rangeSemitones, otherBefore.rangeSemitones);
    }
}

// Several range changes may come before the audio thread runs a block: each
// rescales the parameter from the range the one before it chose, and the wheel
// lands on the last of them in the next block.
TEST (TarvendaleAudioProcessor, RangeChangesBetweenBlocksComposeAndTheWheelTakesTheLast)
{
    struct Case
    {
        std::vector<float> indices;
        float wheelAfter;
        double semitones;
    };
    // Each change rescales from the previous change's result, so a clamp is kept. In the last row
    // +3 semitones becomes 1.0 at range 2, which is only +1 semitone, and then 0.5 + 1 / 48 =
    // 0.5208333 at 48.
    const Case cases[] = {
        { { 4.0f, 5.0f }, 0.5625f, 48.0 }, // 12 -> 24 -> 48: +3 st throughout
        { { 5.0f, 3.0f }, 0.75f, 12.0 }, // there and back
        { { 0.0f, 5.0f }, 0.5208333f, 48.0 }, // +3 st clamped to +1 at 2, then kept at 48
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheelAfter);
        ProcessorHarness h;
        h.setPlain (ParameterIds::mainWheelPar, 0.75f); // +3 semitones at 12
        h.run (ProcessorHarness::blockSize);

        for (float index : c.indices)
            h.setPlain (ParameterIds::mainRange, index);
        EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), c.wheelAfter);

        h.sendMidi ({});
        const auto& wheel = h.processor.mainWheel;
        EXPECT_EQ (wheel.rangeSemitones, c.semitones);
        EXPECT_FLOAT_EQ ((float) wheel.target, c.wheelAfter);
        EXPECT_EQ (wheel.position, wheel.target) << "at rest on the goal, no glide";
        EXPECT_EQ (wheel.velocity, 0.0);
    }
}

TEST (TarvendaleAudioProcessor, RangeChangeBeforePreparationOnlySetsTheRange)
{
    ProcessorHarness h (0.0); // never prepared
    h.setPlain (ParameterIds::mainWheelPar, 0.75f);
    // Until prepareToPlay the wheel's range reads -1, meaning no range has been applied yet.
    EXPECT_EQ (h.processor.mainWheel.rangeSemitones, -1.0);

    h.setPlain (ParameterIds::mainRange, 5.0f);
    EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), 0.75f) << "no range yet, so no rescale";

    // Preparation applies the stored index 5, giving 48 semitones, and takes the parameter's 0.75
    // as the target with no rescale.
    h.processor.prepareToPlay (44100.0, ProcessorHarness::blockSize);
    EXPECT_EQ (h.processor.mainWheel.rangeSemitones, 48.0);
    EXPECT_FLOAT_EQ ((float) h.processor.mainWheel.target, 0.75f);

    // from now on a change rescales from the range the wheel has
    h.setPlain (ParameterIds::mainRange, 3.0f);
    // 0.75 at 48 is +12 semitones. At 12 that is 0.5 + 12 / 12 = 1.5, clamped to 1.
    EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), 1.0f) << "+12 semitones clamped to the end of 12";
}

TEST (TarvendaleAudioProcessor, ToggleSizeSetsTheEditorWidthDivisor)
{
    struct Case
    {
        float value;
        float sizeFactor;
    };
    // 1 gives divisor 1 and 0 gives 2, while 0.01 giving 1 shows any nonzero value counts as on.
    // sizeChanged is cleared before each call, so every case must raise it again.
    const Case cases[] = { { 1.0f, 1.0f }, { 0.0f, 2.0f }, { 0.01f, 1.0f }, { 0.0f, 2.0f } };

    ProcessorHarness h;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        h.processor.sizeChanged = false;
        h.processor.parameterChanged (ParameterIds::toggleSize, c.value);
        EXPECT_EQ (h.processor.sizeFactor, c.sizeFactor);
        EXPECT_TRUE (h.processor.sizeChanged);
    }

    // The previous case left the divisor at 2, so this only requires that NaN does not give
    // divisor 1.
    h.processor.parameterChanged (ParameterIds::toggleSize, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (h.processor.sizeFactor, 2.0f);
}

// The fade-in restarts on a change from Multi to Single only, whoever makes it:
// the editor's button, or the parameter changed by the host with no editor.
TEST (TarvendaleAudioProcessor, MidiModeChangeToSingleAloneRestartsTheFade)
{
    struct Case
    {
        bool from;
        bool to;
        bool throughParameter;
        bool restarts;
    };
    // Fields are the mode before, the mode after, whether the change goes through the parameter or
    // setMidiSingle, and whether the fade restarts. True is Single (normalised 1) and false is
    // Multi. Only Multi to Single restarts the fade, by either path; setting the mode it already
    // has does not.
    const Case cases[] = {
        { false, true, false, true },
        { false, true, true, true },
        { true, true, false, false },
        { true, true, true, false },
        { true, false, false, false },
        { true, false, true, false },
        { false, false, false, false },
        { false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.from << " -> " << c.to << (c.throughParameter ? " by parameter" : " by call"));
        ProcessorHarness h;
        h.setNormalised (ParameterIds::midiOptions, c.from ? 1.0f : 0.0f);
        // A marker value: a restart resets the gain to 0, and any other outcome must leave exactly
        // 0.6.
        h.processor.fadeInGain = 0.6f;

        if (c.throughParameter)
            h.setNormalised (ParameterIds::midiOptions, c.to ? 1.0f : 0.0f);
        else
            h.processor.setMidiSingle (c.to);

        EXPECT_EQ (h.processor.midiSingle, c.to);
        EXPECT_EQ (h.processor.fadeInGain, c.restarts ? 0.0f : 0.6f);
    }
}

TEST (TarvendaleAudioProcessor, OtherParametersReachNoListenerBranch)
{
    ProcessorHarness h;
    h.processor.sizeChanged = false;
    // mixerPar and mainWheelPar, sent straight to parameterChanged, must neither flag a resize nor
    // touch the wheel's target or range. The wheel is copied first for that comparison.
    const Wheel main = h.processor.mainWheel;
    h.processor.parameterChanged (ParameterIds::mixerPar, 0.3f);
    h.processor.parameterChanged (ParameterIds::mainWheelPar, 0.9f);
    EXPECT_FALSE (h.processor.sizeChanged);
    EXPECT_EQ (h.processor.sizeFactor, 2.0f);
    EXPECT_EQ (h.processor.mainWheel.target, main.target);
    EXPECT_EQ (h.processor.mainWheel.rangeSemitones, main.rangeSemitones);
}

TEST (TarvendaleAudioProcessor, StartsUnpreparedWithStillWheels)
{
    TarvendaleAudioProcessor p;
    EXPECT_EQ (p.mainWheel.position, 0.0);
    EXPECT_EQ (p.mainWheel.rangeSemitones, -1.0);
    EXPECT_EQ (p.timbWheel.rangeSemitones, -1.0);
    EXPECT_EQ (p.sampleRate, 0.0f);
    EXPECT_TRUE (p.midiSingle);
    EXPECT_EQ (p.fadeInGain, 1.0f);
    EXPECT_EQ (p.sizeFactor, 2.0f);
    EXPECT_TRUE (p.sizeChanged);
    EXPECT_EQ (p.uiHeight, 0);
    for (const auto& slot : p.noteSlots)
    {
        EXPECT_FALSE (slot.active);
        EXPECT_TRUE (slot.key < -36 || slot.key > 91);
    }
}

TEST (TarvendaleAudioProcessor, CreatesAnEditorForItself)
{
    TarvendaleAudioProcessor p;
    // createEditor hands over ownership. Because editor is declared after p, the unique_ptr
    // deletes the editor before the processor is destroyed.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &p);
}
