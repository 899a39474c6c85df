/*
 * Paints the editor's whole static face into one opaque image, layer over layer in a fixed order.
 * paint() first fills both panel halves pixel by pixel, then draws the seam, boxes and captions
 * through a Graphics. Next come the wheels, knobs, mixer, sockets and keyboard, and last the
 * timbre tab and outer edges on top. A Half carries the horizontal offset and colours that let the
 * same routines paint both the pitch and the timbre half. Round parts are coloured by shadeRound
 * through lambdas taking a radius r and an angle a, where a of 0 points straight up; flat parts
 * use Graphics fills with translucent white or black for light and shade.
 */
#include "BackgroundPainter.h"

#include <cmath>

#include "FaceLayout.h"
#include "Shading.h"

namespace face
{
    namespace
    {
        // Used only for the quarter turn of the timbre tab's caption.
        constexpr float pi = juce::MathConstants<float>::pi;

        // Seeds of the grain tables: any fixed values; they only make the grain repeatable.
        constexpr int panelSeed = 1201;
        // Both halves pass this same seed, so the two puck tracks carry identical grain.
        constexpr int rimSeed = 1301;
        // Knob i on either half uses knobSeed + i, so matching knobs on both halves share grain;
        // the mixer uses knobSeed + 10, clear of the three knob seeds.
        constexpr int knobSeed = 1401;

        // Opacities (0..1) of the light and shade laid over flat colours, tuned by eye.
        constexpr float plateLight = 0.16f, plateShade = 0.3f; // one-pixel bevel of a raised plate
        constexpr float engravedShade = 0.45f; // dark side of an engraved line
        constexpr float keyTopShade = 0.3f, keyTopShadeBelow = 0.14f; // the frame's shadow across a key's top
        constexpr float keyLipLight = 0.3f, keyFrontShade = 0.22f; // a white key's rounded front edge
        // The lit lip row sits this far above the key's bottom, leaving room for the darkened
        // bottom row drawn beneath it.
        constexpr float keyLipFromBottom = 3.0f; // pixels
        constexpr float blackKeyCastShade = 0.25f; // beside a black key, on its white neighbour
        constexpr float blackKeyFrontLift = 1.6f; // brightness of a black key's front face
        constexpr float blackKeyFrontHeight = 3.0f; // pixels
        constexpr float recessLipLight = 0.14f;

        // Also the inset that stops bevel and lip lines short of the rounded corners.
        constexpr float boxCorner = 3.0f;
        constexpr float captionGap = 3.0f; // between a box and its caption strip
        constexpr float knobCaptionGap = 2.0f; // between a knob's rim and its caption
        constexpr float knobCaptionHeight = 20.0f;

        // Built once as a path so the same shape serves both the drop shadow and the fill.
        juce::Path roundedBox (juce::Rectangle<float> box, float corner)
        {
            juce::Path p;
            p.addRoundedRectangle (box, corner);
            return p;
        }

        juce::Path circle (juce::Point<float> centre, float radius)
        {
            juce::Path p;
            // addEllipse wants a top-left corner and a size, so the centre and radius are
            // converted.
            p.addEllipse (centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
            return p;
        }

        // A one-pixel light edge along the top and left and a dark one along the
        // bottom and right: a plate lit from above.
        void bevelEdges (juce::Graphics& g, juce::Rectangle<float> box, float light, float dark)
        {
            g.setColour (juce::Colours::white.withAlpha (light));
            // Each line is shortened by boxCorner at both ends so it stops where the corner starts
            // to curve; a 100-pixel-wide box gets a 94-pixel top line.
            g.fillRect (box.withHeight (1.0f).reduced (boxCorner, 0.0f));
            g.fillRect (box.withWidth (1.0f).reduced (0.0f, boxCorner));
            g.setColour (juce::Colours::black.withAlpha (dark));
            g.fillRect (box.withTop (box.getBottom() - 1.0f).reduced (boxCorner, 0.0f));
            g.fillRect (box.withLeft (box.getRight() - 1.0f).reduced (0.0f, boxCorner));
        }
    } // namespace

    // Only a reference is kept, so the fonts must outlive the painter.
    BackgroundPainter::BackgroundPainter (const FaceFonts& fontsToUse)
        : fonts (fontsToUse)
    {
    }

