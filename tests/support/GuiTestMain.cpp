// Entry point of the test program that links JUCE's GUI modules: JUCE's
// message system is started once for the whole run.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XServerSetup.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XServerSetup::prepareForJuce();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
