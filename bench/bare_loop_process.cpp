// A whole process that does only what the program must to show the article list: connects
// with the component's driver settings, reads the query as one of the floors reads it, and
// ends. The benchmark times it from exec to exit beside the program, and takes the peak of
// its resident memory, which it prints in kB after the units of text it read.
//
//   bench_bare_process CONNECTION-STRING QUERY wide|utf8|blocks

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BareOdbcLoop.h"

namespace {

long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(std::strlen("VmHWM:")));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string reading = argc == 4 ? argv[3] : "";
    if (reading != "wide" && reading != "utf8" && reading != "blocks") {
        std::fputs("usage: bench_bare_process CONNECTION-STRING QUERY wide|utf8|blocks\n", stderr);
        return 2;
    }
    try {
        BareOdbcLoop loop(argv[1]);
        const std::size_t units = loop.runBound(
            argv[2], reading == "wide" ? FloorTexts::Wide : FloorTexts::Utf8, reading == "blocks");
        std::printf("%zu %ld\n", units, peakResidentKilobytes());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_bare_process: %s\n", error.what());
        return 1;
    }
    return 0;
}
