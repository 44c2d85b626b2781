#pragma once
// The scan of several files (or one large one) on several threads, with the
// result of one sequential scan of the files one after another: the same
// addresses, handed to the sink in the same order, on the calling thread.
//
// Each file is cut into parts at block boundaries; worker threads scan the
// parts with a tokenizer of their own, and the calling thread hands out each
// part's addresses in turn. A part starts outside any token: a token open at
// its start belongs to the part before, whose worker reads on past its end
// until that token closes or a '<' opens the next part's token.

#include "engine/scanner.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellacot {

struct ScanFile {
    std::string path;
    std::int64_t size = 0;  // as taken when the file was checked
};

struct ParallelScanEnd {
    ScanEnd end = ScanEnd::endoffile;
    std::size_t file = 0;  // the file the scan ended in
};

inline constexpr std::size_t defaultpartsize = 4 << 20;

// Scans the files in order on `threads` workers. The sink's address,
// progress (bytes of all files so far), pump and cancelled run on the
// calling thread only, pump and cancelled once per part; filestarted(i) runs
// before the first address of file i. partsize is rounded to whole blocks.
ParallelScanEnd scanparallel(const std::vector<ScanFile>& files, unsigned threads, ScanSink& sink,
                             const std::function<void(std::size_t)>& filestarted,
                             std::size_t partsize = defaultpartsize);

}  // namespace pellacot
