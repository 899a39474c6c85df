#pragma once

// The help box's entries: one per control of the main panel, keyed by the
// control's component name (case-sensitive). A table only; InfoBox shows them.

#include <juce_core/juce_core.h>

#include <array>

struct HelpEntry
{
    const char* key; // component name of the control
    const char* title; // shown in the help box's title bar
    const char* text; // shown in its text area; '\n' breaks a line
};

namespace HelpTexts
{
    constexpr int numEntries = 19;

    // Every entry, in the order the panel's controls are described.
    const std::array<HelpEntry, numEntries>& entries(); // [any thread]

    // The entry whose key equals componentName exactly, or nullptr.
    const HelpEntry* find (const juce::String& componentName); // [any thread]
}
