// The processor used from two threads at once, as a host with an open window
// uses it: blocks run on an audio thread of their own while the message thread
// moves parameters, types wheel values into the window's value entry, flips
// the MIDI mode, picks ranges, toggles the size, restores a state, and opens
// and closes the editor. Under ThreadSanitizer (scripts/test.sh --thread) a
// data race in the project's own code fails the run; in every build the output
// stays finite and the processor ends where the last changes put it.

#include "editor/EditorMain.h"
#include "editor/TarvendaleAudioProcessorEditor.h"
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // How long the message thread waits for the audio thread to finish a block
    // before it makes its next change; bounds the test if the audio thread stalls.
    constexpr auto blockWait = std::chrono::milliseconds (2000);

    // How long the message loop may take to deliver a typed value's Return.
    constexpr int returnWaitMs = 2000;

    // Blocks on an audio thread of their own until destroyed: noise in, random
    // notes and pitch-bends, now and then a bypassed block.
    class AudioThread
    {
    public:
        explicit AudioThread (TarvendaleAudioProcessor& p) : processor (p), thread ([this]
                                                                                    { run(); }) {}

        ~AudioThread()
        {
            stopRequested = true;
            thread.join();
        }

        // Waits until the audio thread has finished at least one more block.
        bool waitForBlock() const
        {
            const int start = blocks.load();
            const auto deadline = Clock::now() + blockWait;
            while (blocks.load() == start)
            {
                if (Clock::now() > deadline)
                    return false;
                std::this_thread::yield();
            }
            return true;
        }

        // From now on the blocks carry no MIDI, so nothing moves the parameters.
        void stopMidi() { quiet = true; }

        int blocksDone() const { return blocks.load(); }
        int nonFiniteSamples() const { return nonFinite.load(); }

    private:
        static constexpr int blockSize = 256;

        void run()
        {
            std::mt19937 rng (11);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            std::uniform_int_distribution<int> note (36, 84), bend (0, 16383), dice (0, 15);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);

            while (! stopRequested.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, noise (rng));

                midi.clear();
                const int roll = quiet.load() ? 14 : dice (rng);
                if (roll < 3)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note (rng), (juce::uint8) 100), 0);
                else if (roll < 6)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note (rng)), 10);
                else if (roll < 8)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, bend (rng)), 20);

                if (roll == 15)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            ++nonFinite;
                ++blocks;
            }
        }

        TarvendaleAudioProcessor& processor;
        std::atomic<bool> stopRequested { false };
        std::atomic<bool> quiet { false };
        std::atomic<int> blocks { 0 };
        std::atomic<int> nonFinite { 0 };
        std::thread thread;
    };

    juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, float>> plainValues)
    {
        ProcessorHarness source;
        for (const auto& [id, value] : plainValues)
            source.setPlain (id, value);
        source.processor.uiHeight = 400;
        juce::MemoryBlock block;
        source.processor.getStateInformation (block);
        return block;
    }

    // Moves every slider, button and combo box of an editor, as a user would,
    // with synchronous notifications so the listeners run here and now.
    void wiggleControls (juce::Component& root, std::mt19937& rng)
    {
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        for (auto* child : root.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->setValue (slider->proportionOfLengthToValue (unit (rng)), juce::sendNotificationSync);
            else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                box->setSelectedItemIndex ((int) (unit (rng) * box->getNumItems()), juce::sendNotificationSync);
            else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getClickingTogglesState())
                button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);

            wiggleControls (*child, rng);
        }
    }

    // Types into a wheel of an open window as a user does: a right-click opens
    // the value entry, the text goes in through the entry's input filter, and
    // Return reaches the wheel through the entry's listeners, which the message
    // loop calls. True once the entry has closed on that Return.
    bool typeIntoWheel (juce::AudioProcessorEditor& window, int wheelIndex, const juce::String& text)
    {
        auto& panel = *dynamic_cast<TarvendaleAudioProcessorEditor&> (window).editorMain;
        auto& wheel = wheelIndex == 0 ? *panel.mainWheelSlider : *panel.timbWheelSlider;

        const auto at = wheel.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        wheel.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at,
                           juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY, &wheel, &wheel, now, at, now, 1, false });
        if (wheel.valueEntry == nullptr)
            return false;

        juce::Component::SafePointer<juce::TextEditor> entry (wheel.valueEntry.get());
        entry->selectAll();
        entry->insertTextAtCaret (text);
        entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) returnWaitMs;
        while (entry != nullptr && entry->isVisible() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return entry == nullptr || ! entry->isVisible();
    }
}

