// Download throughput of the HTTP client from the in-process loopback server, into memory and
// streamed into a file, with a length or in chunks. The peak_rss_mb counter is the process's
// peak resident size so far: the 256 MB download into a file runs first and shows that a body
// streamed into a file does not cost memory in proportion to its size (the server produces its
// body while sending).
#include "net/TFileBodySink.h"
#include "net/TagHTTP.h"
#include "net/TagWinsock.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

struct Fixture {
    explicit Fixture(qint64 size, int chunkSize) {
        winsock.Load();
        TestHttpReply reply;
        reply.generatedSize = size; // produced while sending unless chunked
        reply.chunkSize = chunkSize;
        server.route("/body.bin", reply);
        http.SetURL(server.url("/body.bin"));
    }
    TagWinsock winsock;
    TestHttpServer server;
    TagHTTP http{&winsock};
};

void Download(benchmark::State& state, bool toFile, int chunkSize) {
    const qint64 size = state.range(0);
    Fixture f(size, chunkSize);
    QTemporaryDir dir;
    TFileBodySink file(dir.filePath("body.part"));
    if (toFile)
        f.http.SetBodySink(&file);
    for (auto _ : state) {
        if (f.http.Get() != 200 || !f.http.BodyComplete() || f.http.BodySink().Size() != size) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    file.Finish();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_DownloadToMemory(benchmark::State& state) {
    Download(state, false, 0);
}
void BM_DownloadToFile(benchmark::State& state) {
    Download(state, true, 0);
}
void BM_DownloadChunkedToFile(benchmark::State& state) {
    Download(state, true, 64 * 1024);
}

// The large file case runs first, before the memory cases raise the peak.
BENCHMARK(BM_DownloadToFile)
    ->Arg(256 << 20)
    ->Arg(8 << 20)
    ->Arg(64 << 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DownloadToMemory)
    ->Arg(64 << 10)
    ->Arg(8 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DownloadChunkedToFile)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
