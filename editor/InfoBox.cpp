/*
 * Runs a help window whose content is a read-only, word-wrapping text editor that the window holds
 * as a member but does not own. The constructor styles the window through the box's own
 * look-and-feel, and the destructor detaches both the look-and-feel and the content before the
 * members are destroyed. setInfoFor retitles the window from a help entry, and closeButtonPressed
 * hands closing back to the panel. startBounds only computes a placement and touches no window.
 */
#include "editor/InfoBox.h"

#include "editor/EditorMain.h"
#include "editor/HelpTexts.h"

namespace
{
    constexpr float helpTextHeight = 20.0f; // font height of the text area, pixels
    constexpr int displayMargin = 20; // kept free at each edge of the display's user area

    const juce::Colour boxWidgetBackground { 0xff102030 };
    const juce::Colour boxTextBackground { 0xff152535 };
    const juce::Colour boxTextOutline { 0xff30ffff };
    const juce::Colour boxTitleText { 0xfffffff0 }; // ivory
    const juce::Colour helpTextColour { 0xffffefd5 }; // papayawhip, over the look's white
}

//==============================================================================
// Set-up

InfoBox::InfoBox (EditorMain* ownerPanel, const juce::String& name, juce::Colour backgroundColour, int requiredButtons)
    : juce::DocumentWindow (name, backgroundColour, requiredButtons, true),
      owner (ownerPanel)
{
    helpText.setInterceptsMouseClicks (true, false);
    helpText.setMultiLine (true, true);
    helpText.setReadOnly (true);
    helpText.setFont (juce::Font (helpTextHeight));
    helpText.setJustification (juce::Justification::topLeft);

    boxLookAndFeel.getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, boxWidgetBackground);
    boxLookAndFeel.setColour (juce::TextEditor::backgroundColourId, boxTextBackground);
    boxLookAndFeel.setColour (juce::TextEditor::outlineColourId, boxTextOutline);
    boxLookAndFeel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    boxLookAndFeel.setColour (juce::DocumentWindow::textColourId, boxTitleText);

    setLookAndFeel (&boxLookAndFeel);
    lookAndFeelChanged();

    setUsingNativeTitleBar (false);
    setResizable (true, true);
    // The content is not owned because helpText is a member; true makes the window resize to the
    // content's size. The destructor must clear the content again.
    setContentNonOwned (&helpText, true);
    setAlwaysOnTop (true);

    // Insets are top 12, left 8, bottom 0 and right 12.
    helpText.setBorder (juce::BorderSize<int> (12, 8, 0, 12));
    // This is set on the editor itself, so it wins over the look-and-feel's white text colour.
    helpText.setColour (juce::TextEditor::textColourId, helpTextColour);
}

InfoBox::~InfoBox()
{
    // Members are destroyed after this body runs, so the window must stop using boxLookAndFeel
    // before it goes.
    setLookAndFeel (nullptr);
    clearContentComponent();
}

juce::Rectangle<int> InfoBox::startBounds (const juce::Displays::Display* primaryDisplay,
                                           const juce::Displays::Display* panelDisplay,
                                           juce::Rectangle<int> panelScreenArea)
{
    const auto* display = primaryDisplay != nullptr ? primaryDisplay : panelDisplay;
    const auto area = display != nullptr ? display->userArea.reduced (displayMargin).toDouble()
                                         : panelScreenArea.toDouble();

    // Example: a 1920 x 1080 user area at the origin, less 20 a side, is 1880 x 1040 at 20,20.
    // Centring gives 600 x 360 at 660,360. doNotResize keeps the box at 600 x 360 even when the
    // area is smaller.
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize)
                            .appliedTo (juce::Rectangle<double> (0.0, 0.0, boxWidth, boxHeight), area);

    return { (int) placed.getX(), (int) placed.getY(), (int) placed.getWidth(), (int) placed.getHeight() };
}

//==============================================================================
// Behaviour

void InfoBox::setInfoFor (const juce::String& name)
{
    // An unknown name skips this block, but the retitling below still runs.
    if (const auto* entry = HelpTexts::find (name))
    {
        infoTitle = entry->title;
        helpText.setText (entry->text, false);
    }

    setTitle (infoTitle);
    setName (infoTitle);
    helpText.setTitle (infoTitle);
    lookAndFeelChanged();
    repaint();
}

void InfoBox::mouseExit (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseEnter (e);
}

void InfoBox::closeButtonPressed()
{
    // Only the panel is used from here on: its button handler deletes this window.
    auto* panel = owner;
    if (panel == nullptr)
        return;

    panel->infoBoxButton.setToggleState (false, juce::sendNotification);
    panel->infoBoxButton.repaint();

    // The button handler may already have deleted the window. If the panel still holds it, the
    // panel's pointer is cleared first so it never dangles, and nothing runs after the delete.
    if (auto* stillOpen = panel->infoBox.getComponent())
    {
        panel->infoBox = nullptr;
        delete stillOpen;
    }
}
