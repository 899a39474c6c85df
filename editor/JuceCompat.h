#pragma once

// The few calls that differ between JUCE 7 (Debian's 7.0.5) and JUCE 8, in one
// place: the rest of the editor calls these and never tests the JUCE version.

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceCompat
{
    // A font of the given typeface and height in pixels (JUCE 8: juce::FontOptions).
    inline juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
        return juce::Font (typeface).withHeight (height);
#endif
    }

    // A font of the given typeface and height in pixels, with the font metrics a
    // look-and-feel uses by default (JUCE 8: LookAndFeel::withDefaultMetrics of
    // juce::FontOptions; JUCE 7 has one kind of metrics only).
    inline juce::Font makeFont (const juce::LookAndFeel& lookAndFeel, const juce::Typeface::Ptr& typeface, float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (lookAndFeel.withDefaultMetrics (juce::FontOptions (typeface).withHeight (height)));
#else
        juce::ignoreUnused (lookAndFeel);
        return juce::Font (typeface).withHeight (height);
#endif
    }

    // Width of a text in whole pixels, rounded up (JUCE 8: GlyphArrangement::getStringWidthInt).
    inline int stringWidth (const juce::Font& font, const juce::String& text)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::GlyphArrangement::getStringWidthInt (font, text);
#else
        return (int) std::ceil (font.getStringWidthFloat (text));
#endif
    }

    // Makes a look-and-feel use the metrics its drawing was designed with. JUCE 8
    // switched the default font metrics and offers withDefaultMetrics to return to
    // the older ones; JUCE 7 has only those, so there is nothing to do.
    template <typename LookAndFeelType>
    void useLegacyMetrics (LookAndFeelType& lookAndFeel)
    {
#if JUCE_MAJOR_VERSION >= 8
        lookAndFeel.setDefaultMetricsKind (juce::TypefaceMetricsKind::legacy);
#else
        juce::ignoreUnused (lookAndFeel);
#endif
    }
} // namespace JuceCompat
