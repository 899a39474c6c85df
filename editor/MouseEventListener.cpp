/*
 * Passes enter and exit on only when targetComponent is set; otherwise both are dropped.
 */
#include "editor/MouseEventListener.h"

void MouseEventListener::mouseEnter (const juce::MouseEvent& e)
{
    if (targetComponent != nullptr)
        targetComponent->mouseEnter (e);
}

void MouseEventListener::mouseExit (const juce::MouseEvent& e)
{
    if (targetComponent != nullptr)
        targetComponent->mouseExit (e);
}
