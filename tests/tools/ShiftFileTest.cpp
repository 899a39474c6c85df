// Runs the built tarvendale-shift command on WAV files in a fresh folder and
// checks its files, its messages and its exit codes.

#include "support/AudioCompare.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
    using Channels = std::vector<std::vector<float>>;

    // One decoded WAV; length() takes the first channel's size and is 0 for an empty or unreadable
    // file.
    struct Wav
    {
        double sampleRate = 0.0;
        Channels channels;
        int length() const { return channels.empty() ? 0 : (int) channels[0].size(); }
    };

    // exitCode stays -1 when the process fails to start or is killed after the timeout, so callers
    // checking for 0 or for values above 0 reject both.
    struct RunResult
    {
        int exitCode = -1;
        juce::String text; // the one stream that was captured
    };

    // The voice's frame size, and so its latency, by sample rate.
    constexpr int frameSize48k = 2048;
    constexpr int frameSize96k = 4096;

    // A failed or hanging run must not stall the suite.
    constexpr int runTimeoutMs = 60000;

    // The voice at ratio 1 answers with its window's overlap gain, about 1.04.
    constexpr double expectedGain = 1.04;
    // The overlap gain differs a little between the frame sizes.
    constexpr double gainTolerance = 0.01;
    // The voice reconstructs a steady tone at ratio 1 at least this cleanly.
    constexpr double minReconstructionSnrDb = 40.0;
    // The voice delivers a pitch within 1 cent; the frequency estimate over a
    // quarter second adds well under a tenth of that.
    constexpr double pitchToleranceCents = 1.2;

    //==============================================================================
    RunResult runShift (const juce::StringArray& args, int streamFlags)
    {
        // juce::ChildProcess takes the program and its arguments as separate strings with no shell
        // in between, so paths with spaces need no quoting.
        juce::StringArray command { juce::String (TARVENDALE_SHIFT_COMMAND) };
        command.addArray (args);

        juce::ChildProcess process;
        RunResult result;
        if (! process.start (command, streamFlags))
            return result;
        // streamFlags pick which one stream, stdout or stderr, is read into text; the output is
        // read before waiting for the exit.
        result.text = process.readAllProcessOutput();
        // On timeout the process is killed and exitCode is left at -1.
        if (! process.waitForProcessToFinish (runTimeoutMs))
        {
            process.kill();
            return result;
        }
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    // Writes 24-bit WAV by default at the given rate; channels must be non-empty and each at least
    // as long as the first, whose length sizes the buffer and every copy.
    void writeWav (const juce::File& file, const Channels& channels, double sampleRate, int bitsPerSample = 24)
    {
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, channels[(size_t) ch].data(), buffer.getNumSamples());

        // FileOutputStream appends to an existing file, so old contents are removed first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        // The stream stays in the unique_ptr until the writer exists, so a failed createWriterFor
        // still frees it; only after success is ownership handed over by release(), and the writer
        // completes the header when destroyed at scope end.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    Wav readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The input stream is handed over as a raw pointer; with the second argument true the
        // reader deletes it when opening fails and owns it otherwise.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        Wav result;
        if (reader == nullptr)
            return result;

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        result.sampleRate = reader->sampleRate;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            result.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
        return result;
    }

    // Least-squares gain of `out` (from `latency` on) against `in`, and the
    // reconstruction SNR after that gain, over in[from .. to).
    struct Reconstruction
    {
        double gain, snrDb;
    };

    // Sums run over in[from, to) and out[from + latency, to + latency), so out must reach to +
    // latency and in must not be silent there (zero power gives a NaN gain); gain is Σ in·out / Σ
    // in², e.g. out exactly 1.04 × in gives cross = 1.04 × power and gain 1.04.
    Reconstruction reconstruction (const std::vector<float>& in, const std::vector<float>& out, int latency, int from, int to)
    {
        double cross = 0.0, power = 0.0;
        for (int i = from; i < to; ++i)
        {
            cross += (double) in[(size_t) i] * out[(size_t) (i + latency)];
            power += (double) in[(size_t) i] * in[(size_t) i];
        }
        const double gain = cross / power;
        double error = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double d = out[(size_t) (i + latency)] - gain * in[(size_t) i];
            error += d * d;
        }
        // The SNR compares the gain-scaled input's power with the residual; the error is floored
        // at 1e-30 so a perfect match gives a large finite value instead of a division by zero.
        return { gain, 10.0 * std::log10 (power * gain * gain / std::max (error, 1e-30)) };
    }

    //==============================================================================
    // Every test works in a fresh folder that holds only what it writes.
    class ShiftFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // CTest runs the cases in parallel processes: a unique name each
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvendale-shift-test-" + juce::Uuid().toString());
            // The Result must report success, so a folder that cannot be made stops the test
            // before any run.
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }

        void TearDown() override { folder.deleteRecursively(); }

        // file and path resolve a bare name inside the test folder; path gives the full path the
        // command takes as an argument.
        juce::File file (const char* name) const { return folder.getChildFile (name); }
        juce::String path (const char* name) const { return file (name).getFullPathName(); }

        // Lists the folder's direct children by name, files and folders alike, sorted
        // case-sensitively, so two listings compare equal only when nothing was added or removed.
        juce::StringArray folderContents() const
        {
            juce::StringArray names;
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }

        // Runs the command on a mono tone and reads back the result.
        Wav shiftTone (const char* name, const juce::StringArray& shifts, double hz)
        {
            // 1.5 s at 48 kHz is 72000 samples; the tests measure from 0.75 s on.
            constexpr double seconds = 1.5;
            const auto in = signals::harmonicTone ((int) (seconds * sampleRate), hz, sampleRate, 8);
            // Every call overwrites tone.wav with the same kind of tone; only the output name
            // differs, so several calls in one test keep their results apart.
            writeWav (file ("tone.wav"), { in }, sampleRate);

            juce::StringArray args { path ("tone.wav"), path (name) };
            args.addArray (shifts);
            const auto run = runShift (args, juce::ChildProcess::wantStdErr);
            // The exit code is only an EXPECT: a failed run goes on to readWav, and the empty Wav
            // it returns fails the caller's own channel or length checks.
            EXPECT_EQ (run.exitCode, 0) << run.text;
            return readWav (file (name));
        }

        // Every input the fixture writes uses this rate, so frameSize48k is the frame size that
        // applies to them.
        static constexpr double sampleRate = 48000.0;
        juce::File folder;
    };
}

