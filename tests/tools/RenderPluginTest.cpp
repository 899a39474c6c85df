// Checks of the built tarvendale-render command, run as a separate process on
// the built plug-in files: its errors, its latency compensation and its MIDI.

#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace
{
    // Rate of every WAV this file writes; the command's outputs are expected back at the same
    // rate.
    constexpr double sampleRate = 44100.0;
    constexpr int latency = 2048; // the plug-in's frame size at 44.1 kHz
    constexpr double inputHz = 440.0;

    // Pitch accuracy asked of a settled note, as for the plug-in itself.
    constexpr double pitchToleranceCents = 1.0;

    // Result of one command run: exitCode stays -1 unless the shell reports a normal exit, and out
    // and err hold the whole captured text of stdout and stderr.
    struct Run
    {
        int exitCode = -1;
        std::string out, err;
    };

    // Wraps an argument in single quotes for the POSIX shell that std::system uses; each quote
    // inside becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s', and spaces
    // or other shell characters pass through unchanged.
    std::string quoted (const juce::String& arg)
    {
        return "'" + arg.replace ("'", "'\\''").toStdString() + "'";
    }

    // Runs the command with stdout and stderr captured apart.
    Run runRender (const juce::File& dir, const juce::StringArray& args)
    {
        // Both streams go to files in the test folder; the ">" redirections truncate them, so each
        // run reads only its own text, and neither name matches the "*.partial" pattern the error
        // test counts.
        const auto outFile = dir.getChildFile ("stdout.txt"), errFile = dir.getChildFile ("stderr.txt");
        std::string command = quoted (TARVENDALE_RENDER_COMMAND);
        for (const auto& a : args)
            command += " " + quoted (a);
        command += " >" + quoted (outFile.getFullPathName()) + " 2>" + quoted (errFile.getFullPathName());

        Run run;
        // std::system returns a wait status, not the exit code itself: a command ended by a signal
        // gives -1 here, which fails a check against 0 and passes a check for nonzero.
        const auto status = std::system (command.c_str());
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.out = outFile.loadFileAsString().toStdString();
        run.err = errFile.loadFileAsString().toStdString();
        return run;
    }

    // Writes float WAV by default (32 bits); channels must hold at least one channel, whose length
    // sizes the buffer, and each channel is copied with its own length.
    void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, int bitsPerSample = 32)
    {
        // JUCE's FileOutputStream appends to an existing file, so an earlier file of the same name
        // is removed first.
        file.deleteFile();
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
        for (size_t ch = 0; ch < channels.size(); ++ch)
            buffer.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());

        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the WAV header when it is destroyed at the end
        // of this function, so the file is only whole after return.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels.size(), bitsPerSample, {}, 0));
        // A fatal assertion here only returns from this helper; the calling test goes on and fails
        // at its own later checks.
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    struct WavContents
    {
        std::vector<std::vector<float>> channels;
        double sampleRate = 0.0;
    };

    // Reads a whole WAV into one vector per channel; an unreadable or missing file gives no
    // channels and sampleRate 0, which the tests' channel-count checks then reject.
    WavContents readWav (const juce::File& file)
    {
        WavContents contents;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return contents;
        contents.sampleRate = reader->sampleRate;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            contents.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
        return contents;
    }

    // Writes a one-track MIDI file whose only event is a note-on at time 0 on channel 1 with
    // velocity 100; there is no note-off.
    void writeNoteFile (const juce::File& file, int note)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        midi.writeTo (stream);
    }

    class RenderPluginTest : public testing::Test
    {
    protected:
        // createTempFile gives an unused name in the temp folder without creating it;
        // createDirectory then makes that name the test's own folder, which TearDown removes with
        // everything in it.
        void SetUp() override
        {
            dir = juce::File::createTempFile ("render-test");
            ASSERT_TRUE (dir.createDirectory());
        }

        void TearDown() override { dir.deleteRecursively(); }

        juce::File dir;
    };
}

