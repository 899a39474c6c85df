// The help box's table: every control of the panel has its entry under its
// component name, with the title users see, and nothing else answers.

#include <gtest/gtest.h>

#include "editor/HelpTexts.h"

#include <set>

namespace
{
    // One expected pairing: the component name passed to HelpTexts::find and the title its entry
    // must carry.
    struct TitleCase
    {
        const char* key;
        const char* title;
    };

    // The number of cases must equal HelpTexts::numEntries, so adding an entry to the table
    // without a case here stops the build.
    const TitleCase titles[] = {
        { "mainWheelPar", "Pitch wheel" },
        { "timbWheelPar", "Timbre wheel" },
        { "mainGravityPar", "Pitch Gravity" },
        { "mainInertiaPar", "Pitch Inertia" },
        { "mainSmoothPar", "Pitch Smooth" },
        { "InfoBoxToggle", "TARVENDALE Info box" },
        { "TimbreTogg", "Timbre Wheel toggle" },
        { "mainRange", "Pitch wheel range" },
        { "timbreRange", "Timbre wheel range" },
        { "timbGravityPar", "Timbre Gravity" },
        { "timbInertiaPar", "Timbre Inertia" },
        { "timbSmoothPar", "Timbre Smooth" },
        { "mixerPar", "Mixer" },
        { "keyboard", "MIDI Keyboard" },
        { "MIDI", "MIDI type" },
        { "LED_input", "Audio input" },
        { "LED_MIDI", "MIDI input" },
        { "mainSnap", "Pitch Snap to semitone" },
        { "timbSnap", "Timbre Snap to semitone" },
    };
} // namespace

TEST (HelpTexts, EveryControlHasItsTitleUnderItsComponentName)
{
    // Checked at compile time, so a count mismatch fails the build rather than the test run.
    static_assert (std::size (titles) == HelpTexts::numEntries);

    std::set<juce::String> keys;
    for (auto& entry : HelpTexts::entries())
    {
        // std::set::insert reports false in .second when the key is already present, so a key
        // listed twice in the table is reported.
        EXPECT_TRUE (keys.insert (entry.key).second) << "key twice: " << entry.key;
        // More than 40 characters, so an empty or placeholder text fails.
        EXPECT_GT (juce::String (entry.text).length(), 40) << entry.key;
    }

    for (auto& c : titles)
    {
        SCOPED_TRACE (c.key);
        const auto* entry = HelpTexts::find (c.key);
        // find gives null for a name it does not hold; ASSERT ends this case before the null is
        // dereferenced below.
        ASSERT_NE (entry, nullptr);
        EXPECT_STREQ (entry->title, c.title);
    }
}

TEST (HelpTexts, UnknownNamesAndOtherCasesFindNothing)
{
    // The empty name, near misses (another spelling, lower case, a trailing space) and other
    // names: lookup matches whole names exactly and is case-sensitive.
    for (const char* name : { "", "timbRange", "mainwheelpar", "MIDI ", "Editor Main", "Pitch follower" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (HelpTexts::find (name), nullptr);
    }
}

TEST (HelpTexts, TextsKeepTheirLineBreaks)
{
    // Compared character for character, including the blank line made by two newlines and the
    // spelling as stored.
    EXPECT_STREQ (HelpTexts::find ("InfoBoxToggle")->text,
                  "Displays an information box about all the visible controls.\n\nHovver over a control for help.");
    EXPECT_STREQ (HelpTexts::find ("LED_MIDI")->text, "This is indicates when MIDI messages are being sent to the plug-in.");

    const juce::String midiText (HelpTexts::find ("MIDI")->text);
    // Only the two ends of the long multi-line text are checked, each including its line breaks.
    EXPECT_TRUE (midiText.startsWith ("This control toggles between single, and multi note.\n\n Single:"));
    EXPECT_TRUE (midiText.endsWith ("8 note chords with one input source."));
}
