// Small helpers shared by the benchmarks: timing, test files, and running
// command-line tools as a baseline.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace benchtools {

// How long f takes, in milliseconds.
inline double Ms(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The middle one of the times (the upper middle for an even count).
inline double Median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The median of Runs timings of f, in milliseconds.
inline double Median(int Runs, const std::function<void()> &f)
{
    std::vector<double> t;
    for (int i = 0; i < Runs; ++i)
        t.push_back(Ms(f));
    return Median(t);
}

// Writes Size pseudo-random bytes to Path; State starts the generator, and
// no two 1 MiB blocks of one file are alike.
inline void WriteTestFile(const std::string &Path, uint64_t Size, uint32_t State)
{
    std::vector<char> block(1 << 20);
    for (char &c : block) {
        State = State * 1664525u + 1013904223u;
        c = char(State >> 24);
    }
    std::ofstream out(Path, std::ios::binary);
    for (uint64_t done = 0; done < Size;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), Size - done));
        block[0] = char(done >> 20);
        out.write(block.data(), std::streamsize(n));
        done += n;
    }
}

// Runs the program Args[0] (looked up in PATH) with its arguments and waits
// for it; a program that cannot start or does not end with status 0 ends
// the benchmark.
inline void RunOrExit(const std::vector<std::string> &Args)
{
    std::vector<char *> argv;
    for (const std::string &a : Args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
}

} // namespace benchtools
