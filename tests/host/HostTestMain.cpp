// Entry point of the host-level tests: JUCE's message system is started once,
// and the test thread is its message thread, as in a host. JUCE's VST2 host
// logs every load through juce::Logger; that chatter is dropped.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XServerSetup.h"

namespace
{
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XServerSetup::prepareForJuce();
    juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    const auto result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
