#pragma once

// The two typefaces compiled into the plug-in, decoded once and shared by every
// user in the process: hold a juce::SharedResourcePointer<EmbeddedTypefaces>;
// the faces live while any holder does. Message thread.
//
// noto:    Noto Sans JP Medium, the face of every plain text of the window
//          (numbers, buttons, boxes, menus, help texts, title bars). Every look-
//          and-feel takes it as its default sans-serif face, so no machine font
//          ever reaches the plug-in's drawing (a Linux machine may have none).
// display: the wide display face of values and typed entries.

#include <juce_gui_basics/juce_gui_basics.h>

class EmbeddedTypefaces
{
public:
    EmbeddedTypefaces(); // [message]

    juce::Typeface::Ptr noto;
    juce::Typeface::Ptr display;

    // Makes `noto` the default sans-serif face of a look-and-feel.
    void applyTo (juce::LookAndFeel& lookAndFeel) const; // [message]

private:
    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};
