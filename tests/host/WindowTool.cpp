// tarvendale-window: the running plug-in window as a host shows it, under the X
// server in DISPLAY (scripts/render-editor.sh runs it under a private Xvfb).
//
//   tarvendale-window picture <file.png>
//       Loads the built VST3 with JUCE's hosting code, holds a chord on the MIDI
//       input in Multi mode, opens the window at full size, turns on the help box
//       with a real click, hovers the mixer dial and writes what the screen shows
//       of the window and the help box above it.
//   tarvendale-window idle-cpu [seconds]
//       Opens the window at 907 x 512, leaves it idle (its timers and repaints
//       run) and prints the CPU time the message thread took, as a share of one
//       core.

#include "host/HostedPlugin.h"
#include "host/PluginWindow.h"
#include "host/ScreenGrab.h"

#include "processor/ParameterIds.h"
#include "support/RealInput.h"
#include "support/XServerSetup.h"

#include <iostream>

#include <sys/resource.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int waitMs = 3000;

    // The window's top left on the screen: room above it for the help box (360
    // high), which then opens there rather than below.
    const juce::Point<int> windowTopLeft { 40, 400 };
    constexpr int helpBoxHeight = 360;

    // Places in design pixels (the window shows them 1:1 at 1024 x 578).
    const juce::Point<int> helpButton { 44, 400 };
    const juce::Point<int> bareBackground { 520, 475 };
    const juce::Point<int> mixerDial { 470, 527 };

    // C major over a low C, held while the picture is taken.
    const int heldNotes[] = { 48, 60, 64, 67 };

    void fail (const char* why)
    {
        std::cerr << "tarvendale-window: " << why << "\n";
    }

    int takePicture (HostedPlugin& host, const juce::File& output)
    {
        host.setParameter (ParameterIds::midiOptions, 0.0f); // Multi, so every held key shows
        host.prepare (sampleRate, blockSize); // which reads the MIDI mode
        host.setParameter (ParameterIds::toggleSize, 1.0f);

        std::vector<HostedPlugin::MidiEvent> chord;
        for (int note : heldNotes)
            chord.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
        host.render ({ std::vector<float> (blockSize * 4, 0.0f), std::vector<float> (blockSize * 4, 0.0f) }, chord);

        PluginWindow window (host.plugin(), windowTopLeft);
        if (window.editor == nullptr || window.millisecondsUntilSize (907, 512, waitMs) < 0)
        {
            fail ("the window did not open at 907 x 512");
            return 1;
        }
        HostedPlugin::runMessageLoop (200); // the window has stored its height
        if (! restoreWithHeight (host, true, 512, 578) || window.millisecondsUntilSize (1024, 578, waitMs) < 0)
        {
            fail ("the window did not grow to 1024 x 578");
            return 1;
        }
        HostedPlugin::runMessageLoop (300);

        const auto origin = window.editor->getScreenPosition();
        RealInput::moveTo (origin + helpButton);
        RealInput::click (1);
        RealInput::settle (300);
        RealInput::moveTo (origin + bareBackground);
        RealInput::moveTo (origin + mixerDial);
        RealInput::settle (500);

        const auto area = window.editor->getScreenBounds().withTop (origin.y - helpBoxHeight);
        const auto picture = ScreenGrab::grab (area);
        if (! picture.isValid())
        {
            fail ("nothing to grab: no X server");
            return 1;
        }

        output.deleteFile();
        juce::FileOutputStream out (output);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (picture, out))
        {
            fail ("cannot write the picture");
            return 1;
        }
        return 0;
    }

    // CPU time of the calling thread, in seconds.
    double threadCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }

    int measureIdleCpu (HostedPlugin& host, double seconds)
    {
        host.prepare (sampleRate, blockSize);
        host.setParameter (ParameterIds::toggleSize, 1.0f);

        PluginWindow window (host.plugin(), windowTopLeft);
        if (window.editor == nullptr || window.millisecondsUntilSize (907, 512, waitMs) < 0)
        {
            fail ("the window did not open at 907 x 512");
            return 1;
        }
        HostedPlugin::runMessageLoop (500); // settled

        const double cpuBefore = threadCpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        HostedPlugin::runMessageLoop ((int) (seconds * 1000.0));
        const double cpu = threadCpuSeconds() - cpuBefore;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;

        std::cout << "idle window 907 x 512: message thread " << juce::String (cpu * 1000.0, 1) << " ms CPU in "
                  << juce::String (wall, 2) << " s = " << juce::String (100.0 * cpu / wall, 2) << " % of one core\n";
        return 0;
    }
} // namespace

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";
    if (! ((command == "picture" && argc == 3) || (command == "idle-cpu" && argc <= 3)))
    {
        std::cerr << "usage: tarvendale-window picture <file.png>\n"
                     "       tarvendale-window idle-cpu [seconds]\n";
        return 2;
    }
    if (! XServerSetup::prepareForJuce())
    {
        fail (XServerSetup::noDisplayMessage);
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceSystem;
    HostedPlugin host (PluginFormatKind::vst3);
    if (! host.isLoaded())
    {
        fail (host.error().toRawUTF8());
        return 1;
    }

    if (command == "idle-cpu")
        return measureIdleCpu (host, argc == 3 ? juce::jlimit (1.0, 600.0, juce::String (argv[2]).getDoubleValue()) : 10.0);

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    output.getParentDirectory().createDirectory();
    return takePicture (host, output);
}