//==============================================================================
TEST_F (ShiftFile, RefusesBadRunsWithOneLineAndNoOutputFile)
{
    // oneSecond is 48000 samples; three.wav uses a tenth of that in each of three channels.
    const int oneSecond = (int) sampleRate;
    writeWav (file ("good.wav"), { signals::sine (oneSecond, 440.0, sampleRate) }, sampleRate);
    const auto tone = signals::sine (oneSecond / 10, 440.0, sampleRate);
    writeWav (file ("three.wav"), { tone, tone, tone }, sampleRate);
    file ("text.wav").replaceWithText ("this is not a sound file\n");
    // empty.wav has zero bytes, folder.wav is a directory with a WAV name, and cut.wav keeps only
    // the first 20 bytes of good.wav.
    file ("empty.wav").create();
    file ("folder.wav").createDirectory();
    juce::MemoryBlock header;
    file ("good.wav").loadFileAsData (header);
    file ("cut.wav").replaceWithData (header.getData(), 20); // the RIFF header stops mid-way

    // The listing taken before any run; every case must leave the folder with exactly these names.
    const auto inputs = folderContents();
    // Braced names map to paths in the test folder, and any other argument is passed as written;
    // missing.wav and no/out.wav are never created.
    const std::map<std::string, juce::String> names {
        { "{good}", path ("good.wav") }, { "{three}", path ("three.wav") }, { "{text}", path ("text.wav") }, { "{empty}", path ("empty.wav") }, { "{folder}", path ("folder.wav") }, { "{cut}", path ("cut.wav") }, { "{missing}", path ("missing.wav") }, { "{out}", path ("out.wav") }, { "{nofolder}", path ("no/out.wav") }
    };

    struct Case
    {
        const char* what;
        std::vector<std::string> args;
    };
    // The cases cover argument counts, --make-demo misuse, unreadable inputs, malformed or
    // out-of-range pitch and timbre numbers, and unusable outputs; "nan", "inf" and "1e999" check
    // that non-finite and overflowing numbers are refused.
    const Case cases[] = {
        { "no arguments", {} },
        { "two arguments", { "{good}", "{out}" } },
        { "five arguments", { "{good}", "{out}", "1", "2", "3" } },
        { "demo without a file", { "--make-demo" } },
        { "demo with two files", { "--make-demo", "{out}", "{out}" } },
        { "demo into a missing folder", { "--make-demo", "{nofolder}" } },
        { "missing input", { "{missing}", "{out}", "3" } },
        { "folder as input", { "{folder}", "{out}", "3" } },
        { "text file as input", { "{text}", "{out}", "3" } },
        { "empty input", { "{empty}", "{out}", "3" } },
        { "cut-off WAV header", { "{cut}", "{out}", "3" } },
        { "three channels", { "{three}", "{out}", "3" } },
        { "pitch is a word", { "{good}", "{out}", "up" } },
        { "pitch has trailing text", { "{good}", "{out}", "7st" } },
        { "pitch is not a number", { "{good}", "{out}", "nan" } },
        { "pitch is infinite", { "{good}", "{out}", "inf" } },
        { "pitch overflows", { "{good}", "{out}", "1e999" } },
        { "pitch out of range", { "{good}", "{out}", "1000" } },
        { "timbre is a word", { "{good}", "{out}", "3", "down" } },
        { "timbre out of range", { "{good}", "{out}", "3", "-1e6" } },
        { "output folder missing", { "{good}", "{nofolder}", "3" } },
        { "output is a folder", { "{good}", "{folder}", "3" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray args;
        for (const auto& a : c.args)
            args.add (names.count (a) != 0 ? names.at (a) : juce::String (a));

        const auto run = runShift (args, juce::ChildProcess::wantStdErr);
        // trimEnd drops the final newline, so any CR or LF left in message means more than one
        // line.
        const auto message = run.text.trimEnd();
        // An exit code above 0 excludes both success and the -1 of a run that failed to start or
        // timed out.
        EXPECT_GT (run.exitCode, 0);
        EXPECT_TRUE (message.startsWith ("tarvendale-shift: ")) << message;
        EXPECT_FALSE (message.containsAnyOf ("\r\n")) << message;
        // The listing must match the one taken before the runs: a refused run may leave no file of
        // any kind behind.
        EXPECT_EQ (folderContents(), inputs) << "left behind: " << folderContents().joinIntoString (", ");
    }
}

TEST_F (ShiftFile, FailedRunLeavesAnExistingOutputAsItWas)
{
    const juce::String before = "an earlier render";
    // out.wav holds text rather than audio; a run that fails on its input must leave it byte for
    // byte as it was.
    file ("out.wav").replaceWithText (before);
    file ("text.wav").replaceWithText ("not a sound file");

    const auto run = runShift ({ path ("text.wav"), path ("out.wav"), "5" }, juce::ChildProcess::wantStdErr);
    // An unreadable input gives exit code 1 exactly.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (file ("out.wav").loadFileAsString(), before);
}

TEST_F (ShiftFile, ZeroShiftWritesTheInputNSamplesLate)
{
    struct Case
    {
        double sampleRate;
        int frameSize;
        std::vector<double> toneHz; // one tone per channel, so a swap shows
    };
    // 44.1 kHz uses the same 2048 frame as 48 kHz; only 96 kHz doubles it to 4096.
    const Case cases[] = {
        { 48000.0, frameSize48k, { 220.0 } },
        { 44100.0, frameSize48k, { 220.0, 330.0 } },
        { 96000.0, frameSize96k, { 330.0, 220.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.toneHz.size()) + " ch");
        constexpr double seconds = 1.0;
        const int length = (int) (seconds * c.sampleRate);
        Channels in;
        for (auto hz : c.toneHz)
            in.push_back (signals::harmonicTone (length, hz, c.sampleRate, 8));
        writeWav (file ("in.wav"), in, c.sampleRate);

        // Only stdout is captured here; it must be one line reporting the frame size as "N =
        // <size>".
        const auto run = runShift ({ path ("in.wav"), path ("out.wav"), "0" }, juce::ChildProcess::wantStdOut);
        ASSERT_EQ (run.exitCode, 0);
        EXPECT_FALSE (run.text.trimEnd().containsAnyOf ("\r\n")) << run.text;
        EXPECT_TRUE (run.text.contains ("N = " + juce::String (c.frameSize))) << run.text;

        const auto out = readWav (file ("out.wav"));
        ASSERT_EQ (out.channels.size(), in.size());
        EXPECT_EQ (out.sampleRate, c.sampleRate);
        // The output is not trimmed: it is one frame size longer than the input, e.g. 48000 + 2048
        // = 50048 samples at 48 kHz.
        EXPECT_EQ (out.length(), length + c.frameSize);

        // the onset and the end of the tone are not steady: compare between them
        for (size_t ch = 0; ch < in.size(); ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            // Compares in[frameSize, length - frameSize) with out shifted by frameSize; at 48 kHz
            // that is in[2048, 45952) against out[4096, 48000), inside both vectors.
            const auto r = reconstruction (in[ch], out.channels[ch], c.frameSize, c.frameSize, length - c.frameSize);
            EXPECT_NEAR (r.gain, expectedGain, gainTolerance);
            EXPECT_GE (r.snrDb, minReconstructionSnrDb);
        }
    }
}

TEST_F (ShiftFile, PitchShiftMovesTheFundamental)
{
    struct Case
    {
        const char* semitones;
        double ratio;
    };
    // 7 semitones give a ratio of about 1.498, so 220 Hz goes to about 329.6 Hz; 12 gives 440 Hz
    // and -12 gives 110 Hz.
    const Case cases[] = { { "12", 2.0 }, { "-12", 0.5 }, { "7", std::pow (2.0, 7.0 / 12.0) } };

    constexpr double toneHz = 220.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.semitones) + " semitones");
        const auto out = shiftTone ("shifted.wav", { c.semitones }, toneHz);
        ASSERT_EQ (out.channels.size(), 1u);

        // a quarter second well after the onset has settled
        const int start = (int) (0.75 * sampleRate), length = (int) (0.25 * sampleRate);
        // start is 36000 and length 12000 samples at the fixture's 48 kHz.
        const double expectedHz = toneHz * c.ratio;
        const double measuredHz = audio::dominantFrequency (out.channels[0], start, length, expectedHz, sampleRate);
        EXPECT_NEAR (audio::cents (measuredHz, expectedHz), 0.0, pitchToleranceCents);
    }
}

