#pragma once

// The plug-in's own window as a host shows it: the editor of a hosted plug-in
// alone in a top-level window of the desktop, and the few steps the window
// checks and the picture tool share. Message thread, under an X server.

#include "host/HostedPlugin.h"

#include <memory>

struct PluginWindow
{
    PluginWindow (juce::AudioPluginInstance& plugin, juce::Point<int> screenTopLeft);
    ~PluginWindow();

    // Runs the message loop until the window has this size; the milliseconds
    // that took, or -1 after limitMs.
    int millisecondsUntilSize (int width, int height, int limitMs);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Hands the plug-in its own current state back with the saved window height
// changed from one three-digit height to another, as a host restores a
// project; false when the state holds no such height.
bool restoreWithHeight (HostedPlugin& host, bool vst3, int fromHeight, int toHeight);
