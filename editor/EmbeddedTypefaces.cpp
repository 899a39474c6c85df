#include "editor/EmbeddedTypefaces.h"

#include <BinaryData.h>

//==============================================================================
// Set-up (may allocate)

EmbeddedTypefaces::EmbeddedTypefaces()
    : noto (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPMedium_ttf,
                                                     (size_t) BinaryData::NotoSansJPMedium_ttfSize)),
      display (juce::Typeface::createSystemTypefaceFor (BinaryData::displayFont_ttf,
                                                        (size_t) BinaryData::displayFont_ttfSize))
{
    // Text drawn with a font of the default sans-serif name finds its face through
    // the default look-and-feel (the typeface cache asks it), so the embedded face
    // goes there too, and any face cached before this is forgotten.
    applyTo (juce::LookAndFeel::getDefaultLookAndFeel());
    juce::Typeface::clearTypefaceCache();
}

void EmbeddedTypefaces::applyTo (juce::LookAndFeel& lookAndFeel) const
{
    lookAndFeel.setDefaultSansSerifTypeface (noto);
}
