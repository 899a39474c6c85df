#pragma once

// The two VST2 preset-chunk records that JUCE's VST3 wrapper needs when its
// VST3 plug-in stands in for a VST2 one (JUCE_VST3_CAN_REPLACE_VST2): it writes
// a bank header in front of the state it saves and reads the chunk out of a
// bank that a host saved for the VST2 plug-in. Written for this project from
// the record layout of the public .fxb/.fxp file format (32-bit big-endian
// fields, a 160-byte bank header ahead of an opaque chunk); Debian's VST2
// headers lack it. JUCE includes this file inside its own namespace, so it
// includes nothing itself.

static_assert (sizeof (int) == 4, "preset chunk fields are 32 bits wide");

// One program: header, name, then its parameters or an opaque chunk.
struct fxProgram
{
    int chunkMagic; // 'CcnK'
    int byteSize; // size of this record after byteSize
    int fxMagic; // 'FxCk' (parameters) or 'FPCh' (opaque chunk)
    int version;
    int fxID; // the plug-in's unique ID
    int fxVersion; // the plug-in's version
    int numParams;
    char prgName[28];

    union
    {
        float params[1]; // numParams values follow
        struct
        {
            int size; // chunk size in bytes
            char chunk[1]; // size bytes follow
        } data;
    } content;
};

// A bank: header, reserved space, then its programs or an opaque chunk.
struct fxBank
{
    int chunkMagic; // 'CcnK'
    int byteSize; // size of this record after byteSize
    int fxMagic; // 'FxBk' (programs) or 'FBCh' (opaque chunk)
    int version; // 1 or 2
    int fxID; // the plug-in's unique ID
    int fxVersion; // the plug-in's version
    int numPrograms;
    int currentProgram; // version 2 only
    char future[124]; // reserved, zero

    union
    {
        fxProgram programs[1]; // numPrograms records follow
        struct
        {
            int size; // chunk size in bytes
            char chunk[1]; // size bytes follow, from byte 160 of the bank
        } data;
    } content;
};
