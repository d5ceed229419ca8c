// SPDX-License-Identifier: AGPL-3.0-or-later
// LD_PRELOAD shim for the install tests: counts the renames and hard links a process makes
// and kills it with SIGKILL right after the one numbered QUILLARET_KILL_AT (from 1); with
// QUILLARET_KILL_AT=unpack, at the fifth file the unpacking finishes instead. At a normal
// exit the count goes to the file QUILLARET_STEP_LOG.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int steps = 0;
int fchmods = 0;

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void step()
{
    ++steps;
    const char* at = std::getenv("QUILLARET_KILL_AT");
    if (at && std::strcmp(at, "unpack") != 0 && std::atoi(at) == steps) {
        std::raise(SIGKILL);
    }
}

// Writes the count at a normal exit.
struct Report
{
    ~Report()
    {
        const char* log = std::getenv("QUILLARET_STEP_LOG");
        if (log) {
            if (FILE* out = std::fopen(log, "w")) {
                std::fprintf(out, "%d\n", steps);
                std::fclose(out);
            }
        }
    }
} report;

} // namespace

extern "C" {

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    step();
    return result;
}

int link(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("link");
    const int result = real(from, to);
    step();
    return result;
}

int fchmod(int fd, mode_t mode)
{
    static auto real = next<int (*)(int, mode_t)>("fchmod");
    const int result = real(fd, mode);
    const char* at = std::getenv("QUILLARET_KILL_AT");
    if (at && std::strcmp(at, "unpack") == 0 && ++fchmods == 5) {
        std::raise(SIGKILL);
    }
    return result;
}

} // extern "C"
