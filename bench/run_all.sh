#!/usr/bin/env bash
# Builds the benchmarks (the default preset: optimised, with debug info) and runs them all, then
# prints one table: every figure beside its baseline measured in the same run, and the goal where
# there is one. Run from anywhere; the raw results stay in the folder printed at the end.
#
#   bench/run_all.sh                build, run everything, print the table
#   bench/run_all.sh --no-build     run what is built
#   bench/run_all.sh --table DIR    print the table of an earlier run's raw results
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

PRESET="${PRESET:-default}"
BUILD="$ROOT/build"
[ "$PRESET" = default ] || BUILD="$ROOT/build-$PRESET"
TARGETS=(pages_benchmark reader_benchmark annotation_benchmark reader_search_benchmark
         long_book_benchmark outline_benchmark service_benchmark client_bench reader_memory)

build() {
    [ -d assets/node_modules ] || bash scripts/setup.sh
    cmake --preset "$PRESET" >/dev/null
    nice -n 10 cmake --build "$BUILD" -j "${JOBS:-2}" --target "${TARGETS[@]}"
}

# The long real book of long_book_benchmark is R's reference manual (r-doc-pdf); mutool is one of
# its baselines where mupdf-tools can be installed. Without them their figures are left out.
install_long_book_tools() {
    local missing=() as_root=()
    dpkg -s r-doc-pdf >/dev/null 2>&1 || missing+=(r-doc-pdf)
    command -v mutool >/dev/null || missing+=(mupdf-tools)
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "  cannot install ${missing[*]}: neither root nor sudo" >&2
            return 0
        fi
        as_root=(sudo)
    fi
    echo "installing ${missing[*]} ..." >&2
    "${as_root[@]}" apt-get update -qq >/dev/null || true
    local package
    for package in "${missing[@]}"; do
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends "$package" >/dev/null || echo "  could not install $package" >&2
    done
}

# NAME PROGRAM: Google Benchmark's JSON into RESULTS/NAME.json, the program's output into NAME.log.
run() {
    local name="$1" program="$2"
    echo "running $name ..." >&2
    "$BUILD/$program" --benchmark_format=json --benchmark_out="$RESULTS/$name.json" \
        --benchmark_out_format=json >"$RESULTS/$name.log" 2>&1 ||
        echo "  $name failed, see $RESULTS/$name.log" >&2
}

measure() {
    install_long_book_tools
    # As root Qt WebEngine refuses to start with Chromium's sandbox on; no display is needed.
    export QTWEBENGINE_DISABLE_SANDBOX=1
    export QT_QPA_PLATFORM=offscreen
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
    chmod 700 "$XDG_RUNTIME_DIR"
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    RESULTS="$(mktemp -d -t bench-results-XXXXXX)"
    run pages bench/pages/pages_benchmark
    run reader bench/reader/reader_benchmark
    run annotations bench/reader/annotation_benchmark
    run search bench/reader/reader_search_benchmark
    run longbook bench/reader/long_book_benchmark
    run outline bench/reader/outline_benchmark
    run service bench/service/service_benchmark
    run client bench/client/client_bench
    echo "running memory ..." >&2
    "$BUILD/bench/client/reader_memory" >"$RESULTS/memory.log" 2>&1 ||
        echo "  reader_memory failed, see $RESULTS/memory.log" >&2
}

case "${1:-}" in
    --table) RESULTS="$2" ;;
    --no-build) measure ;;
    *) build && measure ;;
esac

python3 - "$RESULTS" <<'EOF'
import json, os, re, sys

results = sys.argv[1]

def key(name):  # "CataloguePage_Shown/Section/iterations:5/manual_time" -> "CataloguePage_Shown/Section"
    return "/".join(p for p in name.split("/")
                    if ":" not in p and p not in ("manual_time", "real_time"))

def load(name):
    try:
        with open(os.path.join(results, name + ".json")) as f:
            return {key(b["name"]): b for b in json.load(f)["benchmarks"]}
    except (OSError, ValueError, KeyError):
        return {}

bench = {n: load(n) for n in ("pages", "reader", "annotations", "search", "longbook", "outline",
                              "service", "client")}
rows = []

def ms(value):
    return "—" if value is None else f"{value:,.1f} ms" if value < 100 else f"{value:,.0f} ms"

def time_of(group, name):
    b = bench[group].get(name)
    if b is None or b.get("error_occurred"):
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

def counter(group, name, key):
    b = bench[group].get(name)
    return None if b is None or b.get("error_occurred") else b.get(key)

def add(figure, measured, baseline, baseline_name, goal="—", met=None, text=None):
    ratio = (f"{measured / baseline:.2g}×" if measured is not None and baseline else "—")
    verdict = "" if met is None else ("yes" if met else "NO")
    rows.append((figure, text or ms(measured), ms(baseline), baseline_name, ratio, goal, verdict))