    juce::Image BackgroundPainter::paint() const
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        // Fields go in Half's order: offset, wheelCentre, disc, ring, panelBottom.
        const Half halves[] = { { 0.0f, pitchWheelCentre, discPitch, ringPitch, panelBottomPitch },
                                { halfOffset, timbreWheelCentre, discTimbre, ringTimbre, panelBottomTimbre } };

        // paintPanel writes pixels through BitmapData, so it runs before any Graphics is opened on
        // the image.
        for (auto& half : halves)
            paintPanel (image, half);
        {
            // Scoped so this Graphics is gone before the wheel, knob and socket painters write
            // pixels directly.
            juce::Graphics g (image);
            paintSeam (g);
            for (auto& half : halves)
                paintBoxes (g, half);
            paintInfoAndMidi (g);
        }
        for (auto& half : halves)
        {
            // The wheel's recess is centred where paintKnobs then places the knob of index 1, so
            // the knob is painted over it.
            paintWheel (image, half);
            paintKnobs (image, half);
        }
        paintMixer (image);
        paintSockets (image);
        paintKeyboard (image);
        {
            // A fresh Graphics for the last layers, so the tab and the outer edges lie over
            // everything painted before them.
            juce::Graphics g (image);
            paintTimbreTab (g);
            paintEdges (g);
        }
        return image;
    }

    //==============================================================================
    void BackgroundPainter::paintPanel (juce::Image& image, const Half& half) const
    {
        // A vertical gradient with a faint horizontal brushing: each row gets its
        // own small offset, each pixel a smaller one (about +-1.5 levels in all).
        constexpr float rowGrainLevels = 1.0f;
        // The row table has one entry per row; adding the integer offset to the seed gives each
        // half its own grain.
        constexpr float pixelGrainLevels = 0.6f;
        const auto rowGrain = makeGrain (panelSeed + (int) half.offset, height, 0);
        juce::Random pixelGrain (panelSeed + 1 + (int) half.offset);

        // writeOnly, because every pixel of the half is set without reading the cleared image.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const int left = (int) half.offset;
        // Integer division: each half spans width / 2 columns from its offset.
        const int right = left + width / 2;
        for (int y = 0; y < height; ++y)
        {
            // t runs from 0 on the top row to 1 on the bottom; height must be above 1, or this
            // divides by zero.
            const float t = (float) y / (float) (height - 1);
            const float grainOfRow = rowGrain[(size_t) y] * rowGrainLevels;
            for (int x = left; x < right; ++x)
            {
                // nextFloat lies in [0, 1), so the pixel term lies in [-0.6, 0.6). Values are
                // drawn row by row, so changing the loop order changes the grain.
                const float grain = grainOfRow + (pixelGrain.nextFloat() * 2.0f - 1.0f) * pixelGrainLevels;
                auto channel = [&] (juce::uint8 top, juce::uint8 bottom)
                {
                    // Linear blend plus grain, rounded and clamped to 0..255; for top 200, bottom
                    // 100, t 0.5 and grain 0.7, v is 150.7 and the channel 151.
                    const float v = (float) top + ((float) bottom - (float) top) * t + grain;
                    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
                };
                pixels.setPixelColour (x, y, juce::Colour (channel (panelTop.getRed(), half.panelBottom.getRed()), channel (panelTop.getGreen(), half.panelBottom.getGreen()), channel (panelTop.getBlue(), half.panelBottom.getBlue())));
            }
        }
    }

    void BackgroundPainter::paintSeam (juce::Graphics& g) const
    {
        // a soft shade either side, then the dark and the light line
        constexpr float shadeOpacity = 0.18f;
        // The soft shade is the column left of the dark line; the light line gets its soft
        // half-strength partner in the column to its right.
        g.setColour (juce::Colours::black.withAlpha (shadeOpacity));
        g.fillRect ((float) seamDarkX - 1.0f, 0.0f, 1.0f, (float) height);
        g.setColour (juce::Colours::white.withAlpha (shadeOpacity * 0.5f));
        g.fillRect ((float) seamLightX + 1.0f, 0.0f, 1.0f, (float) height);
        g.setColour (seamDark);
        g.fillRect ((float) seamDarkX, 0.0f, 1.0f, (float) height);
        g.setColour (seamLight);
        g.fillRect ((float) seamLightX, 0.0f, 1.0f, (float) height);
    }

