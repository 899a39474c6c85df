/*
 * Tests how the processor saves and restores its state. A saved block is a four-byte magic, a
 * four-byte length, one line of XML text and a zero byte. The text has one root tag carrying
 * uiHeight, then each parameter's normalised value in ParameterIds::all order. The helpers save
 * through getStateInformation, build blocks from XML with JUCE's copyXmlToBinary or byte by byte
 * so the header can disagree with the text, and snapshot every parameter value. Most tests first
 * move every parameter and field off its default, then restore a block and compare the processor
 * against that snapshot.
 */
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    // The word a saved block starts with, read little-endian from its first four bytes.
    constexpr juce::uint32 xmlMagic = 0x21324356;

    // Normalised values travel as float widened to double and back.
    constexpr float valueTolerance = 0.0f;

    juce::MemoryBlock saveState (TarvendaleAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Lets a test write the state as XML text; the text must parse, because the parsed element is
    // dereferenced without a check.
    juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML (xmlText);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // The binary wrapping by hand, so its fields can lie.
    juce::MemoryBlock wrapRaw (juce::uint32 magic, juce::uint32 length, const std::string& text, bool zeroTerminated = true)
    {
        juce::MemoryOutputStream out;
        // OutputStream::writeInt writes little-endian, the same order the layout test reads back
        // with ByteOrder::littleEndianInt.
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        // Passing false leaves off the trailing zero, so a case can end the block right after a
        // cut multi-byte sequence.
        if (zeroTerminated)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock wrapText (const std::string& text, bool zeroTerminated = true)
    {
        // The length counts the text alone, without the zero, as in a saved block, where it equals
        // the total size minus 9.
        return wrapRaw (xmlMagic, (juce::uint32) text.size(), text, zeroTerminated);
    }

    // Returns the values in getParameters order; the round-trip test names each index with
    // ParameterIds::all, so both orders must match.
    std::vector<float> allValues (TarvendaleAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // A processor whose parameters and fields all differ from the defaults.
    void moveEverything (ProcessorHarness& h)
    {
        // A fixed seed moves the same parameters on every run. The range keeps each value away
        // from 0 and 1, where several defaults sit.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> unit (0.05f, 0.95f);
        for (auto* parameter : h.processor.getParameters())
            parameter->setValueNotifyingHost (unit (rng));
        // 400 lies inside the accepted height range of 320 to 578, so a good restore of it is kept
        // and can be told apart from 0, which means unset.
        h.processor.uiHeight = 400;
        // Cleared so that a test can see whether a restore sets it again.
        h.processor.sizeChanged = false;
    }

    // Has the same attributes and values as a fresh processor's saved text, without the XML
    // declaration, so a test can replace one attribute at a time.
    const char* const defaultsText =
        "<TARVENDALEVERSION uiHeight=\"0\" mainRange=\"0.6\" timbRange=\"0.6\" mainWheelPar=\"0.5\""
        " mainGravityPar=\"0.5\" mainInertiaPar=\"0.5\" mainSmoothPar=\"0\" mainSnap=\"1\""
        " timbWheelPar=\"0.5\" timbGravityPar=\"0.5\" timbInertiaPar=\"0.5\" timbSmoothPar=\"0\""
        " timbSnap=\"1\" transSnap=\"1\" mixerPar=\"1\" toggleSize=\"0\" midiOptions=\"1\"/>";
}

TEST (TarvendaleAudioProcessorState, LaysOutMagicLengthTextAndZero)
{
    ProcessorHarness h;
    const auto block = saveState (h.processor);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = (int) block.getSize();

    // Eight header bytes and the trailing zero, so at least one byte of text must remain.
    ASSERT_GT (size, 9);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), xmlMagic);
    // Total size minus 8 header bytes minus the zero; for a 500-byte block, the length field is
    // 491.
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text = juce::String::fromUTF8 (bytes + 8, size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TARVENDALEVERSION "));
    EXPECT_FALSE (text.containsChar ('\n')) << "single-line text";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // One attribute for the height plus one per parameter, with uiHeight first and the parameters
    // after it in ParameterIds::all order.
    ASSERT_EQ (xml->getNumAttributes(), 1 + ParameterIds::count);
    EXPECT_EQ (xml->getAttributeName (0), "uiHeight");
    EXPECT_EQ (xml->getAttributeValue (0), "0");

    const float defaults[] = { 0.6f, 0.6f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < ParameterIds::count; ++i)
    {
        SCOPED_TRACE (ParameterIds::all[(size_t) i]);
        EXPECT_EQ (xml->getAttributeName (i + 1), ParameterIds::all[(size_t) i]);
        // The attribute holds a double as text, so it is narrowed to float before the exact
        // comparison.
        EXPECT_EQ ((float) xml->getAttributeValue (i + 1).getDoubleValue(), defaults[i]);
    }
}

TEST (TarvendaleAudioProcessorState, RoundTripRestoresEveryParameterAndTheHeight)
{
    ProcessorHarness source;
    moveEverything (source);
    const auto block = saveState (source.processor);

    ProcessorHarness restored;
    // Cleared first, so the check below proves that the restore sets it.
    restored.processor.sizeChanged = false;
    restored.processor.setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = allValues (source.processor);
    const auto actual = allValues (restored.processor);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], valueTolerance) << ParameterIds::all[i];
    EXPECT_EQ (restored.processor.uiHeight, 400);
    EXPECT_TRUE (restored.processor.sizeChanged);
    // Saving the restored processor must give the same bytes, which also checks that no value
    // drifted through the text.
    EXPECT_EQ (saveState (restored.processor), block) << "saving again gives the same bytes";
}

