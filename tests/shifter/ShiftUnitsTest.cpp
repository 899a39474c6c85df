/*
 * Checks shiftUnits::frameSizeFor one hertz either side of 48 and 96 kHz: 2048 up to 48 kHz, 4096
 * up to 96 kHz, and 8192 above that or for a not-a-number rate.
 */
#include "shifter/ShiftUnits.h"

#include <cmath>
#include <gtest/gtest.h>

TEST (ShiftUnits, FrameSizeFollowsTheSampleRate)
{
    struct Case
    {
        float rate;
        int n;
    };
    const Case cases[] = {
        { 8000.0f, 2048 },
        { 44100.0f, 2048 },
        { 48000.0f, 2048 },
        { 48001.0f, 4096 },
        { 96000.0f, 4096 },
        { 96001.0f, 8192 },
        { 192000.0f, 8192 },
        { std::nanf (""), 8192 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (shiftUnits::frameSizeFor (c.rate), c.n);
    }
}
