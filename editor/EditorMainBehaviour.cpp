// EditorMain: what the panel does when a control changes, when the mouse moves
// over it, and on each tick of its 60 ms timer. All on the message thread.

#include "editor/EditorMain.h"

#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

namespace
{
    constexpr int floaterDecimals = 2;

    // Children that show no floater when hovered, though some have a parameter:
    // the wheels show their own value, boxes and buttons are no dials.
    const char* const namesWithoutFloater[] = { "Editor Main", "mainWheelPar", "timbWheelPar", "mainRange",
                                                "timbRange", "mainSnap", "timbSnap" };

    // A wheel snaps to its range only while its snap button is on; the ring's
    // ticks always show the range. Returns the wheel's snap step (0 = none).
    double applySnap (juce::SnapSlider& rangeDisplay, juce::SnapSlider& wheel, const juce::Button& snapButton, double range)
    {
        rangeDisplay.snapTo = range;
        wheel.snapTo = snapButton.getToggleState() ? range : 0.0;
        return wheel.snapTo;
    }

    void showSnapState (juce::Button& snapButton)
    {
        snapButton.setButtonText (snapButton.getToggleState() ? "On" : "Off");
    }
}

//==============================================================================
// Listeners

void EditorMain::buttonClicked (juce::Button* button)
{
    if (button == &timbreToggleButton)
    {
        blinkCounter = 0;
    }
    else if (button == &mainSnapButton)
    {
        showSnapState (mainSnapButton);
        audioProcessor->mainSnapValue = applySnap (*mainRangeDisplay, *mainWheelSlider, mainSnapButton, mainRangeValue);
    }
    else if (button == &timbSnapButton)
    {
        showSnapState (timbSnapButton);
        applySnap (*timbRangeDisplay, *timbWheelSlider, timbSnapButton, timbreRangeValue);
    }
    else if (button == &midiButton)
    {
        // Only a change from Multi to Single restarts the fade-in: opening the
        // window in Single mode leaves the sound alone.
        const bool single = midiButton.getToggleState();
        midiButton.setButtonText (single ? "Single" : "Multi");
        audioProcessor->setMidiSingle (single);
    }
    else if (button == &infoBoxButton)
    {
        if (infoBoxButton.getToggleState())
        {
            openInfoBox();
            infoBox->setInfoFor ("InfoBoxToggle");
            placeInfoBoxBesidePanel();
            infoBox->setVisible (true);
            infoBoxButton.setButtonText ("On");
        }
        else
        {
            closeInfoBox();
            infoBoxButton.setButtonText ("Off");
        }
    }
}

void EditorMain::sliderValueChanged (juce::Slider* slider)
{
    const double v = slider->getValue();
    auto& pitch = audioProcessor->mainWheel;
    auto& timbre = audioProcessor->timbWheel;

    // The same coefficients the processor takes from the parameters at the
    // start of every block; written here so a dial move counts at once.
    if (slider == &mainGravityDial)
        pitch.setGravity (v);
    else if (slider == &timbGravityDial)
        timbre.setGravity (v);
    else if (slider == &mainInertiaDial)
        pitch.setInertia (v);
    else if (slider == &timbInertiaDial)
        timbre.setInertia (v);
    else if (slider == &mainSmoothDial)
        pitch.setSmooth (v);
    else if (slider == &timbSmoothDial)
        timbre.setSmooth (v);

    if (slider != mainWheelSlider.get() && slider != timbWheelSlider.get())
        showFloater (*slider, v);
}

void EditorMain::comboBoxChanged (juce::ComboBox* comboBox)
{
    const int index = juce::jlimit (0, (int) wheelRanges.size() - 1, comboBox->getSelectedItemIndex());
    const double range = wheelRanges[(size_t) index];

    if (comboBox == mainRangeBox.get())
    {
        mainRangeValue = range;
        audioProcessor->mainSnapValue = applySnap (*mainRangeDisplay, *mainWheelSlider, mainSnapButton, range);
        mainRangeDisplay->repaint();
    }
    else if (comboBox == timbRangeBox.get())
    {
        timbreRangeValue = range;
        applySnap (*timbRangeDisplay, *timbWheelSlider, timbSnapButton, range);
        timbRangeDisplay->repaint();
    }
}

