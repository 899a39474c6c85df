// TarvendaleAudioProcessor: the saved state. One XML element "TARVENDALEVERSION"
// holds the editor height and every parameter's normalised value, in JUCE's
// binary XML wrapping: magic number, text length, UTF-8 text, a zero byte.
// The bytes come from the host and may be damaged or hostile: whatever they
// hold, a restore never crashes and never lets a bad value through.

#include "processor/TarvendaleAudioProcessor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
    const char* const stateTag = "TARVENDALEVERSION";
    const char* const heightAttribute = "uiHeight";

    // The editor window's height limits; a saved height outside them is
    // treated as unset (0), which opens the window at its default height.
    constexpr int minimumEditorHeight = 320;
    constexpr int maximumEditorHeight = 578;

    // JUCE's binary XML wrapping (copyXmlToBinary): magic number and text length,
    // both 32-bit little-endian, then the text.
    constexpr juce::uint32 xmlMagicNumber = 0x21324356;
    constexpr int headerBytes = 8;

    // Like getXmlFromBinary, but the text is checked to be valid UTF-8 before
    // JUCE decodes it: its decoder would read past the end of a buffer that
    // stops inside a multi-byte sequence.
    std::unique_ptr<juce::XmlElement> unwrapState (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= headerBytes)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagicNumber)
            return {};

        const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (storedLength <= 0)
            return {};

        const char* text = bytes + headerBytes;
        const auto available = (size_t) juce::jmin (sizeInBytes - headerBytes, storedLength);
        const auto length = (int) strnlen (text, available);

        if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        // JUCE's parser returns an element cut off between two attributes as if
        // it were whole; a state must end with its closing bracket.
        const auto xmlText = juce::String::fromUTF8 (text, length).trimEnd();
        if (! xmlText.endsWithChar ('>'))
            return {};

        return juce::parseXML (xmlText);
    }

    // The number in an attribute's text, or nothing when the text is not one
    // number. Parsed here rather than by JUCE, whose parser overflows on long
    // digit runs and reads "nan" and "inf" as numbers.
    template <typename Number>
    std::optional<Number> parseNumber (const juce::String& attributeText)
    {
        const auto trimmed = attributeText.trim();
        const char* begin = trimmed.toRawUTF8();
        const char* end = begin + std::strlen (begin);

        Number value {};
        const auto [stop, error] = std::from_chars (begin, end, value);
        if (error != std::errc() || stop != end)
            return std::nullopt;
        return value;
    }

    // The saved height, 0 when missing, damaged or outside the editor's limits.
    int readHeight (const juce::XmlElement& xml)
    {
        const auto height = parseNumber<int> (xml.getStringAttribute (heightAttribute, "0"));
        if (! height.has_value())
            return 0;

        const int h = *height;
        return (h >= minimumEditorHeight && h <= maximumEditorHeight) ? h : 0;
    }

    // A parameter's saved normalised value, or its current one when the
    // attribute is missing, not a number, not finite or outside 0..1.
    float readNormalised (const juce::XmlElement& xml, const juce::String& parameterID, float current)
    {
        if (! xml.hasAttribute (parameterID))
            return current;

        const auto value = parseNumber<double> (xml.getStringAttribute (parameterID));
        if (! value.has_value() || ! std::isfinite (*value) || *value < 0.0 || *value > 1.0)
            return current;

        return (float) *value;
    }
}

//==============================================================================
// Host thread

void TarvendaleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    xml.setAttribute (heightAttribute, uiHeight);

    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (withID->paramID, (double) withID->getValue());

    copyXmlToBinary (xml, destData);
}

// Neither the editor nor the wheels are touched here: a host may restore on any
// thread, also while blocks run. The stored height and sizeChanged reach the
// editor through its timer on the message thread; the wheels reload from the
// parameters at the start of the next block (or at preparation, whichever
// comes first), so the restored state is heard from that block on.
void TarvendaleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = unwrapState (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    uiHeight = readHeight (*xml);
    sizeChanged = true;

    // Range parameters come first, so the saved wheel values win over the
    // rescaling that a range change applies to them.
    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            withID->setValueNotifyingHost (readNormalised (*xml, withID->paramID, withID->getValue()));

    pendingReload.store (true);
}