    void BackgroundPainter::paintEdges (juce::Graphics& g) const
    {
        // The vertical strips start at y 1 and run height - 2 rows, so no corner pixel takes both
        // a row and a column fill.
        constexpr float light = 0.22f, dark = 0.45f;
        g.setColour (juce::Colours::white.withAlpha (light));
        g.fillRect (0.0f, 0.0f, (float) width, 1.0f);
        g.fillRect (0.0f, 1.0f, 1.0f, (float) height - 2.0f);
        g.setColour (juce::Colours::black.withAlpha (dark));
        g.fillRect (0.0f, (float) height - 1.0f, (float) width, 1.0f);
        g.fillRect ((float) width - 1.0f, 1.0f, 1.0f, (float) height - 2.0f);
    }

    //==============================================================================
    void BackgroundPainter::paintBox (juce::Graphics& g, juce::Rectangle<float> box) const
    {
        // The shadow is drawn first, 3 pixels down, so the plate covers the part that falls under
        // it.
        constexpr float shadowOpacity = 0.55f;
        constexpr int shadowBlur = 4;
        const auto shape = roundedBox (box, boxCorner);
        dropShadow (g, shape, shadowOpacity, shadowBlur, { 0, 3 });
        g.setColour (slate);
        g.fillPath (shape);
        bevelEdges (g, box, plateLight, plateShade);
    }

    void BackgroundPainter::paintCaptionStrip (juce::Graphics& g, juce::Rectangle<float> strip, const juce::String& text) const
    {
        // A caption strip is itself a raised plate, with the text drawn on it.
        paintBox (g, strip);
        drawCaption (g, fonts.caption, captionHeight, text, strip, captionColour);
    }

    void BackgroundPainter::paintBoxes (juce::Graphics& g, const Half& half) const
    {
        // The pitch half is told apart by its zero offset.
        const bool pitch = half.offset == 0.0f;
        const std::pair<juce::Rectangle<float>, const char*> boxes[] = { { pitch ? rangeBox : rangeBoxTimbre, "Range" },
                                                                         { pitch ? snapBox : snapBoxTimbre, "Snap" } };
        for (auto& [box, caption] : boxes)
        {
            paintBox (g, box);
            // The strip is centred under the box, captionGap below it; for a box centred at x 100,
            // the strip spans 100 - captionStripHalfWidth to 100 + captionStripHalfWidth.
            const juce::Rectangle<float> strip (box.getCentreX() - captionStripHalfWidth, box.getBottom() + captionGap, 2 * captionStripHalfWidth, captionStripHeight);
            paintCaptionStrip (g, strip, caption);
        }
    }

    void BackgroundPainter::paintInfoAndMidi (juce::Graphics& g) const
    {
        paintBox (g, infoBox);
        paintCaptionStrip (g, infoStrip, "info");
        paintCaptionStrip (g, midiStrip, "MIDI");
        // The MIDI box is painted after its strip, the reverse of the info order, so where the two
        // meet the box's shadow and plate lie over the strip.
        paintBox (g, midiBox);
    }

    //==============================================================================
    void BackgroundPainter::paintWheel (juce::Image& image, const Half& half) const
    {
        {
            constexpr float shadowOpacity = 0.6f;
            constexpr int shadowBlur = 9;
            // This Graphics is closed before shadeRound writes pixels directly.
            juce::Graphics g (image);
            // The shadow follows the outermost band, ringRadius, and falls 6 pixels down.
            dropShadow (g, circle (half.wheelCentre, ringRadius), shadowOpacity, shadowBlur, { 0, 6 });
        }
        paintWheelRings (image, half);
        paintDisc (image, half);
        paintRecess (image, { knobCentresX[1] + half.offset, knobCentreY });
    }

