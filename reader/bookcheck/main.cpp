// Checks a book's file before the reader's view loads it, in a process of its own with limits on
// its memory and time, so a hostile file can exhaust only this process. The PDF library the view
// renders with recurses through the page tree and stops answering on a deep one; here the page
// tree and the outline are walked within bounds (PageTreeWalk.h) before it ever sees the file.
//
// Standard input: the file's size in bytes on a line, then the file. Standard output: one word on
// a line, "ok" or the fault (BookStructure.h). Exit status 0 once the word is written.
// Under AddressSanitizer there is no limit on the address space (it reserves terabytes).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "reader/bookdata/BookStructure.h"
#include "reader/bookdata/PageTreeWalk.h"

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace {

// The largest book the client downloads.
constexpr long long kLargestBook = 2LL << 30;

#if defined(__SANITIZE_ADDRESS__)
#define LIBRARY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIBRARY_UNDER_ASAN 1
#endif
#endif

// Room for the file and what the parser builds from it (or `memoryMb` when given), and CPU time
// as the parent's own time-out. A breach ends this process, which the parent counts as a
// damaged book.
void limitThisProcess([[maybe_unused]] long long bookSize, [[maybe_unused]] long long memoryMb) {
#if defined(__unix__)
    const rlim_t seconds = 20;
    const rlimit cpu{seconds, seconds};
    (void)setrlimit(RLIMIT_CPU, &cpu);
#ifndef LIBRARY_UNDER_ASAN
    // AddressSanitizer reserves terabytes of address space up front: no limit there.
    const rlim_t bytes = memoryMb > 0 ? static_cast<rlim_t>(memoryMb) << 20
                                      : (rlim_t(512) << 20) + 4 * static_cast<rlim_t>(bookSize);
    const rlimit memory{bytes, bytes};
    (void)setrlimit(RLIMIT_AS, &memory);
#endif
#endif
}

bool readSize(long long& size) {
    char line[32] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return false;
    }
    char* end = nullptr;
    size = std::strtoll(line, &end, 10);
    return end != line && (*end == '\n' || *end == '\0') && size >= 0 && size <= kLargestBook;
}

}  // namespace

// Arguments: none, or "--memory-mb" and a number of megabytes for the address space.
int main(int argc, char* argv[]) {
    long long memoryMb = 0;
    if (argc == 3 && std::string_view(argv[1]) == "--memory-mb") {
        memoryMb = std::strtoll(argv[2], nullptr, 10);
    }
    long long size = 0;
    if (!readSize(size)) {
        return 1;
    }
    limitThisProcess(size, memoryMb);
    // Not filled before it is read into: that would touch every page of it twice.
    const auto length = static_cast<std::size_t>(size);
    const auto bytes = std::make_unique_for_overwrite<char[]>(length);
    if (std::fread(bytes.get(), 1, length, stdin) != length) {
        return 1;
    }
    QPDF file;
    const std::string_view word =
        library::bookFaultWord(library::structureFault(file, bytes.get(), length));
    std::fwrite(word.data(), 1, word.size(), stdout);
    std::fputc('\n', stdout);
    // The answer is out: the parsed objects go with the process, unfreed one by one.
    std::_Exit(std::fflush(stdout) == 0 ? 0 : 1);
}
