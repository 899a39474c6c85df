/*
 * Decodes the two font files compiled into the binary's resources into typefaces: one for the
 * captions and one for the wide display lettering.
 */
#include "FaceFonts.h"

#include <BinaryData.h>

namespace face
{
    FaceFonts FaceFonts::loadEmbedded()
    {
        FaceFonts fonts;
        fonts.caption = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPMedium_ttf, (size_t) BinaryData::NotoSansJPMedium_ttfSize);
        fonts.display = juce::Typeface::createSystemTypefaceFor (BinaryData::displayFont_ttf, (size_t) BinaryData::displayFont_ttfSize);
        return fonts;
    }
} // namespace face
