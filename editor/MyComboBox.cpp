#include "editor/MyComboBox.h"

namespace
{
    // The panel's hover handler is its juce::Component::mouseEnter override, so a
    // virtual call through its component base reaches it. EditorMain derives from
    // juce::Component first, so the component base starts at the panel's address.
    juce::Component* hoverTarget (EditorMain* owner)
    {
        return reinterpret_cast<juce::Component*> (owner);
    }
} // namespace

MyComboBox::MyComboBox()
    : juce::ComboBox (juce::String())
{
}

void MyComboBox::mouseEnter (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        hoverTarget (owner)->mouseEnter (e);
}

// The panel's enter and exit are one handler that looks at where the mouse is
// now, so leaving reports the same way as entering.
void MyComboBox::mouseExit (const juce::MouseEvent& e)
{
    if (owner != nullptr)
        hoverTarget (owner)->mouseEnter (e);
}

void MyComboBox::paint (juce::Graphics&)
{
}