TEST_F (ShiftFile, TimbreEqualToPitchIsNoFormantShift)
{
    // F = exp (A k - B k) is exactly 1 for B = A: the same output as no timbre
    // shift at all, while another timbre shift changes it
    constexpr double toneHz = 220.0;
    // Three runs of the same 220 Hz tone shifted up 7 semitones; the second argument is the timbre
    // shift, equal to the pitch in the second run and -5 in the third.
    const auto plain = shiftTone ("plain.wav", { "7" }, toneHz);
    const auto sameTimbre = shiftTone ("same.wav", { "7", "7" }, toneHz);
    const auto otherTimbre = shiftTone ("other.wav", { "7", "-5" }, toneHz);

    ASSERT_EQ (plain.length(), sameTimbre.length());
    // Exact vector equality: every sample of the two outputs must match, which also needs the
    // command to give the same output for the same input.
    EXPECT_EQ (plain.channels, sameTimbre.channels);
    EXPECT_NE (plain.channels, otherTimbre.channels);
}

TEST_F (ShiftFile, TimbreOnlyShiftKeepsThePitch)
{
    constexpr double toneHz = 220.0;
    // Pitch shift 0 with timbre shift 12: the fundamental must stay at 220 Hz, measured over 0.75
    // to 1 s.
    const auto out = shiftTone ("timbre.wav", { "0", "12" }, toneHz);
    ASSERT_EQ (out.channels.size(), 1u);
    const int start = (int) (0.75 * sampleRate), length = (int) (0.25 * sampleRate);
    const double measuredHz = audio::dominantFrequency (out.channels[0], start, length, toneHz, sampleRate);
    EXPECT_NEAR (audio::cents (measuredHz, toneHz), 0.0, pitchToleranceCents);
}

