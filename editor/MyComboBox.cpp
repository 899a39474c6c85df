#include "editor/MyComboBox.h"

MyComboBox::MyComboBox()
    : juce::ComboBox (juce::String())
{
}

void MyComboBox::mouseEnter (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseEnter (e);
}

// The panel's enter and exit are one handler that looks at where the mouse is
// now, so leaving reports the same way as entering.
void MyComboBox::mouseExit (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        owner->mouseEnter (e);
}

void MyComboBox::paint (juce::Graphics&)
{
}
