// tarvendale-render: runs a WAV file through a built plug-in file (a VST3
// bundle or a VST2 .so), loaded with JUCE's hosting code as a host would load
// it, optionally with a MIDI file played into it, and writes the result.
// Parameters are set by ID (the IDs of processor/ParameterIds.h) with
// normalised values. Errors give one line on stderr, a non-zero exit and no
// output file. Everything runs on the main thread, which is JUCE's message
// thread; rendering is offline.

#include "PluginLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
    // Passed to the loader and to prepareToPlay as the largest block the plug-in will get;
    // `render` hands it blocks of exactly this size, except for a shorter last one. `readInput`
    // also keeps this much room below the int limit.
    constexpr int blockSize = 512; // samples per processBlock call
    constexpr int outputBitsPerSample = 32; // JUCE writes 32-bit WAV as IEEE float: no clipping
    constexpr int settleMilliseconds = 100; // lets a VST3 plug-in's latency reach the host
    // A RenderError carries this code for command-line and plug-in-file mistakes, and main returns
    // it; every other failure returns `exitFailure`.
    constexpr int exitBadArguments = 2;
    constexpr int exitFailure = 1;

    // Printed on stdout only for --help; argument errors point to --help instead of printing this.
    const char* const usage =
        "usage: tarvendale-render <plugin.vst3|plugin.so> <input.wav> <output.wav>\n"
        "                         [--param <id>=<value>]... [--midi <file.mid>]\n"
        "\n"
        "Loads the plug-in file with JUCE's hosting code (a .vst3 bundle as VST3, a\n"
        ".so file as VST2), sets each --param before preparing the plug-in (id as in\n"
        "the plug-in's parameter list, e.g. mainWheelPar; value normalised 0..1),\n"
        "plays the MIDI file's events at their times, and renders the input WAV\n"
        "(mono or stereo) in blocks of 512 samples.\n"
        "\n"
        "The plug-in's latency is compensated: the input is followed by <latency>\n"
        "samples of silence and the first <latency> samples of the result are\n"
        "dropped, so the output lines up with the input and has its length, channel\n"
        "count and sample rate (32-bit float WAV).\n"
        "\n"
        "Prints the plug-in's name, its latency and the rendered file.\n";

    // JUCE's VST2 host logs each load through juce::Logger, which would print to
    // stderr; the command's own lines are the only output.
    struct SilentLogger : juce::Logger
    {
        // Discards every message. main installs it for the whole run and removes it before it goes
        // out of scope.
        void logMessage (const juce::String&) override {}
    };

    // A failure with its one-line message; `exitCode` tells bad usage apart.
    struct RenderError : std::runtime_error
    {
        // The message becomes `what()`, which main prints after the command name; the code
        // defaults to a general failure.
        explicit RenderError (const juce::String& message, int code = exitFailure)
            : std::runtime_error (message.toStdString()), exitCode (code) {}
        int exitCode;
    };

    struct ParameterSetting
    {
        juce::String id;
        float value = 0.0f; // normalised
    };

    struct Options
    {
        // `midi` stays the default juce::File() when --midi is not given, and `readMidi` treats
        // that as no MIDI at all.
        juce::File plugin, input, output, midi;
        std::vector<ParameterSetting> parameters;
        bool help = false;
    };

    // Relative paths are resolved against the current working directory.
    juce::File fileArgument (const char* text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (text));
    }

    ParameterSetting parseSetting (const juce::String& text)
    {
        // Splits at the first '=', so "mix = 0.25" gives id "mix" and value "0.25", while "a=b=c"
        // gives value "b=c", which then fails the number check.
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
        // The `contains` test catches a bare "mainWheelPar", where the text before '=' is the
        // whole argument.
        if (! text.contains ("=") || id.isEmpty() || valueText.isEmpty())
            throw RenderError ("--param needs <id>=<value>, got '" + text + "'", exitBadArguments);

        // the whole text must be a number: JUCE's own parsing would read "0.5x" as 0.5
        char* end = nullptr;
        // `end` is left on the first character strtod could not use, so "0.5x" stops at 'x' and is
        // rejected, while "1e-1" is read whole as 0.1.
        const auto value = std::strtod (valueText.toRawUTF8(), &end);
        // This also rejects "nan" and "inf", which strtod parses but which are not finite.
        if (end == nullptr || *end != 0 || ! std::isfinite (value) || value < 0.0 || value > 1.0)
            throw RenderError ("--param " + id + ": value must be a number from 0 to 1, got '" + valueText + "'", exitBadArguments);
        // The value is narrowed to float only after the range check on the double.
        return { id, (float) value };
    }

    Options parseArguments (int argc, char** argv)
    {
        Options options;
        std::vector<juce::File> positional;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg = juce::String::fromUTF8 (argv[i]);
            // Checked before `argv[++i]` is read, so a trailing --param or --midi never reads past
            // argv.
            const auto needsValue = arg == "--param" || arg == "--midi";
            if (needsValue && i + 1 >= argc)
                throw RenderError (arg + " needs a value", exitBadArguments);

            // "-h" is matched before the generic '-' test below. A lone "-" or any other dash
            // argument is an unknown option, so a positional path starting with '-' has to be
            // written as ./-name.
            if (arg == "--help" || arg == "-h")
                options.help = true;
            else if (arg == "--param")
                options.parameters.push_back (parseSetting (juce::String::fromUTF8 (argv[++i])));
            else if (arg == "--midi")
                options.midi = fileArgument (argv[++i]);
            else if (arg.startsWith ("-"))
                throw RenderError ("unknown option " + arg, exitBadArguments);
            else
                positional.push_back (fileArgument (argv[i]));
        }

        // --help skips the positional count, but an error met earlier in the loop is still thrown:
        // "--bogus --help" fails at --bogus.
        if (options.help)
            return options;
        if (positional.size() != 3)
            throw RenderError ("expected <plugin> <input.wav> <output.wav> (see --help)", exitBadArguments);

        options.plugin = positional[0];
        options.input = positional[1];
        options.output = positional[2];
        return options;
    }

    //==============================================================================
    struct InputAudio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    InputAudio readInput (const juce::File& file)
    {
        if (! file.existsAsFile())
            throw RenderError ("input file not found: " + file.getFullPathName());

        juce::AudioFormatManager formats;
        // Only WAV is registered, so any other format comes back as a null reader and is reported
        // as not readable.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            throw RenderError ("not a readable WAV file: " + file.getFullPathName());
        if (reader->numChannels < 1 || reader->numChannels > 2)
            throw RenderError ("input must be mono or stereo, " + file.getFileName() + " has " + juce::String (reader->numChannels) + " channels");
        // AudioBuffer sizes are int, so the sample count must fit one with `blockSize` to spare.
        if (reader->lengthInSamples > std::numeric_limits<int>::max() - blockSize)
            throw RenderError ("input file is too long: " + file.getFullPathName());

        InputAudio input;
        input.sampleRate = reader->sampleRate;
        input.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The two `true` flags ask the reader to fill the left and the right channel of the
        // buffer.
        reader->read (&input.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return input;
    }

    // The file's events from all tracks, placed at their sample positions.
    juce::MidiBuffer readMidi (const juce::File& file, double sampleRate)
    {
        juce::MidiBuffer events;
        // No --midi was given, so an empty buffer is returned and the plug-in gets no events.
        if (file == juce::File())
            return events;
        if (! file.existsAsFile())
            throw RenderError ("MIDI file not found: " + file.getFullPathName());

        juce::FileInputStream stream (file);
        juce::MidiFile midiFile;
        if (! stream.openedOk() || ! midiFile.readFrom (stream))
            throw RenderError ("not a readable MIDI file: " + file.getFullPathName());
        // Converts tick timestamps to seconds using the file's tempo events. Meta events are
        // dropped only after this, so tempo changes still shape the times.
        midiFile.convertTimestampTicksToSeconds();

        for (int t = 0; t < midiFile.getNumTracks(); ++t)
            for (const auto* holder : *midiFile.getTrack (t))
                if (! holder->message.isMetaEvent())
                    events.addEvent (holder->message, juce::roundToInt (holder->message.getTimeStamp() * sampleRate));
        return events;
    }

    //==============================================================================
    struct LoadedPlugin
    {
        // Declared before `instance`, so the instance is destroyed before the format that created
        // it.
        std::unique_ptr<juce::AudioPluginFormat> format;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    // The hosting format for the file, checked before any audio is read.
    std::unique_ptr<juce::AudioPluginFormat> formatFor (const juce::File& file)
    {
        // `exists` rather than `existsAsFile`, because a .vst3 bundle is a directory.
        if (! file.exists())
            throw RenderError ("plug-in file not found: " + file.getFullPathName());
        // A null result means the path is neither kind of plug-in file, which counts as a bad
        // argument.
        if (auto format = PluginLoader::formatFor (file))
            return format;
        throw RenderError ("not a plug-in file (.vst3 bundle or VST2 .so): " + file.getFullPathName(), exitBadArguments);
    }

    LoadedPlugin loadPlugin (const juce::File& file, double sampleRate)
    {
        LoadedPlugin loaded;
        // `run` already called this once to fail early; it is called again here to keep the format
        // for the instance.
        loaded.format = formatFor (file);

        juce::PluginDescription description;
        juce::String error;
        loaded.instance = PluginLoader::load (*loaded.format, file, sampleRate, blockSize, description, error);
        if (loaded.instance == nullptr)
            throw RenderError ("the plug-in failed to load: " + file.getFullPathName() + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
        return loaded;
    }

    void setLayout (juce::AudioPluginInstance& plugin, int numChannels)
    {
        // A mono input asks for mono in and out, a stereo input for stereo in and out.
        if (! PluginLoader::setChannels (plugin, numChannels))
            throw RenderError ("the plug-in does not accept " + (numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()).getDescription() + " in and out");
    }

    // IDs map to the plug-in's parameter indices through their creation order.
    void setParameters (juce::AudioPluginInstance& plugin, const std::vector<ParameterSetting>& settings)
    {
        for (const auto& setting : settings)
        {
            // Settings are applied in command-line order, so a repeated ID ends on its last value.
            // An unknown ID stops the run before any audio is rendered.
            auto* parameter = PluginLoader::parameter (plugin, setting.id);
            if (parameter == nullptr)
                throw RenderError ("the plug-in has no parameter '" + setting.id + "'");
            PluginLoader::setParameter (*parameter, setting.value);
        }
    }

    //==============================================================================
    // Runs input plus `latency` samples of silence through the plug-in and
    // returns the output without its first `latency` samples.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi, int latency)
    {
        const auto numChannels = input.getNumChannels();
        const auto inputLength = input.getNumSamples();
        const auto totalLength = inputLength + latency;
        // The plug-in may have more channels than the input, for example extra buses; the channels
        // beyond the input stay silent.
        const auto bufferChannels = juce::jmax (numChannels, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

        juce::AudioBuffer<float> output (numChannels, inputLength);
        output.clear();
        // Allocated once at full size. `setSize` with its last flag set shrinks the shorter last
        // block without reallocating.
        juce::AudioBuffer<float> block (bufferChannels, blockSize);
        juce::MidiBuffer blockMidi;

        // With 1000 input samples and latency 100, totalLength is 1100, giving blocks at 0, 512
        // and 1024 of 512, 512 and 76 samples.
        for (int start = 0; start < totalLength; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, totalLength - start);
            block.setSize (bufferChannels, length, false, false, true);
            block.clear();
            // Past the input's end this clamps to 0: at start 1024, 1000 - 1024 gives 0, so the
            // block stays silent padding.
            const auto fromInput = juce::jlimit (0, length, inputLength - start);
            for (int ch = 0; ch < numChannels && fromInput > 0; ++ch)
                block.copyFrom (ch, 0, input, ch, start, fromInput);

            blockMidi.clear();
            // Copies this block's events with times shifted by -start, so they are relative to the
            // block. Events at or after totalLength are never played.
            blockMidi.addEvents (midi, start, length, -start);
            plugin.processBlock (block, blockMidi);

            // block sample i is output sample start + i - latency
            const auto skip = juce::jmax (0, latency - start);
            // Tracing latency 100 and 1000 samples: start 0 skips 100 and keeps 412 into output
            // 0..411; start 512 keeps 512 into 412..923; start 1024 keeps 76 into 924..999. With
            // latency 0 each block is copied straight across.
            const auto keep = juce::jmin (length - skip, inputLength - (start + skip - latency));
            // The `skip < length` test leaves a block out entirely while the latency still covers
            // all of it.
            for (int ch = 0; ch < numChannels && skip < length && keep > 0; ++ch)
                output.copyFrom (ch, start + skip - latency, block, ch, skip, keep);
        }
        return output;
    }

    // Writes beside the destination first and renames at the end, so a failure
    // never leaves a partial output file.
    void writeOutput (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
    {
        if (! file.getParentDirectory().isDirectory())
            throw RenderError ("output folder does not exist: " + file.getParentDirectory().getFullPathName());

        // A hidden sibling in the same folder, so the final move is a rename within one directory.
        const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".partial");
        bool written = false;
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary);
            // FileOutputStream opens an existing file at its end, so the position is reset and the
            // file truncated, clearing any partial file left by an earlier run.
            if (stream->openedOk() && stream->setPosition (0) && stream->truncate().wasOk())
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), outputBitsPerSample, {}, 0));
                if (writer != nullptr)
                {
                    // The writer is destroyed at the end of this scope, which finishes the WAV
                    // header and closes the file before it is moved.
                    stream.release(); // the writer owns the stream now
                    written = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
                }
            }
        }
        // The temporary file is removed on any failure, whether writing it or moving it into place
        // failed.
        if (! written || ! temporary.moveFileTo (file))
        {
            temporary.deleteFile();
            throw RenderError ("cannot write " + file.getFullPathName());
        }
    }

    //==============================================================================
    int run (int argc, char** argv)
    {
        const auto options = parseArguments (argc, argv);
        if (options.help)
        {
            std::cout << usage;
            return 0;
        }

        // The returned format is discarded; only the check matters here.
        formatFor (options.plugin); // a missing plug-in is reported before any audio is read
        const auto input = readInput (options.input);
        // Event positions use the input's rate, which is also the rate the plug-in is prepared at.
        const auto midi = readMidi (options.midi, input.sampleRate);
        auto loaded = loadPlugin (options.plugin, input.sampleRate);
        auto& plugin = *loaded.instance;

        // The layout and parameters are set before prepareToPlay, so the plug-in is prepared with
        // them already in place.
        setLayout (plugin, input.samples.getNumChannels());
        setParameters (plugin, options.parameters);
        plugin.setRateAndBufferSizeDetails (input.sampleRate, blockSize);
        plugin.prepareToPlay (input.sampleRate, blockSize);
        // Runs the message loop for a short while so updates the plug-in posts, such as a new
        // latency, arrive before it is read below.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMilliseconds);

        // A negative reported latency is treated as none.
        const auto latency = juce::jmax (0, plugin.getLatencySamples());
        const auto output = render (plugin, input.samples, midi, latency);
        // The plug-in is released before the file is written.
        plugin.releaseResources();
        writeOutput (options.output, output, input.sampleRate);

        std::cout << plugin.getName() << " (" << loaded.format->getName() << "): latency " << latency
                  << " samples, rendered " << options.output.getFullPathName() << "\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    // Sets up JUCE and its message manager for the whole run; the plug-in, created and destroyed
    // inside `run`, lives entirely within it.
    juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    int exitCode = 0;
    try
    {
        exitCode = run (argc, argv);
    }
    catch (const RenderError& e)
    {
        std::cerr << "tarvendale-render: " << e.what() << "\n";
        exitCode = e.exitCode;
    }
    // Cleared before the local logger is destroyed, so juce::Logger is never left pointing at a
    // dead object.
    juce::Logger::setCurrentLogger (nullptr);
    return exitCode;
}