TEST (TarvendaleAudioProcessorThreads, MessageThreadChangesWhileBlocksRunAreRaceFree)
{
    constexpr int rounds = 120;
    const auto savedState = stateWith ({ { ParameterIds::mainRange, 4.0f },
                                         { ParameterIds::mainWheelPar, 0.8f },
                                         { ParameterIds::toggleSize, 1.0f },
                                         { ParameterIds::midiOptions, 0.0f } });

    ProcessorHarness h;
    auto& p = h.processor;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> action (0, 9);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int blocksMissed = 0;

    // Shifts that fit a range, that widen it, and that fit none ("out of range").
    const juce::String typedShifts[] = { "7", "-12.5", "3*4", "24", "0", "30" };
    std::uniform_int_distribution<size_t> pickShift (0, std::size (typedShifts) - 1);
    int valuesTyped = 0, returnsLost = 0;

    {
        AudioThread audio (p);

        for (int round = 0; round < rounds; ++round)
        {
            switch (action (rng))
            {
                case 0: // the window opens or closes
                    if (editor != nullptr)
                        editor.reset();
                    else
                        editor.reset (p.createEditorIfNeeded());
                    break;
                case 1: // range boxes, the size button and the MIDI button
                    h.setPlain (ParameterIds::mainRange, (float) (int) (unit (rng) * 6.0f));
                    h.setPlain (ParameterIds::timbRange, (float) (int) (unit (rng) * 6.0f));
                    h.setNormalised (ParameterIds::toggleSize, unit (rng) < 0.5f ? 0.0f : 1.0f);
                    p.setMidiSingle (unit (rng) < 0.5f);
                    break;
                case 2: // a value typed into a wheel of the window
                    if (editor == nullptr)
                        editor.reset (p.createEditorIfNeeded());
                    if (typeIntoWheel (*editor, unit (rng) < 0.5f ? 0 : 1, typedShifts[pickShift (rng)]))
                        ++valuesTyped;
                    else
                        ++returnsLost;
                    break;
                case 3: // a state restored
                    p.setStateInformation (savedState.getData(), (int) savedState.getSize());
                    break;
                case 4: // what the editor's dials, snap button and timer write and read
                    p.mainWheel.setGravity (unit (rng));
                    p.timbWheel.setSmooth (unit (rng));
                    p.mainWheel.setInertia (unit (rng));
                    p.mainSnapValue = unit (rng) < 0.5f ? 0.0 : 12.0;
                    p.sizeChanged.exchange (false);
                    p.keyboardDirty.exchange (false);
                    p.inputLevel.exchange (0.0f);
                    p.uiHeight = 320 + (int) (unit (rng) * 258.0f);
                    break;
                default: // a host parameter change, any of the sixteen
                    p.getParameters()[(int) (unit (rng) * (ParameterIds::count - 1))]->setValueNotifyingHost (unit (rng));
                    break;
            }

            if (editor != nullptr)
                wiggleControls (*editor, rng);

            // Let the editor's timers run, then make sure blocks ran meanwhile.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (! audio.waitForBlock())
                ++blocksMissed;

            // Displays read the wheels while they move.
            [[maybe_unused]] volatile double shown = p.mainWheel.position * p.mainWheel.rangeSemitones + p.timbWheel.position + (p.keyDown[24] ? 1.0 : 0.0);
        }

        // The last change: a state restored while blocks still run (after the
        // last pitch-bend, which would move the restored setting).
        editor.reset();
        audio.stopMidi();
        EXPECT_TRUE (audio.waitForBlock() && audio.waitForBlock());
        p.setStateInformation (savedState.getData(), (int) savedState.getSize());
        EXPECT_TRUE (audio.waitForBlock() && audio.waitForBlock());
        EXPECT_EQ (audio.nonFiniteSamples(), 0);
        EXPECT_GT (audio.blocksDone(), rounds);
    }

    EXPECT_EQ (blocksMissed, 0) << "the audio thread kept running";
    EXPECT_GT (valuesTyped, 0);
    EXPECT_EQ (returnsLost, 0) << "every typed value's Return reached its wheel";
    EXPECT_EQ (p.mainWheel.rangeSemitones, 24.0) << "the restored range";
    EXPECT_FLOAT_EQ ((float) p.mainWheel.target, 0.8f) << "the restored setting";
    EXPECT_FALSE (p.midiSingle);
    EXPECT_EQ (p.sizeFactor, 1.0f);
    EXPECT_EQ (p.uiHeight, 400);
}

namespace
{
    // The test signal of block `index`: seeded noise, and a Single-mode note
    // now and then (no pitch-bend: the editor's snap setting may change it).
    void fillBlock (int index, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        std::mt19937 rng ((std::uint32_t) index + 1);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, noise (rng));

        midi.clear();
        if (index % 40 == 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (index / 40) % 12, (juce::uint8) 100), 0);
        if (index % 40 == 30)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (index / 40) % 12), 0);
    }

    using Recording = std::vector<std::vector<float>>;

    void recordBlock (int index, TarvendaleAudioProcessor& p, juce::AudioBuffer<float>& buffer,
                      juce::MidiBuffer& midi, Recording& out)
    {
        fillBlock (index, buffer, midi);
        p.processBlock (buffer, midi);
        out.emplace_back (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        out.back().insert (out.back().end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples());
    }
}

// Opening and closing the window must not change the sound: the editor's
// first synchronisation sets the MIDI mode the processor already has.
TEST (TarvendaleAudioProcessorThreads, OpeningAndClosingTheWindowLeavesTheOutputBitForBit)
{
    constexpr int windowCycles = 50;
    constexpr int minimumBlocks = 400;
    constexpr int blockSize = 256;

    Recording withWindow;
    {
        ProcessorHarness h;
        std::atomic<bool> windowsDone { false };
        std::thread audio ([&]
                           {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < minimumBlocks || ! windowsDone.load(); ++b)
                recordBlock (b, h.processor, buffer, midi, withWindow); });

        for (int i = 0; i < windowCycles; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor.createEditorIfNeeded());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2); // its timers tick
        }
        windowsDone = true;
        audio.join();
    }

    Recording without;
    {
        ProcessorHarness h;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) withWindow.size(); ++b)
            recordBlock (b, h.processor, buffer, midi, without);
    }

    ASSERT_EQ (without.size(), withWindow.size());
    for (size_t b = 0; b < without.size(); ++b)
        ASSERT_EQ (without[b], withWindow[b]) << "block " << b;
}
