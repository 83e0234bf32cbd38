#pragma once

#include "BenchOptions.hpp"

namespace mirevale::bench {

// Prints a second table: the CPU time of reading one provider page and building
// its items, and of writing those items as an answer does, on one thread with
// no network, for each provider and operation of the options.
void printReadingTable(const BenchOptions& options);

} // namespace mirevale::bench
