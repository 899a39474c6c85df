#pragma once

// Reads the few facts of a TrueType file that the tests check and JUCE does not
// expose: whether the character map has a glyph for a character (JUCE quietly
// draws a missing one with the .notdef box or a fallback typeface), the font
// revision and the weight class. Bounds-checked: a short or odd file reads as
// "not found".

#include <cstdint>
#include <cstring>
#include <string>

class TrueTypeTables
{
public:
    TrueTypeTables (const void* fileData, size_t fileSize)
        : data (static_cast<const uint8_t*> (fileData)), size (fileSize)
    {
    }

    // The glyph index of a character in the Windows Unicode BMP map (format 4),
    // 0 when the font has none.
    int glyphFor (uint32_t character) const
    {
        const size_t cmap = findTable ("cmap");
        if (cmap == 0 || character > 0xffff)
            return 0;
        const size_t subtable = findUnicodeSubtable (cmap);
        if (subtable == 0 || u16 (subtable) != 4)
            return 0;

        const size_t segCount = u16 (subtable + 6) / 2;
        const size_t ends = subtable + 14;
        const size_t starts = ends + 2 * segCount + 2;
        const size_t deltas = starts + 2 * segCount;
        const size_t rangeOffsets = deltas + 2 * segCount;
        for (size_t i = 0; i < segCount; ++i)
        {
            if (character > u16 (ends + 2 * i))
                continue;
            const uint32_t start = u16 (starts + 2 * i);
            if (character < start)
                return 0;
            const uint32_t rangeOffset = u16 (rangeOffsets + 2 * i);
            if (rangeOffset == 0)
                return (int) ((character + u16 (deltas + 2 * i)) & 0xffff);
            const uint32_t glyph = u16 (rangeOffsets + 2 * i + rangeOffset + 2 * (character - start));
            return glyph == 0 ? 0 : (int) ((glyph + u16 (deltas + 2 * i)) & 0xffff);
        }
        return 0;
    }

    // 'head' fontRevision, a 16.16 fixed-point number (2.004 for version 2.004).
    double fontRevision() const
    {
        const size_t head = findTable ("head");
        return head == 0 ? 0.0 : (double) u32 (head + 4) / 65536.0;
    }

    // 'OS/2' usWeightClass: 400 regular, 500 medium, ...
    int weightClass() const
    {
        const size_t os2 = findTable ("OS/2");
        return os2 == 0 ? 0 : u16 (os2 + 4);
    }

private:
    uint32_t u16 (size_t at) const { return at + 2 <= size ? (uint32_t) (data[at] << 8 | data[at + 1]) : 0; }
    uint32_t u32 (size_t at) const { return at + 4 <= size ? (u16 (at) << 16 | u16 (at + 2)) : 0; }

    // Offset of a table from the table directory, 0 when absent.
    size_t findTable (const char* tag) const
    {
        constexpr size_t directoryStart = 12, recordSize = 16;
        const size_t tables = u16 (4);
        for (size_t i = 0; i < tables; ++i)
        {
            const size_t record = directoryStart + recordSize * i;
            if (record + recordSize <= size && std::memcmp (data + record, tag, 4) == 0)
                return u32 (record + 8);
        }
        return 0;
    }

    // The Windows Unicode BMP subtable (platform 3, encoding 1) of the cmap.
    size_t findUnicodeSubtable (size_t cmap) const
    {
        constexpr uint32_t windows = 3, unicodeBmp = 1;
        const size_t count = u16 (cmap + 2);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t record = cmap + 4 + 8 * i;
            if (u16 (record) == windows && u16 (record + 2) == unicodeBmp)
                return cmap + u32 (record + 4);
        }
        return 0;
    }

    const uint8_t* data;
    size_t size;
};