TEST_F (ShiftFile, NonFiniteSamplesGiveAFiniteOutput)
{
    // a float WAV can carry NaN and infinity; the voice must not pass them on
    auto in = signals::sine ((int) sampleRate, 440.0, sampleRate);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // From sample 10000, 300 samples cycle NaN, +infinity and -infinity, 100 of each.
    constexpr int burstStart = 10000, burstLength = 300;
    for (int i = 0; i < burstLength; ++i)
        in[(size_t) (burstStart + i)] = bad[i % 3];
    // At 32 bits the WAV holds floats, so the burst reaches the command unchanged; both channels
    // carry the same signal.
    writeWav (file ("in.wav"), { in, in }, sampleRate, 32);

    const auto run = runShift ({ path ("in.wav"), path ("out.wav"), "-5", "3" }, juce::ChildProcess::wantStdErr);
    ASSERT_EQ (run.exitCode, 0) << run.text;
    const auto out = readWav (file ("out.wav"));
    ASSERT_EQ (out.channels.size(), 2u);
    // Every sample of both channels must be finite.
    for (const auto& channel : out.channels)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x)
                                  { return std::isfinite (x); }));
}

TEST_F (ShiftFile, HeaderClaimingMoreDataIsCutToTheFile)
{
    // 4800 samples, a tenth of a second, stored at 16 bits so each frame takes two bytes.
    constexpr int length = 4800;
    writeWav (file ("in.wav"), { signals::sine (length, 440.0, sampleRate) }, sampleRate, 16);

    // raise the data chunk's size field, just before the samples, to 2 GB
    juce::MemoryBlock data;
    file ("in.wav").loadFileAsData (data);
    auto* bytes = static_cast<char*> (data.getData());
    const char tag[] = "data";
    // std::search finds the first "data" tag (tag + 4 leaves out the array's trailing NUL); the
    // chunk's size field is the four bytes right after it.
    auto* dataTag = std::search (bytes, bytes + data.getSize(), tag, tag + 4);
    ASSERT_NE (dataTag, bytes + data.getSize());
    // RIFF sizes are little-endian, so swapIfBigEndian stores 0x7ffffff0 in file order on any
    // host.
    const auto claimedBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7ffffff0);
    std::memcpy (dataTag + 4, &claimedBytes, sizeof (claimedBytes));
    file ("in.wav").replaceWithData (data.getData(), data.getSize());

    const auto run = runShift ({ path ("in.wav"), path ("out.wav"), "0" }, juce::ChildProcess::wantStdErr);
    ASSERT_EQ (run.exitCode, 0) << run.text;
    // the file holds at most one frame per two bytes of its size; the missing
    // data must not become gigabytes of silence
    const auto outLength = readWav (file ("out.wav")).length();
    // At least the real samples plus the frame-size latency: 4800 + 2048 = 6848.
    EXPECT_GE (outLength, length + frameSize48k);
    // At most half the file's bytes plus the latency; with 9600 sample bytes and a short header
    // this lies only a little above 6848.
    EXPECT_LE (outLength, data.getSize() / sizeof (juce::int16) + frameSize48k);
}

TEST_F (ShiftFile, MakeDemoWritesTheSameShortMelodyEveryTime)
{
    for (auto* name : { "demo1.wav", "demo2.wav" })
    {
        // Each run writes one demo file and must name its path on stdout.
        const auto run = runShift ({ "--make-demo", path (name) }, juce::ChildProcess::wantStdOut);
        ASSERT_EQ (run.exitCode, 0);
        EXPECT_TRUE (run.text.contains (path (name))) << run.text;
    }

    const auto demo = readWav (file ("demo1.wav"));
    ASSERT_EQ (demo.channels.size(), 1u);
    // Length in seconds from the sample count and the file's own rate.
    const double seconds = demo.length() / demo.sampleRate;
    constexpr double minSeconds = 2.0, maxSeconds = 10.0; // "a few seconds"
    EXPECT_GE (seconds, minSeconds);
    EXPECT_LE (seconds, maxSeconds);

    const double peak = audio::peak (demo.channels[0]);
    constexpr double minPeak = 0.1; // clearly audible
    EXPECT_GT (peak, minPeak);
    EXPECT_LT (peak, 1.0);
    // The two demos must match sample for sample.
    EXPECT_EQ (demo.channels, readWav (file ("demo2.wav")).channels);
}