def at_most(value, limit):
    return None if value is None else value <= limit

# The client as a member meets it.
cold = time_of("client", "ColdStart_ClientToLoginPage")
add("Cold start: process start to login page loaded", cold,
    time_of("client", "ColdStart_BareViewLocalPage"), "bare view process, small local page")
login = time_of("client", "Login_ToHomePageShown")
bare_home = time_of("client", "Baseline_BareViewLoadsGeneratedHomePage")
add("Login to home page shown", login, bare_home, "bare view loads the same home page",
    "≤ 450 ms", at_most(login, 450))
add("  (the same)", login, time_of("client", "Baseline_BareViewLoadsLocalPage"),
    "bare view loads a small local page")
add("Load more (Selebihnya) to merged page shown", time_of("client", "LoadMore_ToMergedPageShown"),
    bare_home, "bare view loads the 10-section home page")
for name, label in (("Section", "section books (Lihat Semua)"), ("Category", "categories"),
                    ("CategoryContent", "category books"), ("TopChart", "chart: most read"),
                    ("LastRead", "chart: last read"), ("LastView", "chart: last viewed"),
                    ("Detail", "book detail"), ("Search", "search results"),
                    ("SentenceSearch", "sentence search results")):
    key = "CataloguePage_Shown/" + name
    add(f"Page shown: {label}", time_of("client", key), counter("client", key, "bare_ms"),
        "bare view loads the same page file")
add("Search page generated and written (100,000 hits)", time_of("pages", "BM_SearchPage100kHits"),
    time_of("pages", "BM_RawWriteOfTheSameBytes"), "raw write of the same bytes")
add("Chart load-more patch on a 500-row file", time_of("pages", "BM_ChartLoadMoreOnALongList"),
    time_of("pages", "BM_RawWriteOfTheSameBytes"), "raw write of a search page")

# The reader.
add("Borrow (BACA) to first page shown", time_of("client", "Borrow_ToFirstPageShown"),
    counter("client", "Borrow_ToFirstPageShown", "bare_ms"), "bare Qt PDF load + render, same bytes")
add("Book bytes to first page painted (300 pages)",
    time_of("reader", "FirstPage_ViewBesideBareQtPdf"),
    counter("reader", "FirstPage_ViewBesideBareQtPdf", "bare_ms"), "bare Qt PDF load + render")
add("Page turn (page rendered ahead)", time_of("reader", "NextPage_ViewBesideBareQtPdf"),
    counter("reader", "NextPage_ViewBesideBareQtPdf", "bare_ms"), "bare Qt PDF render of the page")
first = time_of("search", "FirstSearch_BesideBareGetAllText")
bare_loop = counter("search", "FirstSearch_BesideBareGetAllText", "bare_ms")
add("In-book search, first (1,000 pages, hit on the last)", first, bare_loop,
    "bare getAllText loop, main thread", "≤ 1.5× bare",
    None if first is None or not bare_loop else first <= 1.5 * bare_loop)
add("  (the same)", first, counter("search", "FirstSearch_BesideBareGetAllText", "pdftotext_ms"),
    "pdftotext over the same pages")
add("In-book search, repeated", time_of("search", "RepeatSearch"), bare_loop,
    "bare getAllText loop, main thread")
paint = time_of("annotations", "Paint2000_BesidePageAlone")
add("2,000 annotations painted (one frame)", paint,
    counter("annotations", "Paint2000_BesidePageAlone", "page_alone_ms"), "the page alone",
    "< 8 ms", None if paint is None else paint < 8)
highlight = time_of("annotations", "HighlightPage_BesidePageAlone")
add("Highlight over a full page, release to frame", highlight,
    counter("annotations", "HighlightPage_BesidePageAlone", "page_alone_ms"), "the page alone",
    "< 30 ms", None if highlight is None else highlight < 30)

# Long books: the generated 1,000-page book and R's reference manual; median (min–max) of the
# iterations, each beside its baseline measured in the same run.
def spread(name, prefix):
    median = counter("longbook", name, prefix + "_median_ms")
    if median is None:
        return None, "—"
    low = counter("longbook", name, prefix + "_min_ms")
    high = counter("longbook", name, prefix + "_max_ms")
    return median, f"{ms(median)} ({low:,.0f}–{high:,.0f})"

def add_spread(figure, name, prefix, base_prefix, baseline_name, goal="—", limit=None):
    measured, text = spread(name, prefix)
    baseline, base_text = spread(name, base_prefix)
    ratio = f"{measured / baseline:.2g}×" if measured is not None and baseline else "—"
    met = ("" if limit is None or measured is None or not baseline
           else "yes" if measured <= limit * baseline else "NO")
    rows.append((figure, text, base_text, baseline_name, ratio, goal, met))