    // Four concentric bands are shaded from the outside in: the glossy ring, a near-black line,
    // the turned puck track, then the black ring around the disc.
    void BackgroundPainter::paintWheelRings (juce::Image& image, const Half& half) const
    {
        const auto c = half.wheelCentre;

        // glossy outer ring: a rounded tube lit from above with a clear-coat highlight
        const auto ringBase = half.ring;
        shadeRound (image, c, lineRadius, ringRadius, [ringBase] (float r, float a)
                    {
                        constexpr float tubeSlope = 0.75f; // slope at the tube's edges
                        constexpr float glossGain = 0.55f, glossExponent = 3.0f;
                        // u is 0 at the ring's inner edge and 1 at its outer, so the slope runs
                        // from -0.75 through 0 at the middle to +0.75, the profile of a tube.
                        const float u = (r - lineRadius) / (ringRadius - lineRadius);
                        const float slope = tubeSlope * (2.0f * u - 1.0f);
                        return shade (ringBase, Lighting::diffuse (a, slope), glossGain * Lighting::specular (a, slope, glossExponent)); });

        shadeRound (image, c, rimRadius, lineRadius, [] (float, float)
                    { return nearBlack; });

        // the puck's track: turned metal with a raised bevel at both edges and a
        // faint anisotropic sheen (zero at the top, bottom and sides)
        const auto grain = makeGrain (rimSeed, (int) (rimRadius * 8.0f) + 1, 2);
        // The grain table holds 8 entries per pixel of radius, plus one so that r equal to
        // rimRadius stays in range; with rimRadius 100 there are 801 entries, and r of 100 reads
        // index 800.
        shadeRound (image, c, followRadius, rimRadius, [&grain] (float r, float a)
                    {
                        constexpr float bevelSlope = 0.7f, grainDepth = 0.025f, sheenDepth = 0.05f;
                        constexpr float glossGain = 0.3f, glossExponent = 3.0f;
                        const float u = (r - followRadius) / (rimRadius - followRadius);
                        // The first term ramps up near the outer edge and the second is nonzero
                        // only near the inner edge, so the slope is negative inside, positive
                        // outside and flat across the middle.
                        const float slope = bevelSlope * (smoothStep (0.82f, 0.97f, u) - (1.0f - smoothStep (0.03f, 0.18f, u)));
                        const float texture = 1.0f + grain[(size_t) (r * 8.0f)] * grainDepth + sheenDepth * std::sin (2.0f * a);
                        return shade (rimColour, Lighting::diffuse (a, slope) * texture, glossGain * Lighting::specular (a, slope, glossExponent)); });

        // black ring under the follow display, its outer edge catching a little light below
        shadeRound (image, c, discRadius, followRadius, [] (float r, float a)
                    {
                        // -cos(a) is positive only in the lower half, so only the lower part of
                        // the outer 3 pixels picks up the lip.
                        const float lip = smoothStep (followRadius - 3.0f, followRadius, r) * std::max (0.0f, -std::cos (a));
                        return shade (nearBlack, 1.0f, 0.08f * lip); });
    }

    void BackgroundPainter::paintDisc (juce::Image& image, const Half& half) const
    {
        // Dark glass: deeper towards the edge, a soft gloss above the middle and a
        // faint glow of light caught near the lower edge. The middle keeps the
        // disc's own colour, where the followed value is written.
        const auto base = half.disc;
        // glow is the colour the lower edge is blended towards.
        const auto glow = shade (base, 3.5f);
        shadeRound (image, half.wheelCentre, 0.0f, discRadius, [base, glow] (float r, float a)
                    {
                        constexpr float edgeDarkening = 0.4f, glowDepth = 0.28f, glossDepth = 0.09f;
                        constexpr float glossCentreY = -50.0f, glossRadiusX = 72.0f, glossRadiusY = 34.0f;
                        auto colour = shade (base, 1.0f - edgeDarkening * smoothStep (76.0f, discRadius, r));

                        // Squared downward component: 1 straight down, 0 at the sides and above.
                        const float below = std::pow (std::max (0.0f, -std::cos (a)), 2.0f);
                        // The reflection builds up between radii 60 and 84 and fades out from 86
                        // to just inside the edge.
                        const float reflection = glowDepth * below * smoothStep (60.0f, 84.0f, r) * (1.0f - smoothStep (86.0f, discRadius - 1.0f, r));
                        colour = colour.interpolatedWith (glow, reflection);

                        // The polar position becomes screen offsets; a of 0 gives dy = -r,
                        // straight up.
                        const float dx = r * std::sin (a), dy = -r * std::cos (a);
                        // e is 1 on an ellipse centred 50 pixels above the centre with half-axes
                        // 72 and 34. Straight up at r 50, e is 0 and the gloss is full; at r 84, e
                        // is 1 and there is none.
                        const float e = juce::square (dx / glossRadiusX) + juce::square ((dy - glossCentreY) / glossRadiusY);
                        return colour.interpolatedWith (juce::Colours::white, glossDepth * (1.0f - smoothStep (0.3f, 1.0f, e))); });
    }

