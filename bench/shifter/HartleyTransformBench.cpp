// The shifter's Hartley transform beside FFTW's single-precision real FFT of the
// same size, in the same run. Items are samples: items/s compares across sizes.
// Each iteration copies a fresh input into the Hartley block first (the transform
// works in place and its output grows by about sqrt N per pass); FFTW's
// out-of-place plans keep their input, so they get no copy.

#include "shifter/HartleyTransform.h"
#include "support/Signals.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <vector>

namespace
{
    constexpr std::uint32_t seed = 7;

    // Frame sizes the voice uses: 2048 up to 48 kHz, 4096 up to 96 kHz, 8192 above.
    constexpr int frameSizes[] = { 2048, 4096, 8192 };

    enum class Direction
    {
        forward,
        inverse
    };

    template <Direction direction>
    void hartley (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        const HartleyTransform transform (n);
        const auto input = signals::noise (n, seed);
        auto* block = static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) (n + 1)));

        for (auto _ : state)
        {
            std::copy (input.begin(), input.end(), block);
            if constexpr (direction == Direction::forward)
                transform.forward (block);
            else
                transform.inverse (block);
            benchmark::DoNotOptimize (block);
            benchmark::ClobberMemory();
        }

        fftwf_free (block);
        state.SetItemsProcessed (state.iterations() * n);
    }

    // FFTW's real-to-complex transform (forward) or complex-to-real (inverse),
    // planned with FFTW_MEASURE before timing starts.
    template <Direction direction>
    void fftwReal (benchmark::State& state)
    {
        const auto n = (int) state.range (0);
        auto* real = fftwf_alloc_real ((size_t) n);
        auto* complex = fftwf_alloc_complex ((size_t) (n / 2 + 1));
        // c2r destroys its input, so the inverse reads a copy kept beside it.
        auto* complexInput = fftwf_alloc_complex ((size_t) (n / 2 + 1));

        const auto plan = direction == Direction::forward
                              ? fftwf_plan_dft_r2c_1d (n, real, complex, FFTW_MEASURE)
                              : fftwf_plan_dft_c2r_1d (n, complex, real, FFTW_MEASURE);

        const auto input = signals::noise (n, seed);
        std::copy (input.begin(), input.end(), real);
        for (int k = 0; k <= n / 2; ++k)
        {
            complexInput[k][0] = input[(size_t) k];
            complexInput[k][1] = k == 0 || k == n / 2 ? 0.0f : input[(size_t) (n - k)];
        }

        for (auto _ : state)
        {
            if constexpr (direction == Direction::inverse)
                std::copy (complexInput[0], complexInput[0] + 2 * (n / 2 + 1), complex[0]);
            fftwf_execute (plan);
            benchmark::DoNotOptimize (real);
            benchmark::DoNotOptimize (complex);
            benchmark::ClobberMemory();
        }

        fftwf_destroy_plan (plan);
        fftwf_free (complexInput);
        fftwf_free (complex);
        fftwf_free (real);
        state.SetItemsProcessed (state.iterations() * n);
    }
}

// Registered size by size, so each transform runs right beside its FFTW
// counterpart and both see the same machine load.
const bool registered = []
{
    for (const int n : frameSizes)
    {
        benchmark::RegisterBenchmark ("HartleyTransform/forward", hartley<Direction::forward>)->Arg (n);
        benchmark::RegisterBenchmark ("FFTW/r2c", fftwReal<Direction::forward>)->Arg (n);
        benchmark::RegisterBenchmark ("HartleyTransform/inverse", hartley<Direction::inverse>)->Arg (n);
        benchmark::RegisterBenchmark ("FFTW/c2r", fftwReal<Direction::inverse>)->Arg (n);
    }
    return true;
}();
