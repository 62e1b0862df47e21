// Coordinate-only expat parse of a GPX file, for side-by-side timing with vexa-cli gpx-info.
#include "coordparse.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: expat_coords FILE.gpx\n", stderr);
        return 2;
    }
    std::vector<double> coords;
    const long long n = parseCoordinatesOnly(QString::fromLocal8Bit(argv[1]), coords);
    if (n < 0) return 1;
    std::printf("%lld points\n", n);
    return 0;
}
