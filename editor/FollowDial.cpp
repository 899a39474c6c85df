#include "editor/FollowDial.h"

#include "editor/JuceCompat.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <BinaryData.h>

#include <limits>

namespace
{
    // Value and version text: whitesmoke, faded over the ring and the wheel's disc.
    constexpr float valueOpacity = 0.4f;
    constexpr float versionOpacityPerTick = 0.02f; // the line fades out over its last 30 ticks
    constexpr float versionOpacityMax = 0.6f;

    // Text heights as shares of the dial's height.
    constexpr float valueHeightShare = 1.0f / 6.0f;
    constexpr float versionHeightShare = 1.0f / 12.0f;

    // The plug-in's version as the version line writes it; the same as the VERSION
    // file, which gives the plug-in formats theirs.
    constexpr const char* versionText = "5.3.1";

    // The format names the version line shows; other formats leave the name empty.
    juce::String formatName (juce::AudioProcessor::WrapperType type)
    {
        switch (type)
        {
            case juce::AudioProcessor::wrapperType_VST:
                return "VST";
            case juce::AudioProcessor::wrapperType_VST3:
                return "VST3";
            case juce::AudioProcessor::wrapperType_AudioUnit:
                return "AU";
            case juce::AudioProcessor::wrapperType_AAX:
                return "AAX";
            default:
                return {};
        }
    }

    // The ring picture is transparent inside and outside its ring. Drawing it turned
    // costs some 10 ns a pixel in the software renderer, so paint clips the draw to
    // the ring: the radii (picture pixels, from its centre) between which it has
    // ink, found once, widened by a margin that keeps resampled edge pixels whole.
    juce::Range<float> inkedRadii (const juce::Image& picture)
    {
        constexpr float margin = 2.0f;
        if (! picture.isValid())
            return {};

        const juce::Point<float> centre { (float) picture.getWidth() / 2.0f, (float) picture.getHeight() / 2.0f };
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        float inner = std::numeric_limits<float>::max(), outer = 0.0f;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                {
                    const float r = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
                    inner = juce::jmin (inner, r);
                    outer = juce::jmax (outer, r);
                }
        if (outer == 0.0f)
            return {};
        return { juce::jmax (0.0f, inner - margin), outer + margin };
    }

    const Wheel& shownWheel (const TarvendaleAudioProcessor& processor, int wheelIndex)
    {
        return wheelIndex == 1 ? processor.timbWheel : processor.mainWheel;
    }
} // namespace

//==============================================================================
// Set-up (may allocate)

FollowDial::FollowDial()
{
    // the heights are set at each paint
    valueFont = JuceCompat::makeFont (typefaces->display, 12.0f);
    versionFont = JuceCompat::makeFont (typefaces->noto, 12.0f);
    followImage = juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
    inkedRing = inkedRadii (followImage);
    startTimer (tickMs);
}

void FollowDial::setPluginInfo (TarvendaleAudioProcessor* processor, int newWheelIndex)
{
    audioProcessor = processor;
    wheelIndex = newWheelIndex;
    if (processor != nullptr)
    {
        const auto name = formatName (processor->wrapperType);
        if (name.isNotEmpty())
            wrapperName = name;
    }
    bitness = "64";
}

//==============================================================================
// Message thread

void FollowDial::timerCallback()
{
    if (audioProcessor == nullptr)
        return;

    // An idle window should cost next to nothing: the dial repaints only when its
    // picture changes (the followed position or range moved, or the version line
    // is fading or has just gone), not at every tick.
    const auto& wheel = shownWheel (*audioProcessor, wheelIndex);
    const float position = (float) wheel.position.load();
    const float range = (float) wheel.rangeSemitones.load();
    const bool versionLineChanges = versionCountdown > 0 && versionCountdown <= versionLineFirstTick;

    if (position != shownPosition || range != shownRange || versionLineChanges)
        repaint();

    shownPosition = position;
    shownRange = range;

    if (versionCountdown > 0)
        --versionCountdown;
}

void FollowDial::paint (juce::Graphics& g)
{
    if (audioProcessor == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();

    paintRing (g, bounds);

    // The followed shift in semitones; positions outside 0..1 are shown as they are.
    const float semitones = (float) shownWheel (*audioProcessor, wheelIndex).rangeSemitones.load() * (shownPosition - 0.5f);
    g.setFont (valueFont.withHeight (h * valueHeightShare));
    g.setColour (juce::Colours::whitesmoke);
    g.setOpacity (valueOpacity);
    g.drawText (juce::String (semitones, 2), juce::Rectangle<float> (0.1f * w, 0.375f * h, 0.8f * w, 0.25f * h),
                juce::Justification::centred, true);

    if (versionCountdown > 0 && versionCountdown < versionLineFirstTick)
        paintVersionLine (g, w, h);
}

void FollowDial::paintRing (juce::Graphics& g, juce::Rectangle<float> bounds) const
{
    if (! followImage.isValid())
        return;

    // The ring turns about its own centre, then stretches over the dial, so its
    // marker points where the wheel's pointer would for the followed position.
    const auto start = rotaryParameters.startAngleRadians;
    const auto end = rotaryParameters.endAngleRadians;
    const float angle = start + shownPosition * (end - start);
    const float imageWidth = (float) followImage.getWidth();
    const float imageHeight = (float) followImage.getHeight();
    const float sx = bounds.getWidth() / imageWidth, sy = bounds.getHeight() / imageHeight;
    const auto transform = juce::AffineTransform::rotation (angle, imageWidth / 2.0f, imageHeight / 2.0f).scaled (sx, sy);

    // Only the band with ink is drawn; turning keeps its circles, the stretch
    // makes them ellipses.
    juce::Path band;
    for (float radius : { inkedRing.getEnd(), inkedRing.getStart() })
        band.addEllipse (juce::Rectangle<float> (2.0f * radius * sx, 2.0f * radius * sy).withCentre (bounds.getCentre()));
    band.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState unclipped (g);
    g.reduceClipRegion (band);
    g.drawImageTransformed (followImage, transform, false);
}

void FollowDial::paintVersionLine (juce::Graphics& g, float w, float h) const
{
    g.setColour (juce::Colours::whitesmoke);
    g.setOpacity (juce::jmin ((float) versionCountdown * versionOpacityPerTick, versionOpacityMax));
    g.setFont (versionFont.withHeight (h * versionHeightShare));
    const auto text = wrapperName + " " + bitness + " bit  v." + versionText;
    g.drawText (text, juce::Rectangle<float> (w / 2.0f - w / 3.0f, h / 2.0f, 2.0f * w / 3.0f, 0.25f * h),
                juce::Justification::centred, true);
}
