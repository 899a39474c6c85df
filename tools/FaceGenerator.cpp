// tarvendale-face: draws the editor's pictures and writes them as PNG files.
//
//   tarvendale-face <output folder> [--preview <file.png>]
//
// Writes background.png, On_graphic_off.png, On_graphic_on.png, followWheel.png,
// Puck.png and LED_green.png into the folder (scripts/make-resources.sh writes them
// into resources/). With --preview it also writes the face as the editor shows it:
// the background with the follow rings, pucks, lights and a few held keys in place.
// The same program always writes the same bytes.

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "face/BackgroundPainter.h"
#include "face/ControlPainter.h"
#include "face/FaceLayout.h"

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Returns true only if the file opened, the PNG encoded and the stream reported no error;
    // FileOutputStream appends, so the old file is deleted first.
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out) && out.getStatus().wasOk();
    }

    //==============================================================================
    // The preview places each picture as the editor's controls do: a wheel value
    // 0..1 sweeps 1.2 pi to 2.8 pi clockwise from straight up.
    float wheelAngle (float value)
    {
        // The sweep is 1.6 pi: 0 gives 1.2 pi, 0.5 gives 2 pi (straight up again), 1 gives 2.8 pi;
        // e.g. 0.625 gives 2.2 pi, a fifth of pi right of up.
        constexpr float start = 1.2f * pi, end = 2.8f * pi;
        return start + value * (end - start);
    }

    void drawFollowRing (juce::Graphics& g, const juce::Image& ring, juce::Rectangle<float> bounds, float followed)
    {
        const auto w = (float) ring.getWidth(), h = (float) ring.getHeight();
        // The ring is rotated about its own centre in image pixels first, then scaled to the
        // bounds' size and moved to their corner; scaling first would shift the pivot.
        g.drawImageTransformed (ring, juce::AffineTransform::rotation (wheelAngle (followed), w / 2, h / 2).scaled (bounds.getWidth() / w, bounds.getHeight() / h).translated (bounds.getX(), bounds.getY()));
    }

    void drawPuck (juce::Graphics& g, const juce::Image& puck, juce::Point<float> wheelCentre, float value)
    {
        // the wheel is 330 across: the puck runs at 0.416 of that and is scaled by 330 / 356
        constexpr float trackFactor = 0.416f, scaleWidth = 356.0f;
        const float wheelSize = FaceLayout::mainWheel.toFloat().getWidth();
        const float a = wheelAngle (value);
        const float r = trackFactor * wheelSize;
        const auto w = (float) puck.getWidth(), h = (float) puck.getHeight();
        // sin and cos put angle 0 straight up with y growing downwards; the puck is turned about
        // its centre, moved so that centre sits at the origin, scaled, then placed on the track.
        // With the wheel 330 across, r is about 137.3 and the scale about 0.927.
        g.drawImageTransformed (puck, juce::AffineTransform::rotation (a, w / 2, h / 2).translated (-w / 2, -h / 2).scaled (wheelSize / scaleWidth).translated (wheelCentre.x + r * std::sin (a), wheelCentre.y - r * std::cos (a)));
    }

    void drawHeldKeys (juce::Graphics& g)
    {
        // C, E and G of the second octave and the F sharp above them
        struct HeldKey
        {
            const char* svg;
            int size;
            juce::Rectangle<float> bounds;
        };
        // Keys start one octave width right of face::keysLeft; the others sit 24, 48 and 42 units
        // further on, the sharp narrower and shorter than the rest.
        const float octave = face::keysLeft + face::octaveWidth;
        const HeldKey keys[] = { { BinaryData::KeyC_svg, BinaryData::KeyC_svgSize, { octave, face::keysTop, 10.5f, 36.0f } },
                                 { BinaryData::KeyE_svg, BinaryData::KeyE_svgSize, { octave + 24.0f, face::keysTop, 10.5f, 36.0f } },
                                 { BinaryData::KeyG_svg, BinaryData::KeyG_svgSize, { octave + 48.0f, face::keysTop, 10.5f, 36.0f } },
                                 { BinaryData::KeySharp_svg, BinaryData::KeySharp_svgSize, { octave + 42.0f, face::keysTop, 6.0f, 21.8f } } };
        // A key whose SVG fails to parse is skipped and the rest still drawn.
        for (auto& key : keys)
            if (auto shape = juce::Drawable::createFromImageData (key.svg, (size_t) key.size))
            {
                shape->setTransformToFit (key.bounds, juce::RectanglePlacement::stretchToFit);
                shape->draw (g, 1.0f);
            }
    }

    juce::Image paintPreview (const juce::Image& background, const face::ControlPainter& controls)
    {
        // Drawing goes onto a copy, so the background image passed in stays as it was.
        auto preview = background.createCopy();
        juce::Graphics g (preview);
        const auto ring = controls.followRing();
        const auto puck = controls.puck();
        // Fixed ring, puck and light values keep the preview identical on every run.
        drawFollowRing (g, ring, FaceLayout::mainFollowDial.toFloat(), 0.57f);
        drawFollowRing (g, ring, FaceLayout::timbFollowDial.toFloat(), 0.41f);
        drawPuck (g, puck, face::pitchWheelCentre, 0.625f);
        drawPuck (g, puck, face::timbreWheelCentre, 0.375f);

        const auto led = controls.activityLight();
        // Opacity stays set on the Graphics, so it is returned to 1 before the on light is drawn.
        g.setOpacity (0.9f);
        g.drawImageAt (led, FaceLayout::inputLed.getX(), FaceLayout::inputLed.getY());
        g.setOpacity (0.6f);
        g.drawImageAt (led, FaceLayout::midiLed.getX(), FaceLayout::midiLed.getY());
        g.setOpacity (1.0f);
        g.drawImageAt (controls.onLight (true), FaceLayout::onLight.getX(), FaceLayout::onLight.getY());
        drawHeldKeys (g);
        return preview;
    }
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    // The GUI initialiser has to exist before any image, font or Drawable work below.
    juce::ScopedJuceInitialiser_GUI juceSystem;

    // Accepts exactly a folder, or a folder followed by --preview and a file; anything else is a
    // usage error with exit code 2, while every later failure exits with 1.
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--preview"))
    {
        std::cerr << "usage: tarvendale-face <output folder> [--preview <file.png>]\n";
        return 2;
    }
    // Relative paths resolve against the working directory; createDirectory also succeeds for a
    // folder that already exists.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "tarvendale-face: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto fonts = face::FaceFonts::loadEmbedded();
    // Either typeface missing ends the run before anything is drawn or written.
    if (fonts.caption == nullptr || fonts.display == nullptr)
    {
        std::cerr << "tarvendale-face: the embedded typefaces do not decode\n";
        return 1;
    }

    const face::BackgroundPainter backgroundPainter (fonts);
    const face::ControlPainter controls (fonts);
    const auto background = backgroundPainter.paint();

    // The background is painted once and used both for its own PNG and as the preview's base.
    const std::pair<const char*, juce::Image> pictures[] = { { "background.png", background },
                                                             { "On_graphic_off.png", controls.onLight (false) },
                                                             { "On_graphic_on.png", controls.onLight (true) },
                                                             { "followWheel.png", controls.followRing() },
                                                             { "Puck.png", controls.puck() },
                                                             { "LED_green.png", controls.activityLight() } };
    // Files are written in this order; the first failure ends the program, and files already
    // written stay.
    for (auto& [name, image] : pictures)
        if (! writePng (image, folder.getChildFile (name)))
        {
            std::cerr << "tarvendale-face: cannot write " << name << "\n";
            return 1;
        }

    if (argc == 4)
    {
        const auto previewFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        // The preview's parent folder is created first, so a preview path inside a new folder
        // works.
        if (! previewFile.getParentDirectory().createDirectory() || ! writePng (paintPreview (background, controls), previewFile))
        {
            std::cerr << "tarvendale-face: cannot write " << previewFile.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
