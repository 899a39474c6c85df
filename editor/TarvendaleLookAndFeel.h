#pragma once

// Look of the main panel's text buttons and range combo boxes with their item
// lists, and of the help window's title bar and close button. Text buttons and
// combo boxes draw no body at rest (they lie over boxes painted in the background
// picture); every text is in the embedded Noto face. The owner sets the colours.
// Made, used and destroyed on the message thread; it must outlive every
// component that uses it.

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TarvendaleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TarvendaleLookAndFeel(); // [message]

    //==============================================================================
    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override; // [message]
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override; // [message]

    //==============================================================================
    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override; // [message]
    juce::Font getPopupMenuFont() override; // [message]

    //==============================================================================
    // juce::ComboBox::LookAndFeelMethods
    juce::Font getComboBoxFont (juce::ComboBox& box) override; // [message]
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override; // [message]
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override; // [message]

    //==============================================================================
    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics& g, juce::Label& label) override; // [message]

    //==============================================================================
    // juce::DocumentWindow::LookAndFeelMethods
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                     juce::Graphics& g,
                                     int w,
                                     int h,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override; // [message]
    juce::Button* createDocumentWindowButton (int buttonType) override; // [message]

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvendaleLookAndFeel)
};
