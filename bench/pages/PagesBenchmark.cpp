// Generating and writing the search result page of a search with 100,000 hits (10,000 page
// links) and the chart page after many further pages, each beside writing the same bytes raw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pages/ChartPage.h"
#include "pages/SearchPages.h"
#include "service/PageFiles.h"

namespace {

using library::pages::Json;
constexpr std::string_view Base = "http://127.0.0.1:8765";

// The static is initialised on the first call, which creates the directory; later calls only
// return the path.
const std::string& folder() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "pages-bench";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    return path;
}

Json clientJson() {
    return {{"code", "200"},
            {"data",
             {{"warna_header", "#1F4E79"},
              {"warna_button_login", "#2E86AB"},
              {"warna_hover_button_login", "#1B5E7A"},
              {"warna_hover_baca", "#E07A1F"},
              {"logo", "logo.png"},
              {"logo_login", "login.png"},
              {"nama", "Perpustakaan"}}}};
}

// Rows differ only in their id and cover name. The title holds an accented letter and an
// ampersand, the synopsis HTML tags, so the text is not plain ASCII.
Json book(int id) {
    return {{"id_konten", std::to_string(id)},
            {"img", "cover-" + std::to_string(id) + ".png"},
            {"judul", "Kafé, Kopi & Cerita dari Bandung"},
            {"penulis", "Wulan Wijaya"},
            {"stok", 2},
            {"qty", 3},
            {"nilai_rate", 4},
            {"penerbit", "Erlangga"},
            {"isbn", "978-602-2030-34-8"},
            {"sinopsis", "<p>Buku ini membahas <b>Keamanan Informasi</b> secara runtut.</p>"}};
}

// Only ten rows are delivered while total_rows claims 100,000: at ten a page that stands for
// 10,000 pages without building their books.
Json searchAnswer() {
    Json rows = Json::array();
    for (int i = 1; i <= 10; ++i) {
        rows.push_back(book(i));
    }
    return {{"code", "200"}, {"total_rows", 100000}, {"data", rows}};
}

// The stream closes on return, so a caller's timing includes handing the buffered bytes to the
// system. Truncating lets each iteration replace the file of the one before.
void writeRaw(const std::string& name, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(folder()) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The two JSON inputs are built before the loop, so the time covers rendering and writing only.
void BM_SearchPage100kHits(benchmark::State& state) {
    const Json client = clientJson();
    const Json answer = searchAnswer();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Page 5000 lies in the middle of the 10,000.
        const auto page =
            library::pages::renderSearchResultPage(client, answer, 5000, "kopi", "Semua", Base);
        library::page_files::writePage(folder(), "search_result.html", page);
        bytes = page.size();
    }
    // Every iteration renders the same input, so the last page's size stands for each of them.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["page_kB"] = static_cast<double>(bytes) / 1024.0;
}

void BM_RawWriteOfTheSameBytes(benchmark::State& state) {
    // Rendered once, outside the timed loop, with the same arguments as the benchmark above; what
    // remains is the cost of the write.
    const auto page = library::pages::renderSearchResultPage(clientJson(), searchAnswer(), 5000,
                                                             "kopi", "Semua", Base);
    for (auto _ : state) {
        writeRaw("raw.html", page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(page.size()) * state.iterations());
}

// The chart file after 50 further pages of 10 rows: one more page spliced in.
void BM_ChartLoadMoreOnALongList(benchmark::State& state) {
    using library::pages::ChartKind;
    Json page = {{"total", 10}, {"data", Json::array()}};
    for (int i = 1; i <= 10; ++i) {
        page["data"].push_back(book(i));
    }
    std::string file =
        library::pages::renderChartFirstPage(ChartKind::TopRead, clientJson(), page, Base);
    // Each page is patched onto the result of the one before, so the order matters: the rendered
    // first page and patches 2 to 50 take in 50 × 10 = 500 rows, with the same ten books repeated.
    for (int p = 2; p <= 50; ++p) {
        file = library::pages::patchChartPage(file, ChartKind::TopRead, page, p, Base);
    }
    library::page_files::write(folder(), "topChart.html", file);
    for (auto _ : state) {
        // Reading the file back is part of the measured time, as are the splice and the write.
        const auto patched =
            library::pages::patchChartPage(library::page_files::read(folder(), "topChart.html"),
                                           ChartKind::TopRead, page, 51, Base);
        // The result goes to a second file, so topChart.html keeps its 50 pages and each iteration
        // adds page 51 to the same input.
        library::page_files::writePage(folder(), "topChart-next.html", patched);
        benchmark::DoNotOptimize(patched.data());
    }
    // The size of the file before the splice, not of the patched result.
    state.counters["file_kB"] = static_cast<double>(file.size()) / 1024.0;
}

BENCHMARK(BM_SearchPage100kHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartLoadMoreOnALongList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