TEST (TarvendaleAudioProcessorState, RestoreReloadsWheelsAndModeAtTheirGoals)
{
    ProcessorHarness h;
    // Multi mode, a narrower main range, an off-centre wheel and toggleSize on, so each reload is
    // visible.
    const auto block = wrap (juce::String (defaultsText)
                                 .replace ("midiOptions=\"1\"", "midiOptions=\"0\"")
                                 .replace ("mainRange=\"0.6\"", "mainRange=\"0.2\"")
                                 .replace ("mainWheelPar=\"0.5\"", "mainWheelPar=\"0.75\"")
                                 .replace ("toggleSize=\"0\"", "toggleSize=\"1\""));
    h.processor.setStateInformation (block.getData(), (int) block.getSize());
    h.sendMidi ({}); // the wheels reload at the start of the next block

    auto& wheel = h.processor.mainWheel;
    EXPECT_FALSE (h.processor.midiSingle);
    EXPECT_EQ (h.processor.sizeFactor, 1.0f) << "the size listener ran during the restore";
    EXPECT_FLOAT_EQ (h.plain (ParameterIds::mainWheelPar), 0.75f) << "the stored wheel wins over the range rescale";
    EXPECT_EQ (wheel.rangeSemitones, 4.0);
    EXPECT_FLOAT_EQ ((float) wheel.target, 0.75f);
    // The wheel lands on its target with no motion left, rather than gliding there from its old
    // position.
    EXPECT_EQ (wheel.position, wheel.target);
    EXPECT_EQ (wheel.velocity, 0.0);
}

TEST (TarvendaleAudioProcessorState, DamagedOrForeignBytesChangeNothing)
{
    ProcessorHarness reference;
    const auto valid = saveState (reference.processor);
    const auto* validBytes = static_cast<const char*> (valid.getData());
    const int validSize = (int) valid.getSize();

    struct Case
    {
        std::string what;
        juce::MemoryBlock bytes;
    };
    std::vector<Case> cases = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (validBytes, 8) },
        { "cut after the header", juce::MemoryBlock (validBytes, 9) },
        { "cut in the middle", juce::MemoryBlock (validBytes, (size_t) validSize / 2) },
        { "cut before the closing bracket", juce::MemoryBlock (validBytes, (size_t) validSize - 2) },
        { "cut between two attributes", wrapText (juce::String (defaultsText).upToFirstOccurrenceOf (" mixerPar", false, false).toStdString()) },
        { "wrong magic", wrapRaw (0x21324357, (juce::uint32) validSize - 9, std::string (validBytes + 8, (size_t) validSize - 9)) },
        { "length 0", wrapRaw (xmlMagic, 0, std::string (validBytes + 8, (size_t) validSize - 9)) },
        { "negative length", wrapRaw (xmlMagic, 0x80000000u, std::string (validBytes + 8, (size_t) validSize - 9)) },
        { "wrong tag", wrap (juce::String (defaultsText).replace ("TARVENDALEVERSION", "OTHERPLUGIN")) },
        { "child of the right tag", wrap ("<STATE><TARVENDALEVERSION uiHeight=\"400\" mixerPar=\"0\"/></STATE>") },
        { "not XML", wrapText ("hello there") },
        { "multi-byte sequence cut at the end", wrapText ("<A b=\xf0", false) },
        { "invalid UTF-8", wrapText ("<TARVENDALEVERSION mixerPar=\"0\xff\xfe\" a=\"\"/>") },
        { "zero byte inside", wrapText (std::string ("<TARVENDALEVERSION\0 mixerPar=\"0\"/>", 34)) },
    };

    std::mt19937 rng (2024);
    for (int size : { 1, 9, 17, 64, 300, 4096 })
    {
        juce::MemoryBlock noise ((size_t) size);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) (rng() & 0xff);
        cases.push_back ({ "random " + std::to_string (size), noise });
        // random text behind a valid header
        noise.copyFrom (validBytes, 0, (size_t) std::min (8, size));
        cases.push_back ({ "random behind the header " + std::to_string (size), noise });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        // Each case starts from a processor moved off its defaults, so any partial apply would
        // show up as a changed value.
        moveEverything (h);
        const auto before = allValues (h.processor);

        h.processor.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());

        EXPECT_EQ (allValues (h.processor), before);
        EXPECT_EQ (h.processor.uiHeight, 400);
        EXPECT_FALSE (h.processor.sizeChanged);
    }

    ProcessorHarness h;
    moveEverything (h);
    const auto before = allValues (h.processor);
    // Passes null data with a nonzero size.
    h.processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (allValues (h.processor), before);
    EXPECT_EQ (h.processor.uiHeight, 400) << "a null state leaves the height alone";
    EXPECT_FALSE (h.processor.sizeChanged);
}