//==============================================================================
TEST_F (RenderPluginTest, RejectsBadCallsWithOneLineAndNoOutput)
{
    const auto input = dir.getChildFile ("in.wav");
    // 4410 samples, a tenth of a second, of stereo noise as the one valid input; surround.wav
    // holds 441 samples in three channels to trip the channel check.
    writeWav (input, { signals::noise (4410, 1u), signals::noise (4410, 2u) });
    const auto surround = dir.getChildFile ("surround.wav");
    writeWav (surround, { signals::noise (441, 1u), signals::noise (441, 2u), signals::noise (441, 3u) });
    const auto text = dir.getChildFile ("text.txt");
    text.replaceWithText ("not audio, not MIDI, not a plug-in\n");
    const auto bogusPlugin = dir.getChildFile ("Bogus.so");
    bogusPlugin.replaceWithText ("not a shared library\n");

    const juce::String vst3 = TARVENDALE_VST3_FILE, in = input.getFullPathName();
    const auto out = dir.getChildFile ("out.wav").getFullPathName();

    struct ErrorCase
    {
        const char* label;
        juce::StringArray args;
        const char* message; // part of the one-line error
    };
    // Each case expects its message inside the single error line; the "not a plug-in file" case
    // passes the WAV input as the plug-in, and Bogus.so has a library's extension but no library
    // inside.
    const ErrorCase cases[] {
        { "no arguments", {}, "expected <plugin>" },
        { "two files only", { vst3, in }, "expected <plugin>" },
        { "unknown option", { vst3, in, out, "--fast" }, "unknown option --fast" },
        { "--param without its value", { vst3, in, out, "--param" }, "--param needs a value" },
        { "--param without =", { vst3, in, out, "--param", "mixerPar" }, "needs <id>=<value>" },
        { "value above 1", { vst3, in, out, "--param", "mixerPar=1.5" }, "from 0 to 1" },
        { "value not a number", { vst3, in, out, "--param", "mixerPar=0.5x" }, "from 0 to 1" },
        { "value not finite", { vst3, in, out, "--param", "mixerPar=nan" }, "from 0 to 1" },
        { "missing plug-in", { dir.getChildFile ("None.vst3").getFullPathName(), in, out }, "plug-in file not found" },
        { "not a plug-in file", { in, in, out }, "not a plug-in file" },
        { "plug-in fails to load", { bogusPlugin.getFullPathName(), in, out }, "failed to load" },
        { "parameter the plug-in lacks", { vst3, in, out, "--param", "noSuchPar=0.5" }, "has no parameter 'noSuchPar'" },
        { "missing input", { vst3, dir.getChildFile ("none.wav").getFullPathName(), out }, "input file not found" },
        { "input not WAV", { vst3, text.getFullPathName(), out }, "not a readable WAV" },
        { "three channels", { vst3, surround.getFullPathName(), out }, "mono or stereo" },
        { "missing MIDI file", { vst3, in, out, "--midi", dir.getChildFile ("none.mid").getFullPathName() }, "MIDI file not found" },
        { "MIDI file not MIDI", { vst3, in, out, "--midi", text.getFullPathName() }, "not a readable MIDI" },
        { "output folder missing", { vst3, in, dir.getChildFile ("no/out.wav").getFullPathName() }, "output folder does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto run = runRender (dir, c.args);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_EQ (run.out, "");
        // rfind with start position 0 can only match at the very beginning, so this checks that
        // stderr starts with the command's prefix.
        EXPECT_EQ (run.err.rfind ("tarvendale-render: ", 0), 0u) << run.err;
        EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
        // Exactly one newline in stderr means one line of error text and nothing more.
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // A failed run may leave neither out.wav nor any *.partial file in the folder.
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*.partial"), 0);
    }
}

TEST_F (RenderPluginTest, MixZeroGivesTheInputBackAlignedThroughBothFormats)
{
    // With the mixer at 0 the plug-in passes its dry path, the input delayed by
    // its latency; the command drops that latency again, so the output is the
    // input itself, sample for sample (float WAV on both sides).
    constexpr int numSamples = 13001; // not a multiple of the block size
    const auto input = dir.getChildFile ("in.wav");
    const std::vector<std::vector<float>> channels { signals::noise (numSamples, 7u), signals::noise (numSamples, 8u) };
    writeWav (input, channels);

    // std::map orders the runs by key, VST2 before VST3; each writes its own out-<format>.wav.
    const std::map<std::string, juce::String> plugins { { "VST3", TARVENDALE_VST3_FILE }, { "VST2", TARVENDALE_VST2_FILE } };
    for (const auto& [format, plugin] : plugins)
    {
        SCOPED_TRACE (format);
        const auto output = dir.getChildFile ("out-" + format + ".wav");
        const auto run = runRender (dir, { plugin, input.getFullPathName(), output.getFullPathName(), "--param", "mixerPar=0" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find ("Tarvendale"), std::string::npos) << run.out;
        // stdout must name the plug-in, report the latency of 2048 samples and give the output
        // path.
        EXPECT_NE (run.out.find ("latency " + std::to_string (latency)), std::string::npos) << run.out;
        EXPECT_NE (run.out.find (output.getFullPathName().toStdString()), std::string::npos) << run.out;

        const auto result = readWav (output);
        EXPECT_EQ (result.sampleRate, sampleRate);
        ASSERT_EQ (result.channels.size(), channels.size());
        // The float vectors compare with ==, so every sample must match bit for bit, and equal
        // sizes mean the output is exactly as long as the input, 13001 samples.
        for (size_t ch = 0; ch < channels.size(); ++ch)
            EXPECT_TRUE (result.channels[ch] == channels[ch]) << "channel " << ch;
    }
}

TEST_F (RenderPluginTest, PlaysTheMidiFileIntoThePlugin)
{
    // A mono tone with a Single-mode note 72 from the MIDI file: the output
    // settles an octave up. Strong gravity and no inertia make the glide short.
    constexpr int note = 72;
    // A 440 Hz input an octave up gives 880 Hz.
    constexpr double expectedHz = 2.0 * inputHz;
    // numSamples is 66150 and window 22050, so the pitch is measured over the last half second,
    // from sample 44100, well after the glide.
    const auto numSamples = (int) (1.5 * sampleRate);
    const auto window = (int) (0.5 * sampleRate);

    const auto input = dir.getChildFile ("tone.wav");
    writeWav (input, { signals::sine (numSamples, inputHz, sampleRate) }, 24);
    const auto midi = dir.getChildFile ("note.mid");
    writeNoteFile (midi, note);
    const auto output = dir.getChildFile ("octave.wav");

    const auto run = runRender (dir, { TARVENDALE_VST3_FILE, input.getFullPathName(), output.getFullPathName(),
                                       "--midi", midi.getFullPathName(),
                                       "--param", "mainGravityPar=1", "--param", "mainInertiaPar=0" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto result = readWav (output);
    ASSERT_EQ (result.channels.size(), 1u);
    // The output must have exactly the input's length, the latency removed by the command.
    ASSERT_EQ ((int) result.channels[0].size(), numSamples);
    const auto hz = audio::dominantFrequency (result.channels[0], numSamples - window, window, expectedHz, sampleRate);
    EXPECT_NEAR (audio::cents (hz, expectedHz), 0.0, pitchToleranceCents);
}
