// The help texts, keyed by component name. Typing slips in the texts
// ("Hovver", "he new values", "it's best") are the texts users know; keep them.

#include "editor/HelpTexts.h"

namespace
{
    // The table everything reads. Keys are matched exactly against component names, so renaming a
    // control in the panel needs the same rename here, or that control's help stops appearing. The
    // array's size is fixed by numEntries, 19 here. More initializers than that fail to compile;
    // fewer still compile and leave the trailing entries holding null pointers. Every field is a
    // string literal, so each pointer stays valid for the whole run. The table is const and never
    // written after static initialization, which is what lets entries and find be called from any
    // thread.
    const std::array<HelpEntry, HelpTexts::numEntries> helpEntries { {
        { "mainWheelPar",
          "Pitch wheel",
          "This wheel controls the pitch. The pointer reflects the desired pitch of the plug-in. The semitone offset is marked on the dial.\nThe pitched output value is shown by a white dot on the central blue ring, it's also displayed in text.\nSet the pitch manually by right-clicking or Control-clicking the value, this will set the whole dial to that pitch.\nThe pitch can also be controlled by routing MIDI notes and hardware MIDI Pitch wheel controls.\nThe maximum range is -24 to 24 semitones." },
        { "timbWheelPar",
          "Timbre wheel",
          "This wheel controls the timbre of the sound. Useful for voices. Timbre is the unique quality or tone of the sound. This wheel only shifts the timbre of the sound, not the pitch. The semitone offset is marked on the dial.\n\nNote, when this wheel is open, it will ALWAYS affect the sound while pitch shifting. Setting to 0 means the formants shape stays when pitched by the left wheel.\nClose the timbre wheel to hear normal pitch shifting.\n\nYou can set the timbre accurately by right-clicking or Control-clicking the value, this will set the whole dial to that pitch.\nThe maximum range is -24 to 24 semitones.\n" },
        { "mainGravityPar",
          "Pitch Gravity",
          "Gravity controls the influence of the wheel position.\nSetting it high will clamp the pitch hard to the user position.\nSet low it will act like soggy elastic.\nThink of it as an elastic band tied between the actual pitch and the set pitch.\nUse in combination with Inertia for some wild pitch effects" },
        { "mainInertiaPar",
          "Pitch Inertia",
          "This governs the speed at which the actual pitch heads towards the user pointer.\nNote, you will only see this control work when Gravity is set to low values. This is because high valued Gravity overrides Inertia by clamping the pitch to the pointer all the time. If the concept is a little confusing, simply play with different Inertia and Gravity values to get better idea of the flexibility in this combination." },
        { "mainSmoothPar",
          "Pitch Smooth",
          "The Smooth control smooths out or dampens the user point location. At high values the actual pitch moves slowly towards the user pitch. Note, this effects Gravity and Inertia values and should be kept at a minimum if you want to have effective Inertia play." },
        { "InfoBoxToggle",
          "TARVENDALE Info box",
          "Displays an information box about all the visible controls.\n\nHovver over a control for help." },
        { "TimbreTogg",
          "Timbre Wheel toggle",
          "This button toggles the Timbre Wheel on and off.\n\nNote, when visible the timbre wheel always affects the sound by shifting the formants by the desired amount.\n\nFor example, if you pitch male voice up by 10 semitones, it will sound squeaky, but open the Timbre wheel at 0 will pitch the voice more naturally. This is because the sound shape remains the same, just the pitch changes. You can also just set the timbre, which will change a voice's character.\nOther sources may sound surprising, but it'll do it's best to set the spectral contour.\n\nClose the Timbre wheel for normal pitch shifting." },
        { "mainRange",
          "Pitch wheel range",
          "This changes the pitch range of the wheel. You have a choice of 48, 24, 12, 6, 4, and 2 semitone ranges. The range is shown by the tick marks around the wheel.\n\nThe current user pitch is reassigned to he new values if it can. " },
        { "timbreRange",
          "Timbre wheel range",
          "This changes the timbre range of the wheel. You have a choice of 48, 24, 12, 6, 4, and 2 semitone ranges. The range is shown by the tick marks around the Timbre wheel.\n\nThe current user timbre is reassigned to he new values if it can." },
        { "timbGravityPar",
          "Timbre Gravity",
          "Gravity controls the influence of the wheel position.\nSetting it high will clamp the pitch hard to the user position.\nSet low it will act like soggy elastic.\nThink of it as an elastic band tied between the actual pitch and the set pitch.\nUse in combination with Inertia for some wild pitch effects" },
        { "timbInertiaPar",
          "Timbre Inertia",
          "This governs the speed at which the actual pitch heads towards the user pointer.\nNote, you will only see this control work when Gravity is set to low values. This is because high valued Gravity overrides Inertia by clamping the pitch to the pointer all the time. If the concept is a little confusing, simply play with different Inertia and Gravity values to get better idea of the flexibility in this combination." },
        { "timbSmoothPar",
          "Timbre Smooth",
          "The Smooth control smooths out or dampens the user point location. At high values the pitch moves slowly towards the user pitch. Note, this effects Gravity and Inertia values and should be kept at a minimum if you want to have effective Inertia play." },
        { "mixerPar",
          "Mixer",
          "This controls how the pitched signal is mixed with the original. It's usually set to full mix. When pitching voices it can be useful to add a bit of the original sound for intelligibility." },
        { "keyboard",
          "MIDI Keyboard",
          "This displays the midi input note. If MIDI is routed to the plug-in, you can play relative note offsets from Middle C. You can also use a hardware MIDI pitch wheel control.\n\nWhen MIDI 'Multi' is selected you can play up to 8 notes at once. \nNote, with Multi mode you won't hear a sound until a note is pressed." },
        { "MIDI",
          "MIDI type",
          "This control toggles between single, and multi note.\n\n Single: The audio always goes through and it's pitched via a MIDI keyboard, and wheel.\n\nMulti: The audio is quiet until one or more notes are pressed. You can play up to 8 note chords with one input source." },
        { "LED_input",
          "Audio input",
          "This is an audio input level meter, useful in MIDI Multi mode, to let you know when audio is entering the plug-in." },
        { "LED_MIDI",
          "MIDI input",
          "This is indicates when MIDI messages are being sent to the plug-in." },
        { "mainSnap",
          "Pitch Snap to semitone",
          "This enables note snapping. When the pitch wheel is turned it will snap to note positions, making it easier to accurately pitch sounds. Manually entering a pitch value overrides snapping." },
        { "timbSnap",
          "Timbre Snap to semitone",
          "This enables note snapping. When the timbre wheel is turned it will snap to note positions, making it easier to accurately change timbre. Manually entering a pitch value overrides snapping." },
    } };
} // namespace

// Hands out the table itself rather than a copy, so callers can walk every entry in the order
// listed above. The reference and all the pointers inside it stay valid for the program's whole
// run.
const std::array<HelpEntry, HelpTexts::numEntries>& HelpTexts::entries()
{
    // This is the same storage that find searches, so an entry reached through either call is the
    // same object.
    return helpEntries;
}

// A linear scan from the first entry, which is cheap for 19 entries. Matching is case-sensitive
// and on the whole string. For example, find ("MIDI") gives the entry at index 14 and not
// "LED_MIDI", while "midi" or an empty name gives nullptr. The returned pointer points into the
// static table, so it may be kept indefinitely and must not be freed.
const HelpEntry* HelpTexts::find (const juce::String& componentName)
{
    // Table order decides duplicates: if two entries ever shared a key, the first would always be
    // returned and the second could never be reached.
    for (auto& entry : helpEntries)
        if (componentName == entry.key)
            return &entry;

    // No entry matched. InfoBox::setInfoFor then keeps the title and text it already shows, so
    // callers may pass any component name, including those of controls with no help.
    return nullptr;
}