TEST (TarvendaleAudioProcessorState, BadParameterValuesKeepTheCurrentValue)
{
    // Values outside 0 to 1, non-numbers, an empty value and values that overflow a double or read
    // past their digits.
    const char* const badValues[] = { "nan", "NaN", "inf", "-inf", "1.5", "-0.1", "abc", "", "1e999", "0.5x", "99999999999999999999999" };

    for (const auto* bad : badValues)
    {
        SCOPED_TRACE (bad);
        ProcessorHarness h;
        // Moved off their defaults, so keeping them proves the bad text was rejected rather than
        // replaced with the default.
        h.setNormalised (ParameterIds::mixerPar, 0.3f);
        h.setNormalised (ParameterIds::mainGravityPar, 0.9f);
        h.setNormalised (ParameterIds::mainWheelPar, 0.7f);
        const auto block = wrap (juce::String (defaultsText)
                                     .replace ("mixerPar=\"1\"", "mixerPar=\"" + juce::String (bad) + "\"")
                                     .replace ("mainGravityPar=\"0.5\"", "mainGravityPar=\"" + juce::String (bad) + "\""));

        h.processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (h.normalised (ParameterIds::mixerPar), 0.3f);
        EXPECT_EQ (h.normalised (ParameterIds::mainGravityPar), 0.9f);
        // The wheel goes from 0.7 to the good attribute's 0.5, so one bad attribute does not stop
        // the others from applying.
        EXPECT_EQ (h.normalised (ParameterIds::mainWheelPar), 0.5f) << "good attributes still apply";
        EXPECT_TRUE (std::isfinite (h.processor.mainWheel.gravity));

        // A block of audio after the restore must stay finite, so no bad value reached the signal
        // path.
        const auto out = h.process (std::vector<float> (4096, 0.25f));
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (TarvendaleAudioProcessorState, MissingAttributesKeepTheirValues)
{
    ProcessorHarness h;
    h.setNormalised (ParameterIds::mixerPar, 0.3f);
    h.processor.uiHeight = 500;
    // Holds only the wheel and an unknown name; the unknown attribute must be ignored.
    const auto block = wrap ("<TARVENDALEVERSION mainWheelPar=\"0.25\" unknownThing=\"0.9\"/>");

    h.processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (h.normalised (ParameterIds::mixerPar), 0.3f);
    EXPECT_EQ (h.normalised (ParameterIds::mainWheelPar), 0.25f);
    // Unlike a parameter, a missing height does not keep the current 500 but becomes 0.
    EXPECT_EQ (h.processor.uiHeight, 0) << "a missing height reads as unset";
}

TEST (TarvendaleAudioProcessorState, HeightOutsideTheEditorLimitsReadsAsUnset)
{
    struct Case
    {
        const char* text;
        int height;
    };
    // Accepts 320 to 578 inclusive; whitespace around the number is allowed, but a fraction or
    // overflow reads as 0.
    const Case cases[] = {
        { "0", 0 },
        { "320", 320 },
        { "400", 400 },
        { "578", 578 },
        { "319", 0 },
        { "579", 0 },
        { "-5", 0 },
        { "99999999", 0 },
        { "99999999999999999999", 0 },
        { "2147483647", 0 },
        { "nan", 0 },
        { "abc", 0 },
        { "400.5", 0 },
        { " 400 ", 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ProcessorHarness h;
        // 450 is set first, so a rejected value shows as 0 and not as the old height.
        h.processor.uiHeight = 450;
        const auto block = wrap (juce::String (defaultsText).replace ("uiHeight=\"0\"", "uiHeight=\"" + juce::String (c.text) + "\""));
        h.processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (h.processor.uiHeight, c.height);
    }
}

TEST (TarvendaleAudioProcessorState, RestoreLeavesAnOpenEditorAlone)
{
    ProcessorHarness h;
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor.createEditor());
    // A size the state does not hold, so any resize made by the restore would show.
    editor->setSize (333, 444);
    const auto block = wrap (juce::String (defaultsText).replace ("uiHeight=\"0\"", "uiHeight=\"500\""));

    h.processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (editor->getWidth(), 333);
    EXPECT_EQ (editor->getHeight(), 444);
    EXPECT_EQ (h.processor.uiHeight, 500);
    EXPECT_TRUE (h.processor.sizeChanged) << "the editor applies it from its own timer";
}
