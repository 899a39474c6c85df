#pragma once

// Host side only (tarvendale_juce_host): Debian's fst declares the speaker
// arrangement's `speakers` as an open array, so sizeof is 8 bytes, while JUCE's
// VST2 hosting code sizes its copies as if the array held eight entries and
// writes the channels into them: a stereo plug-in would overrun an 8-byte heap
// block. Here fst's type is renamed out of the way and the arrangement is
// declared again with room for eight speakers; the layout of the leading
// fields is unchanged, so plug-ins see the same structure.
//
// JUCE includes this inside its own namespace Vst2, like the original header.

#ifndef FST2VST
 #define FST2VST 1
#endif

#define VstSpeakerArrangement FstOpenSpeakerArrangement
#include <pluginterfaces/vst2.x/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;                          // kSpeakerArr... of the whole arrangement
    int numChannels;
    VstSpeakerProperties speakers[8];  // eight is what JUCE's host code allocates for
};

static_assert (sizeof (VstSpeakerArrangement) == 2 * sizeof (int) + 8 * sizeof (VstSpeakerProperties),
               "the arrangement must keep fst's header layout");
