// StretchTransfer and the platform's stretch-draw and AlphaBlend beside
// Qt's raster engine, pixman, Cairo and (for the 1:1 copy) memcpy, on the
// Transfer page's default sizes, as the terminal runner's --peers compares
// them (see PeerBench.h), ending in a table of median ratios. Run it pinned
// to one core for steady figures: taskset -c 3 bench/tesra_bench_peers_transfer
#include "bench/PeerBench.h"

int main(int argc, char** argv) { return tesrabench::PeerBenchMain(argc, argv, {tesrabench::bpTransfer}); }