    void BackgroundPainter::paintRecess (juce::Image& image, juce::Point<float> centre) const
    {
        // a round hole: dark floor, shadowed under its upper wall, its lower wall lit
        const juce::Colour floor { 22, 27, 36 };
        shadeRound (image, centre, 0.0f, recessRadius, [floor] (float r, float a)
                    {
                        constexpr float wallSlope = -0.8f, wallWidth = 3.0f, shadowDepth = 0.35f;
                        // The slope reaches -0.8 over the outer 3 pixels: the wall of the hole.
                        const float slope = wallSlope * smoothStep (recessRadius - wallWidth, recessRadius, r);
                        // cos(a) is positive only in the upper half, so only the upper wall is
                        // shadowed, more towards the edge.
                        const float shadow = 1.0f - shadowDepth * std::max (0.0f, std::cos (a)) * smoothStep (20.0f, recessRadius, r);
                        return shade (floor, Lighting::diffuse (a, slope) * shadow); });
    }

    //==============================================================================
    void BackgroundPainter::paintKnob (juce::Image& image, juce::Point<float> centre, float radius, juce::Colour body, int seed) const
    {
        {
            // This Graphics is closed before shadeRound writes the knob's pixels.
            constexpr float shadowOpacity = 0.65f;
            constexpr int shadowBlur = 5;
            juce::Graphics g (image);
            dropShadow (g, circle (centre, radius + 1.0f), shadowOpacity, shadowBlur, { 0, 4 });
        }

        // Brushed metal turned on a lathe: a conical sheen (bright in two opposite
        // directions), fine concentric grain, an edge rounding off into a black rim.
        const auto grain = makeGrain (seed, (int) (radius * 10.0f) + 1, 1);
        // The rim width is given for knobRadius and scaled to this radius; with knobRadius 20,
        // knobRimWidth 2 and a radius of 30, the rim is 3 pixels and rimStart is 27.
        const float rimStart = radius - knobRimWidth * radius / knobRadius;
        const juce::Colour rim { 16, 18, 24 };
        shadeRound (image, centre, 0.0f, radius, [&] (float r, float a)
                    {
                        if (r >= rimStart)
                        {
                            constexpr float glint = 0.3f;
                            const float across = (r - rimStart) / (radius - rimStart);
                            // 1 - |2 * across - 1| is 0 at both rim edges and 1 midway (0.5 at
                            // across 0.25); cos to the fourth keeps the glint near the top.
                            return shade (rim, 1.0f, glint * std::pow (std::max (0.0f, std::cos (a)), 4.0f) * (1.0f - std::abs (2.0f * across - 1.0f)));
                        }
                        constexpr float sheenDepth = 0.22f, ripple = 0.06f, grainDepth = 0.045f, edgeSlope = 0.6f;
                        constexpr float sheenAngle = 0.35f, glossGain = 0.25f, glossExponent = 3.0f;
                        // q runs 0 at the centre to 1 where the rim begins.
                        const float q = r / rimStart;
                        // cos(2(a - 0.35)) peaks twice, at a 0.35 and half a turn later; the
                        // ripple adds six weaker lobes.
                        const float sheen = sheenDepth * std::cos (2.0f * (a - sheenAngle)) + ripple * std::cos (6.0f * a + 0.8f);
                        const float slope = edgeSlope * smoothStep (0.8f, 1.0f, q);
                        // The sheen is kept at 35% at the centre and grows to full at the rim. The
                        // grain index of 10 per pixel matches the table built above.
                        const float texture = 1.0f + sheen * (0.35f + 0.65f * q) + grain[(size_t) (r * 10.0f)] * grainDepth;
                        return shade (body, Lighting::diffuse (a, slope) * texture, glossGain * Lighting::specular (a, slope, glossExponent)); });
    }