for book, label in (("Generated", "generated book"), ("RefMan", "R reference manual")):
    search = "FirstSearch/" + book
    pages = counter("longbook", search, "pages")
    add_spread(f"In-book search, first ({label}, {pages or 0:,.0f} pages, hit on the last)",
               search, "search", "bare", "bare getAllText loop over every page, main thread",
               "≤ 1.5× bare", 1.5)
    add_spread("  (the same)", search, "search", "pdftotext", "pdftotext over the whole file")
    if counter("longbook", search, "mutool_median_ms") is not None:
        add_spread("  (the same)", search, "search", "mutool", "mutool draw -F txt, whole file")
    turn = "PageTurn/" + book
    p95 = counter("longbook", turn, "turn_p95_ms")
    add(f"Page turn, not rendered ahead, texts being read ({label}): p95", p95,
        counter("longbook", turn, "bare_p95_ms"), "bare Qt PDF render of the same pages",
        "< 50 ms", None if p95 is None else p95 < 50)
    add("  (median)", counter("longbook", turn, "turn_median_ms"),
        counter("longbook", turn, "bare_median_ms"), "bare Qt PDF render of the same pages")
    first = "FirstPage/" + book
    add_spread(f"Book bytes to first page painted, texts started ({label})", first, "view", "bare",
               "bare Qt PDF load + render, same bytes", "≤ 1.3× bare", 1.3)
    add_spread("  (the same)", first, "view", "view_no_texts", "the same view, no texts read")

# The outline of R's reference manual in the side panel, read ahead off the main thread.
def outline_spread(name, prefix):
    median = counter("outline", name, prefix + "_median_ms")
    low = counter("outline", name, prefix + "_min_ms")
    high = counter("outline", name, prefix + "_max_ms")
    return median, "—" if median is None else f"{ms(median)} ({low:,.1f}–{high:,.1f})"

panel, panel_text = outline_spread("OutlineOpened/RefMan", "panel")
bare, bare_text = outline_spread("OutlineOpened/RefMan", "bare")
entries = counter("outline", "OutlineOpened/RefMan", "entries")
rows.append((f"Outline panel opened (R reference manual, {entries or 0:,.0f} entries)", panel_text,
             bare_text, "Qt's bookmark model in a bare tree view",
             "—" if panel is None or not bare else f"{panel / bare:.2g}×", "< 100 ms",
             "" if panel is None else ("yes" if panel < 100 else "NO")))
read, read_text = outline_spread("OutlineOpened/RefMan", "read")
rows.append(("  (its read from the bytes, off the main thread)", read_text, bare_text,
             "Qt's bookmark model in a bare tree view",
             "—" if read is None or not bare else f"{read / bare:.2g}×", "—", ""))

# The reference service under 8 clients: requests a second and the 99th percentile latency.
def service(name):
    b = bench["service"].get(name)
    if b is None or b.get("error_occurred"):
        return None, None
    return b.get("items_per_second"), b.get("p99_ms")
bare_rate, bare_p99 = service("BM_BareHttpEndpoint")
for name, label in (("BM_BookDetail", "book detail"), ("BM_SentenceSearch", "sentence search")):
    rate, p99 = service(name)
    text = "—" if rate is None else f"{rate:,.0f}/s, p99 {p99:.1f} ms"
    base = "—" if bare_rate is None else f"{bare_rate:,.0f}/s, p99 {bare_p99:.1f} ms"
    rows.append((f"Reference service, 8 clients: {label}", text, base,
                 "bare cpp-httplib endpoint, same size", "—" if rate is None or not bare_rate
                 else f"{rate / bare_rate:.2g}×", "—", ""))

# Memory: proportional set size of the client and its engine processes.
memory = {}
try:
    with open(os.path.join(results, "memory.log")) as f:
        for line in f:
            m = re.match(r"(.+?)\s+(\d+) MB", line)
            if m:
                memory[m.group(1).strip()] = int(m.group(2))
except OSError:
    pass
everything = next((v for k, v in memory.items() if k.startswith("seven views used, three")), None)
logged_in = next((v for k, v in memory.items() if k.startswith("logged in")), None)
rows.append(("Memory (PSS), seven views used, three books open",
             "—" if everything is None else f"{everything} MB",
             "—" if logged_in is None else f"{logged_in} MB", "the same client just logged in",
             "—" if not everything or not logged_in else f"{everything / logged_in:.2g}×",
             "≤ 500 MB", "" if everything is None else ("yes" if everything <= 500 else "NO")))

header = ("Figure", "Measured", "Baseline", "Baseline is", "Ratio", "Goal", "Met")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
print(line(header))
print("  ".join("-" * w for w in widths))
for r in rows:
    print(line(r))
EOF
echo
echo "Raw results: $RESULTS"
