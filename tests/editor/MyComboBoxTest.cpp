#include "editor/MyComboBox.h"
#include "Ink.h"

#include <gtest/gtest.h>

// With the standard look a combo box draws a box, an outline and an arrow; a
// MyComboBox draws none of them, only its text label.
TEST (MyComboBox, DrawsOnlyItsTextLabel)
{
    const juce::Colour transparent (0x00000000);

    auto draw = [] (juce::ComboBox& box)
    {
        box.setSize (74, 50);
        box.addItemList ({ "2", "4", "6", "12", "24", "48" }, 1);
        box.setJustificationType (juce::Justification::centred);
        box.setSelectedId (6, juce::dontSendNotification);
        return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    };

    juce::ComboBox standardBox;
    const auto standard = draw (standardBox);
    MyComboBox rangeBox;
    const auto range = draw (rangeBox);

    // The box's outline runs along its edges and its arrow sits right of the
    // text label: a MyComboBox draws ink only inside its text label's text area.
    const juce::Rectangle<int> topEdge (0, 0, 74, 2);
    EXPECT_GT (Ink::countInk (standard, topEdge, transparent), 0);
    auto* standardLabel = standardBox.getChildComponent (0);
    ASSERT_NE (standardLabel, nullptr);
    EXPECT_GT (Ink::countInk (standard, standard.getBounds().withLeft (standardLabel->getRight()), transparent), 0);

    auto* label = dynamic_cast<juce::Label*> (rangeBox.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    const auto textArea = label->getBorderSize().subtractedFrom (label->getBounds());
    const auto ink = Ink::boundsOfInk (range, transparent);
    ASSERT_FALSE (ink.isEmpty()) << "the selected text shows";
    EXPECT_TRUE (textArea.contains (ink)) << ink.toString() << " in " << textArea.toString();
    EXPECT_EQ (Ink::countInk (range, range.getBounds().withLeft (standardLabel->getRight()), transparent), 0);
}
