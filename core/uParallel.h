// Running independent pieces of one job on several threads, synchronously for the
// caller.
#pragma once

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Runs job(worker, band) for bands 0..bands-1 on `workers` threads: the caller is
// worker 0, the others are threads joined before returning. Bands are handed out
// one at a time, so a worker that loses its core to another process does not hold
// the others up; which worker computes a band must never change its result. When
// no further thread can be started, the threads already running and the caller
// share the bands. The job must not throw.
template <class TJob>
void RunBands(int workers, int bands, const TJob& job)
{
    std::atomic<int> next{0};
    const auto work = [&](int worker) {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1))
            job(worker, band);
    };
    std::vector<std::jthread> threads;
    try {
        threads.reserve(static_cast<std::size_t>(std::max(workers - 1, 0)));
        for (int w = 1; w < workers; ++w)
            threads.emplace_back(work, w);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work(0);
}

// The threads worth starting for a job of `work` units when starting one costs
// about as much as `unitsPerThread` units: 1 below that, else the machine's cores
// (at most 8).
inline int WorkerCount(long long work, long long unitsPerThread)
{
    if (work < unitsPerThread)
        return 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Runs job(worker, line) for lines 0..lines-1, bandLines lines to a band, on the
// threads that WorkerCount(work, unitsPerThread) gives: for a pass whose lines are
// independent but too short to be worth handing out one by one.
template <class TJob>
void RunLineBands(
    int lines, int bandLines, long long work, long long unitsPerThread, const TJob& job)
{
    const int bands = (lines + bandLines - 1) / bandLines;
    RunBands(std::min(bands, WorkerCount(work, unitsPerThread)), bands, [&](int worker, int band) {
        const int end = std::min(lines, (band + 1) * bandLines);
        for (int line = band * bandLines; line < end; ++line)
            job(worker, line);
    });
}
