#pragma once

// The two embedded typefaces the face is lettered with, decoded from the
// plug-in's own resources so that the pictures never depend on the machine's
// fonts.

#include <juce_graphics/juce_graphics.h>

namespace face
{
    struct FaceFonts
    {
        juce::Typeface::Ptr caption; // Noto Sans JP Medium: the captions
        juce::Typeface::Ptr display; // the wide display face

        // Null typefaces if the embedded bytes do not decode.
        static FaceFonts loadEmbedded();
    };
} // namespace face