//==============================================================================
// Hover

void EditorMain::mouseEnter (const juce::MouseEvent&)
{
    // The last child in stacking order under the mouse, counting a child's own
    // children (a box's text, a slider's value entry) as the child.
    juce::Component* hovered = nullptr;
    for (auto* child : getChildren())
    {
        bool underMouse = child->isMouseOver (false);
        for (auto* part : child->getChildren())
            underMouse = underMouse || part->isMouseOver (false);

        if (underMouse)
            hovered = child;
    }

    if (hovered == nullptr)
        return;

    if (infoBox != nullptr)
        showInfoFor (hovered);

    const auto name = hovered->getName();
    for (auto* excluded : namesWithoutFloater)
        if (name == excluded)
            return;

    if (auto* value = audioProcessor->valueTreeState.getRawParameterValue (name))
        showFloater (*hovered, (double) value->load());
}

void EditorMain::mouseExit (const juce::MouseEvent& e)
{
    mouseEnter (e);
}

void EditorMain::showFloater (juce::Component& child, double value)
{
    floater.setFont (mainFollowDial.valueFont);
    floater.setText (juce::String (value, floaterDecimals), juce::dontSendNotification);
    floater.setCentrePosition (child.getX() + child.getWidth() / 2, child.getY() - floaterLift);
    floater.setVisible (true);
    floaterCountdown = floaterTicks;
}

//==============================================================================
// Timer

void EditorMain::timerCallback()
{
    // The on light blinks only while the timbre side, where it lies, is shown.
    if (audioProcessor->sizeFactor == 1.0f)
    {
        const int n = blinkCounter++;
        onLight.setToggleState ((n & blinkMask) != 0, juce::dontSendNotification);
    }

    if (audioProcessor->sizeChanged.exchange (false))
        updateSize();

    if (floaterCountdown > 0 && --floaterCountdown == 0)
        floater.setVisible (false);

    // Cleared before the repaint, so a key pressed meanwhile is drawn next tick.
    if (audioProcessor->keyboardDirty.exchange (false))
        keyboardDisplay.repaint();
}

//==============================================================================
// Help box

void EditorMain::openInfoBox()
{
    closeInfoBox();

    auto* box = new InfoBox (this, "Tarvendale Info Box", juce::Colour (0xff000000), juce::DocumentWindow::closeButton);
    infoBox = box;
    box->setVisible (true);
    box->lookAndFeelChanged();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto panelArea = getScreenBounds();
    box->setBounds (InfoBox::startBounds (displays.getPrimaryDisplay(), displays.getDisplayForRect (panelArea), panelArea));
}

void EditorMain::showInfoFor (juce::Component* component)
{
    if (infoBox == nullptr || component == nullptr)
        return;

    infoBox->setVisible (true);
    infoBox->setInfoFor (component->getName());
}

// Centred over the panel, its bottom on the panel's top edge; below the panel
// when the screen has no room above it.
void EditorMain::placeInfoBoxBesidePanel()
{
    const auto panelTopLeft = getScreenPosition();
    const int x = panelTopLeft.x + (int) ((double) displayScale * getWidth() * 0.5) - InfoBox::boxWidth / 2;
    const int y = panelTopLeft.y > InfoBox::boxHeight - 1
                      ? panelTopLeft.y - InfoBox::boxHeight
                      : panelTopLeft.y - InfoBox::boxHeight + (int) (displayScale * (float) getHeight() + (float) InfoBox::boxHeight);
    infoBox->setTopLeftPosition (x, y);
}

void EditorMain::closeInfoBox()
{
    if (auto* box = infoBox.getComponent())
    {
        infoBox = nullptr;
        delete box;
    }
}
