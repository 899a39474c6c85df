#pragma once

// Host side only (tarvendale_juce_host). Two records that the host allocates and
// the plug-in fills are declared shorter by Debian's fst than hosts allocate
// them, so a plug-in writing its full record overruns the host's memory:
// - the speaker arrangement: fst gives `speakers` as an open array (sizeof 8
//   bytes), while JUCE's VST2 hosting code sizes its copies for eight speakers
//   and writes the channels into them;
// - the pin properties: fst stops after the 8-byte short label, while hosts
//   pass a 128-byte record (48 reserved bytes follow) and JUCE's VST2 client
//   writes the short label with its terminating zero, one byte past it.
// Here fst's two types are renamed out of the way and declared again at full
// size; the leading fields keep fst's layout, so plug-ins see the same records.
//
// JUCE includes this inside its own namespace Vst2, like the original header.

#ifndef FST2VST
#define FST2VST 1
#endif

#define VstSpeakerArrangement FstOpenSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/vst2.x/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

struct VstSpeakerArrangement
{
    int type; // kSpeakerArr... of the whole arrangement
    int numChannels;
    VstSpeakerProperties speakers[8]; // eight is what JUCE's host code allocates for
};

struct VstPinProperties
{
    char label[64];
    int flags; // kVstPin... flags
    int arrangementType;
    char shortLabel[8];
    char reserved[48]; // unused; makes the record the 128 bytes hosts pass
};

static_assert (sizeof (VstSpeakerArrangement) == 2 * sizeof (int) + 8 * sizeof (VstSpeakerProperties),
               "the arrangement must keep fst's header layout");
static_assert (sizeof (VstPinProperties) == 128, "hosts pass pin properties of 128 bytes");