    void BackgroundPainter::paintKnobs (juce::Image& image, const Half& half) const
    {
        // There are three captions, so knobCentresX may hold at most three centres.
        const char* captions[] = { "gravity", "inertia", "smooth" };
        for (int i = 0; i < (int) std::size (knobCentresX); ++i)
        {
            const juce::Point<float> centre { knobCentresX[i] + half.offset, knobCentreY };
            paintKnob (image, centre, knobRadius, knobColour, knobSeed + i);
            // Opened after paintKnob has written its pixels and closed each turn, before the next
            // knob is painted directly.
            juce::Graphics g (image);
            const juce::Rectangle<float> box (centre.x - knobRadius, centre.y + knobRadius + knobCaptionGap, 2 * knobRadius, knobCaptionHeight);
            drawCaption (g, fonts.caption, captionHeight, captions[i], box, captionColour);
        }
    }

    void BackgroundPainter::paintMixer (juce::Image& image) const
    {
        paintKnob (image, mixerCentre, mixerRadius, mixerColour, knobSeed + 10);
        juce::Graphics g (image);
        // The caption box has the knob width, 2 * knobRadius, centred on the mixer and placed
        // below the mixer's own rim.
        const juce::Rectangle<float> box (mixerCentre.x - knobRadius, mixerCentre.y + mixerRadius + knobCaptionGap, 2 * knobRadius, knobCaptionHeight);
        drawCaption (g, fonts.caption, captionHeight, "mix", box, captionColour);
    }

    //==============================================================================
    void BackgroundPainter::paintSockets (juce::Image& image) const
    {
        // Both sockets use the same hole and bezel colours.
        const juce::Colour hole { 8, 12, 16 };
        const juce::Colour bezel { 120, 135, 155 };
        for (auto centre : { midiSocketCentre, inputSocketCentre })
            shadeRound (image, centre, 0.0f, socketRadius, [hole, bezel] (float r, float a)
                        {
                            // a bevelled metal edge sloping into the hole: lit along its lower side
                            const float bezelStart = socketRadius - 1.75f, bezelSlope = -0.9f;
                            // Brightness rises from 1.0 at the bezel to 1.6 at the centre; at half
                            // of bezelStart it is 1.3.
                            if (r < bezelStart)
                                return shade (hole, 1.0f + 0.6f * (1.0f - r / bezelStart));
                            return shade (bezel, Lighting::diffuse (a, bezelSlope)); });

        // Opened only after both sockets are shaded pixel by pixel.
        juce::Graphics g (image);
        // an engraved line from the MIDI light down to its caption: light beside dark
        const float top = midiSocketCentre.y + socketRadius + 1.0f;
        // The line starts one pixel below the MIDI socket and ends at the top of the MIDI strip,
        // dark in the column left of centre and light in the centre column.
        const float x = midiSocketCentre.x;
        g.setColour (juce::Colours::black.withAlpha (engravedShade));
        g.fillRect (x - 1.0f, top, 1.0f, midiStrip.getY() - top);
        g.setColour (juce::Colour (190, 202, 218));
        g.fillRect (x, top, 1.0f, midiStrip.getY() - top);

        // A 60-pixel caption box centred on the input socket, 2 pixels below its edge.
        const juce::Rectangle<float> box (inputSocketCentre.x - 30.0f, inputSocketCentre.y + socketRadius + 2.0f, 60.0f, knobCaptionHeight);
        drawCaption (g, fonts.caption, captionHeight, "input", box, captionColour);
    }

