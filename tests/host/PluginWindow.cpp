#include "host/PluginWindow.h"

#include <cstring>

namespace
{
    constexpr int settleBeforeCloseMs = 30;

    // Replaces the first occurrence of one text by another of the same length.
    bool replaceBytes (juce::MemoryBlock& block, const juce::String& from, const juce::String& to)
    {
        const auto length = (size_t) from.getNumBytesAsUTF8();
        if (length != (size_t) to.getNumBytesAsUTF8())
            return false;

        auto* data = static_cast<char*> (block.getData());
        for (size_t i = 0; i + length <= block.getSize(); ++i)
            if (std::memcmp (data + i, from.toRawUTF8(), length) == 0)
            {
                std::memcpy (data + i, to.toRawUTF8(), length);
                return true;
            }
        return false;
    }
} // namespace

PluginWindow::PluginWindow (juce::AudioPluginInstance& plugin, juce::Point<int> screenTopLeft)
    : editor (plugin.createEditorIfNeeded())
{
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (screenTopLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
}

// JUCE's host side answers a resize of the plug-in's X window with a call it
// posts to itself holding a plain pointer to the window: those calls must run
// before the window goes, so the message loop settles first.
PluginWindow::~PluginWindow()
{
    if (editor == nullptr)
        return;

    HostedPlugin::runMessageLoop (settleBeforeCloseMs);
    editor->removeFromDesktop();
    HostedPlugin::runMessageLoop (settleBeforeCloseMs);
}

int PluginWindow::millisecondsUntilSize (int width, int height, int limitMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (editor->getWidth() != width || editor->getHeight() != height)
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > limitMs)
            return -1;
        HostedPlugin::runMessageLoop (5);
    }
    return (int) (juce::Time::getMillisecondCounter() - start);
}

bool restoreWithHeight (HostedPlugin& host, bool vst3, int fromHeight, int toHeight)
{
    const auto from = "uiHeight=\"" + juce::String (fromHeight) + "\"";
    const auto to = "uiHeight=\"" + juce::String (toHeight) + "\"";

    juce::MemoryBlock state;
    host.plugin().getStateInformation (state);

    // JUCE's VST3 host keeps the plug-in's bytes in base64 inside XML of its
    // own; the VST2 chunk holds them as they are.
    if (vst3)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return false;

        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        if (! replaceBytes (componentState, from, to))
            return false;

        component->deleteAllTextElements();
        component->addTextElement (componentState.toBase64Encoding());
        state.reset();
        juce::AudioProcessor::copyXmlToBinary (*outer, state);
    }
    else if (! replaceBytes (state, from, to))
    {
        return false;
    }

    host.plugin().setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
