#include "editor/FloaterFeel.h"

#include "editor/LookDrawing.h"

namespace
{
    // The height the line limit is counted in: one line per 24 pixels of text area,
    // whatever height the text is finally drawn at.
    constexpr float lineHeight = 24.0f;
} // namespace

FloaterFeel::FloaterFeel()
{
    typefaces->applyTo (*this);
}

void FloaterFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    LookDrawing::drawLabel (g, label, getLabelFont (label), (float) textArea.getHeight(), lineHeight);
}
