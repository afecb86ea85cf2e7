// The library beside Qt's raster engine, pixman and Cairo on the work of
// the Pixels, Lines and Misc. pages, as the terminal runner's --peers
// compares them (see PeerBench.h), ending in a table of median ratios.
#include "bench/PeerBench.h"

int main(int argc, char** argv) {
  return tesrabench::PeerBenchMain(argc, argv, {tesrabench::bpPixels, tesrabench::bpLines, tesrabench::bpMisc});
}
