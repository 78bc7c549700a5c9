// Throughput of the reader: a report stream of many pages of text becomes
// plain text in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader/ocr_ps.h"

namespace {

// The metrics and the encoding of a font whose printable characters all
// advance half an em, as QM and QE give them.
std::string FontHead() {
  std::string s = "QM 1 -16800 -21800 100000 89800 ";
  for (int c = 0; c < 256; ++c) {
    if (c % 8 == 0) s += '\n';
    s.append(c < 32 ? "0 0 " : "50000 0 ");
  }
  s.append("\nQE 1 256 ");
  for (int c = 0; c < 256; ++c) {
    if (c % 16 == 0) s += '\n';
    s.append(std::to_string(c < 32 ? 0 : c)).append(" ");
  }
  return s;
}

// A stream shaped like a typeset book: one font, lines of words at 12 pt
// leading, 50 lines a page.
std::string BookStream(int pages) {
  std::string s = FontHead();
  s += "\nQF 1 1000 0 0 -1000 1 1 32 \n";
  const char* words[] = {"The", "report", "stream", "carries", "every", "painted", "string,",
                         "its", "font", "and", "position;", "quillon", "joins", "them."};
  for (int p = 0; p < pages; ++p) {
    for (int line = 0; line < 50; ++line) {
      int x = 7200, y = 7200 + line * 1200;
      for (int w = 0; w < 12; ++w) {
        std::string word = words[(p + line + w) % 14];
        int end = x + 500 * static_cast<int>(word.size());
        s += "QS 1 " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(word.size()) + " " + word + " " + std::to_string(end) + " " +
             std::to_string(y) + " \n";
        x = end + 300;
      }
    }
    s += "QP\n";
  }
  return s;
}

// One line of right-to-left script as it is painted: words of two Hebrew
// letters, each letter placed left of the one before it, each word left
// of the word before it.
std::string LeftwardStream(int words) {
  std::string s = FontHead();
  s += "\nQU 1 2 \n65 1 1488 \n66 1 1489 \nQF 1 1000 0 0 -1000 1 1 32 \n";
  int64_t x = 10000 + int64_t{1300} * words;
  for (int w = 0; w < words; ++w, x -= 1300) {
    s += "QS 1 " + std::to_string(x - 500) + " 7200 1 A " + std::to_string(x) + " 7200 \n";
    s += "QS 1 " + std::to_string(x - 1000) + " 7200 1 B " + std::to_string(x - 500) + " 7200 \n";
  }
  return s + "QP\n";
}

void Measure(benchmark::State& state, const std::string& stream,
             Charset charset = Charset::latin1) {
  std::FILE* in = std::tmpfile();
  std::fwrite(stream.data(), 1, stream.size(), in);
  // Filter reads the descriptor, not the FILE, so bytes still in the stdio buffer would be missing
  // from its input.
  std::fflush(in);
  std::FILE* out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    // Each pass reads the same open file, so without this rewind later passes would start where
    // the previous one stopped.
    lseek(fileno(in), 0, SEEK_SET);
    FilterResult r = Filter(fileno(in), out, charset);
    benchmark::DoNotOptimize(r);
  }
  std::fclose(out);
  std::fclose(in);
  // The rate counts bytes of report stream read, not bytes of text written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
}
void BM_Filter(benchmark::State& state) {
  Measure(state, BookStream(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Filter)->Arg(200)->Unit(benchmark::kMillisecond);

// The same text written as UTF-8.
void BM_FilterUtf8(benchmark::State& state) {
  Measure(state, BookStream(static_cast<int>(state.range(0))), Charset::utf8);
}
BENCHMARK(BM_FilterUtf8)->Arg(200)->Unit(benchmark::kMillisecond);

// Right-to-left words placed leftward on one line, put in logical order
// in UTF-8.
void BM_LeftwardLineUtf8(benchmark::State& state) {
  Measure(state, LeftwardStream(static_cast<int>(state.range(0))), Charset::utf8);
}
BENCHMARK(BM_LeftwardLineUtf8)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A stream recorded from the interpreter, named by READER_BENCH_STREAM.
void BM_RecordedStream(benchmark::State& state) {
  std::FILE* f = std::fopen(std::getenv("READER_BENCH_STREAM"), "rb");
  if (!f) {
    state.SkipWithError("cannot open READER_BENCH_STREAM");
    return;
  }
  std::string stream;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) stream.append(buf, n);
  std::fclose(f);
  Measure(state, stream);
}

}  // namespace

int main(int argc, char** argv) {
  // Registered at run time, and before the benchmarks are run, so that it exists only when the
  // variable is set; BM_RecordedStream passes its value to fopen unchecked.
  if (std::getenv("READER_BENCH_STREAM"))
    benchmark::RegisterBenchmark("BM_RecordedStream", BM_RecordedStream)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