    //==============================================================================
    void BackgroundPainter::paintKeyboard (juce::Image& image) const
    {
        // One Graphics serves the whole keyboard, which has no per-pixel shading.
        juce::Graphics g (image);
        constexpr float frameShadowOpacity = 0.6f;
        constexpr int frameShadowBlur = 4;
        const auto frame = roundedBox (keyboardFrame, 2.0f);
        dropShadow (g, frame, frameShadowOpacity, frameShadowBlur, { 0, 3 });
        g.setColour (nearBlack);
        g.fillPath (frame);

        // white keys: the frame's shadow across their tops, a lit front lip at the bottom
        for (int i = 0; i < whiteKeyCount; ++i)
        {
            // Keys step by whiteKeyPitch but are whiteKeyWidth wide, so any difference leaves the
            // near-black frame showing between them.
            const juce::Rectangle<float> key (keysLeft + (float) i * whiteKeyPitch, keysTop, whiteKeyWidth, keysHeight);
            g.setColour (whiteKeyColour);
            g.fillRect (key);
            g.setColour (juce::Colours::black.withAlpha (keyTopShade));
            // Two rows of falling strength, 0.3 then 0.14, make the frame's shadow fade down the
            // key.
            g.fillRect (key.withHeight (1.0f));
            g.setColour (juce::Colours::black.withAlpha (keyTopShadeBelow));
            g.fillRect (key.withTrimmedTop (1.0f).withHeight (1.0f));
            g.setColour (juce::Colours::white.withAlpha (keyLipLight));
            g.fillRect (key.withTop (key.getBottom() - keyLipFromBottom).withHeight (1.0f));
            g.setColour (juce::Colours::black.withAlpha (keyFrontShade));
            g.fillRect (key.withTop (key.getBottom() - 1.0f));
        }

        // black keys: a black edge around a navy top, with a lighter front face
        for (int octave = 0; octave < whiteKeyCount / 7; ++octave)
            for (auto left : blackKeyLefts)
            {
                // Integer division drops a partial octave, so with 15 white keys only 2 octaves
                // get black keys.
                const juce::Rectangle<float> key (keysLeft + (float) octave * octaveWidth + left, keysTop, blackKeyWidth, blackKeyHeight);
                g.setColour (juce::Colours::black.withAlpha (blackKeyCastShade));
                // The cast shade is the one-pixel column just right of the black key, on its white
                // neighbour.
                g.fillRect (key.translated (blackKeyWidth, 0.0f).withWidth (1.0f));
                g.setColour (juce::Colours::black);
                g.fillRect (key);
                // Inset one pixel left and right and trimmed one at the bottom, so the black fill
                // beneath shows as the edge.
                const auto top = key.reduced (1.0f, 0.0f).withTrimmedBottom (1.0f);
                g.setColour (blackKeyColour);
                g.fillRect (top);
                g.setColour (shade (blackKeyColour, blackKeyFrontLift));
                g.fillRect (top.withTop (top.getBottom() - blackKeyFrontHeight));
            }
    }

    //==============================================================================
    void BackgroundPainter::paintTimbreTab (juce::Graphics& g) const
    {
        // The tab is a raised plate like the boxes.
        paintBox (g, timbreTab);

        // "Timbre" reads upwards: the text is laid out level and turned a quarter left
        {
            // Saving the state keeps the rotation from reaching the arrows and the recess.
            juce::Graphics::ScopedSaveState state (g);
            const auto centre = timbreTab.getCentre();
            g.addTransform (juce::AffineTransform::rotation (-pi / 2.0f, centre.x, centre.y));
            // Width and height are swapped, so once the rectangle is turned about the centre it
            // lies over the tab; a 20 by 120 tab gives a 120 by 20 layout box.
            const auto level = juce::Rectangle<float> (timbreTab.getHeight(), timbreTab.getWidth()).withCentre (centre);
            drawCaption (g, fonts.caption, captionHeight, "Timbre", level, captionColour);
        }

        // double-headed arrows near the top and bottom of the tab
        constexpr float arrowInset = 6.0f, arrowFromEnd = 10.0f;
        constexpr float lineThickness = 1.6f, headWidth = 7.0f, headLength = 5.0f;
        g.setColour (arrowColour);
        for (float y : { timbreTab.getY() + arrowFromEnd, timbreTab.getBottom() - arrowFromEnd })
        {
            const juce::Point<float> middle { timbreTab.getCentreX(), y };
            juce::Path arrows;
            // Two arrows sharing their tail at the middle, pointing opposite ways, read as one
            // double-headed arrow.
            arrows.addArrow ({ middle, { timbreTab.getX() + arrowInset, y } }, lineThickness, headWidth, headLength);
            arrows.addArrow ({ middle, { timbreTab.getRight() - arrowInset, y } }, lineThickness, headWidth, headLength);
            g.fillPath (arrows);
        }

        // the recess of the "On" light, right of the seam
        const auto recess = roundedBox (onRecess, boxCorner);
        // A flat dark fill, then an inner shadow and a lit bottom lip, make it look sunk into the
        // plate.
        g.setColour (juce::Colour (40, 47, 68));
        g.fillPath (recess);
        innerShadow (g, recess, 1.0f, 4, { 1, 4 });
        g.setColour (juce::Colours::white.withAlpha (recessLipLight));
        // The lip is the recess's bottom row, inset by boxCorner at both ends to clear the
        // corners.
        g.fillRect (onRecess.withTop (onRecess.getBottom() - 1.0f).reduced (boxCorner, 0.0f));
    }
} // namespace face
