// A whole process that does only what the program must to show the article list: connects
// with the component's driver settings, reads the query as the component binds it, and ends.
// The benchmark times it from exec to exit beside the program.
//
//   bench_bare_process CONNECTION-STRING QUERY

#include <cstdio>
#include <stdexcept>

#include "BareOdbcLoop.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: bench_bare_process CONNECTION-STRING QUERY\n", stderr);
        return 2;
    }
    try {
        BareOdbcLoop loop(argv[1]);
        std::printf("%zu\n", loop.runBound(argv[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_bare_process: %s\n", error.what());
        return 1;
    }
    return 0;
}
