// tarvendale-shift: runs one ShifterVoice over a recorded WAV file.
//
//   tarvendale-shift <input.wav> <output.wav> <pitch-semitones> [timbre-semitones]
//   tarvendale-shift --make-demo <output.wav>
//
// The input is mono or stereo. The output has the same channel count and sample
// rate, as 32-bit float so the voice's gain (about 1.04) never clips, and is N
// samples longer than the input: the voice answers N samples late (N is its frame
// size for the file's sample rate), so N frames of silence are fed after the input
// to flush its tail. Semitones become ratios as the plug-in's bank makes them.
//
// Every failure prints one line on stderr, exits non-zero and leaves no output
// file: the WAV is written to a temporary file beside the output and moved into
// place only once it is complete. A file already at the output path is left as it
// was unless the run succeeds.

#include "shifter/ShiftUnits.h"
#include "shifter/ShifterVoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    //==============================================================================
    // A failure of the run, reported as one line on stderr.
    struct ToolError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // A wrong command line: reported with the usage line.
    struct UsageError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    constexpr const char* commandName = "tarvendale-shift";
    constexpr const char* usageText = "usage: tarvendale-shift <input.wav> <output.wav> <pitch-semitones> [timbre-semitones]"
                                      " | tarvendale-shift --make-demo <output.wav>";

    constexpr int exitFailure = 1;
    constexpr int exitUsage = 2;

    // 60 octaves: far past the voice's own clamp (ratio 96, about 79 semitones),
    // and small enough that exp() of the pitch minus the timbre shift, up to 1440
    // semitones, stays a finite, normal float.
    constexpr double maxSemitones = 720.0;

    // Frames read, shifted and written per step; bounds the tool's memory use
    // whatever the file's length.
    constexpr int blockFrames = 8192;

    // Bits per output sample: 32 makes JUCE write IEEE float.
    constexpr int outputBitsPerSample = 32;

    float parseSemitones (const char* text, const std::string& what)
    {
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod (text, &end);

        if (end == text || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
            throw ToolError (what + " is not a number of semitones: '" + text + "'");
        if (std::abs (value) > maxSemitones)
            throw ToolError (what + " of " + text + " semitones is out of range (at most " + std::to_string ((int) maxSemitones) + " either way)");
        return (float) value;
    }

    //==============================================================================
    // The output file, written to a temporary file beside it. Only commit() moves
    // it into place; otherwise the destructor removes the temporary file.
    class PendingWav
    {
    public:
        PendingWav (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample)
            : targetFile (target), tempFile (target)
        {
            if (! target.getParentDirectory().isDirectory())
                throw ToolError ("cannot write '" + path() + "': its folder does not exist");
            if (target.isDirectory())
                throw ToolError ("cannot write '" + path() + "': it is a folder");

            auto stream = std::make_unique<juce::FileOutputStream> (tempFile.getFile());
            if (stream->failedToOpen())
                throw ToolError ("cannot write '" + path() + "': " + stream->getStatus().getErrorMessage().toStdString());

            juce::WavAudioFormat wav;
            writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
            if (writer == nullptr)
                throw ToolError ("cannot write '" + path() + "' as WAV");
            fileStream = stream.release(); // the writer owns it now
        }

        void write (const juce::AudioBuffer<float>& block, int numFrames)
        {
            if (! writer->writeFromAudioSampleBuffer (block, 0, numFrames) || fileStream->getStatus().failed())
                throw ToolError ("cannot write '" + path() + "': " + fileStream->getStatus().getErrorMessage().toStdString());
        }

        void commit()
        {
            const bool flushed = writer->flush() && fileStream->getStatus().wasOk();
            writer.reset(); // completes the header and closes the file
            if (! flushed || ! tempFile.overwriteTargetFileWithTemporary())
                throw ToolError ("cannot write '" + path() + "'");
        }

        std::string path() const { return targetFile.getFullPathName().toStdString(); }

    private:
        juce::File targetFile;
        juce::TemporaryFile tempFile; // declared before the writer: the file outlives it
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::FileOutputStream* fileStream = nullptr; // owned by the writer
    };

    //==============================================================================
    std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        if (! file.exists())
            throw ToolError ("cannot read '" + path + "': no such file");
        if (file.isDirectory())
            throw ToolError ("cannot read '" + path + "': it is a folder");

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            throw ToolError ("cannot read '" + path + "': " + stream->getStatus().getErrorMessage().toStdString());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));
        if (reader == nullptr)
            throw ToolError ("cannot read '" + path + "': not a WAV file this tool can read");
        stream.release(); // the reader owns it now

        if (reader->numChannels != 1 && reader->numChannels != 2)
            throw ToolError ("cannot shift '" + path + "': it has " + std::to_string (reader->numChannels) + " channels; only mono and stereo files are supported");
        return reader;
    }

    // Frames the input really holds: a header may claim more data than the file
    // has, and those frames would read as silence.
    juce::int64 inputLength (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * ((juce::int64) reader.bitsPerSample / 8);
        const auto fileFrames = bytesPerFrame > 0 ? file.getSize() / bytesPerFrame : 0;
        return std::clamp<juce::int64> (reader.lengthInSamples, 0, fileFrames);
    }

    //==============================================================================
    int shiftFile (const juce::File& inputFile, const juce::File& outputFile, float pitchSemitones, const float* timbreSemitones)
    {
        auto reader = openInput (inputFile);
        const int numChannels = (int) reader->numChannels;
        const double sampleRate = reader->sampleRate;
        const int frameSize = shiftUnits::frameSizeFor ((float) sampleRate);
        const juce::int64 inLength = inputLength (*reader, inputFile);
        const juce::int64 outLength = inLength + frameSize;

        // As the bank converts the wheels: u = A k, R = exp (u); with a timbre
        // shift B, F = exp (u - B k); without one, F is exactly 1.
        const float u = pitchSemitones * shiftUnits::semitoneFactor;
        const float pitchRatio = std::exp (u);
        const float formantFactor = timbreSemitones != nullptr ? std::exp (u - *timbreSemitones * shiftUnits::semitoneFactor) : 1.0f;

        ShifterVoice voice (frameSize, (float) sampleRate);
        PendingWav output (outputFile, sampleRate, numChannels, outputBitsPerSample);
        juce::AudioBuffer<float> block (numChannels, blockFrames);

        for (juce::int64 start = 0; start < outLength; start += blockFrames)
        {
            const int numFrames = (int) std::min<juce::int64> (blockFrames, outLength - start);
            const int framesToRead = (int) std::clamp<juce::int64> (inLength - start, 0, numFrames);

            block.clear();
            if (framesToRead > 0 && ! reader->read (&block, 0, framesToRead, start, true, true))
                throw ToolError ("cannot read '" + inputFile.getFullPathName().toStdString() + "'");

            for (int i = 0; i < numFrames; ++i)
            {
                float in[2] = {}, out[2] = {};
                for (int ch = 0; ch < numChannels; ++ch)
                    in[ch] = block.getSample (ch, i);

                voice.setRatios (pitchRatio, formantFactor);
                voice.processFrame (in, out, numChannels);

                for (int ch = 0; ch < numChannels; ++ch)
                    block.setSample (ch, i, out[ch]);
            }
            output.write (block, numFrames);
        }
        output.commit();

        std::cout << commandName << ": wrote " << output.path() << " (" << numChannels << " ch, " << juce::String (sampleRate) << " Hz, "
                  << outLength << " frames), N = " << frameSize << ": the output is N samples late" << std::endl;
        return 0;
    }

    //==============================================================================
    // The demo input: a short seeded melody on a harmonic tone with a vowel-like
    // spectral envelope and a breath of noise, so both the pitch and the timbre
    // shift are audible on it.
    namespace demo
    {
        constexpr double sampleRate = 48000.0;
        constexpr double noteSeconds = 0.375; // eighth notes at 80 bpm
        constexpr int notes[] = { 57, 60, 64, 62, 60, 64, 67, 69, 67, 64, 62, 60 }; // MIDI keys, A3 upwards
        constexpr double tuningHz = 440.0, tuningKey = 69.0, semitonesPerOctave = 12.0;
        constexpr int harmonics = 24;
        constexpr double formantHz[] = { 700.0, 1200.0, 2600.0 }; // an open "ah"
        constexpr double formantWidthHz = 200.0;
        constexpr double attackSeconds = 0.01, releaseSeconds = 0.08;
        constexpr double peakLevel = 0.5; // -6 dBFS, headroom for the voice's gain
        constexpr float noiseLevel = 0.004f;
        constexpr std::uint32_t noiseSeed = 20240517;
        constexpr int bitsPerSample = 24;

        double harmonicLevel (double hz)
        {
            double level = 0.05; // a floor between the formants
            for (auto centre : formantHz)
            {
                const double d = (hz - centre) / formantWidthHz;
                level += std::exp (-0.5 * d * d);
            }
            return level;
        }

        void addNote (std::vector<double>& out, size_t start, size_t length, double hz)
        {
            const auto attack = attackSeconds * sampleRate, release = releaseSeconds * sampleRate;
            for (int h = 1; h <= harmonics && h * hz < sampleRate / 2; ++h)
            {
                const double level = harmonicLevel (h * hz) / h, w = 2.0 * juce::MathConstants<double>::pi * h * hz / sampleRate;
                for (size_t i = 0; i < length; ++i)
                {
                    const double env = std::min ({ 1.0, (double) i / attack, (double) (length - i) / release });
                    out[start + i] += level * env * std::sin (w * (double) i);
                }
            }
        }

        int write (const juce::File& outputFile)
        {
            const auto noteLength = (size_t) (noteSeconds * sampleRate);
            std::vector<double> mix (noteLength * std::size (notes), 0.0);
            for (size_t n = 0; n < std::size (notes); ++n)
                addNote (mix, n * noteLength, noteLength, tuningHz * std::pow (2.0, (notes[n] - tuningKey) / semitonesPerOctave));

            double peak = 0.0;
            for (auto x : mix)
                peak = std::max (peak, std::abs (x));

            std::mt19937 rng (noiseSeed);
            std::uniform_real_distribution<float> noise (-noiseLevel, noiseLevel);
            juce::AudioBuffer<float> block (1, (int) mix.size());
            for (size_t i = 0; i < mix.size(); ++i)
                block.setSample (0, (int) i, (float) (mix[i] * peakLevel / peak) + noise (rng));

            PendingWav output (outputFile, sampleRate, 1, bitsPerSample);
            output.write (block, block.getNumSamples());
            output.commit();
            std::cout << commandName << ": wrote demo input " << output.path() << " (1 ch, " << juce::String (sampleRate) << " Hz, "
                      << block.getNumSamples() << " frames)" << std::endl;
            return 0;
        }
    }

    //==============================================================================
    int run (const std::vector<std::string>& args)
    {
        if (! args.empty() && args[0] == "--make-demo")
        {
            if (args.size() != 2)
                throw UsageError ("--make-demo takes one output file");
            return demo::write (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
        }

        if (args.size() < 3 || args.size() > 4)
            throw UsageError ("expected 3 or 4 arguments, got " + std::to_string (args.size()));

        const float pitch = parseSemitones (args[2].c_str(), "pitch shift");
        float timbre = 0.0f;
        if (args.size() == 4)
            timbre = parseSemitones (args[3].c_str(), "timbre shift");

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return shiftFile (cwd.getChildFile (args[0]), cwd.getChildFile (args[1]), pitch, args.size() == 4 ? &timbre : nullptr);
    }
}

int main (int argc, char* argv[])
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    try
    {
        return run (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << commandName << ": " << e.what() << "; " << usageText << std::endl;
        return exitUsage;
    }
    catch (const std::exception& e)
    {
        std::cerr << commandName << ": error: " << e.what() << std::endl;
        return exitFailure;
    }
}
