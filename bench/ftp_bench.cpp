// An update download against a real local vsftpd, beside curl fetching the
// same 64 MB archive from the same server: the client logs in, lists, and
// downloads with the progress bar drawn into a 1024 x 768 x 32 surface
// whenever its width changes, as the update screen does.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "benchmain.h"
#include "benchutil.h"
#include "net/net.h"
#include "online/online.h"

namespace {

namespace fs = std::filesystem;
using benchutil::FreePort;
using benchutil::RunQuiet;

constexpr ULONG kArchive = 64u * 1024 * 1024;

std::string Script() { return std::string(VEK_SOURCE_DIR) + "/tools/netrig.sh"; }

struct Server {
    std::string dir, served, rig, port;
    bool ok = false;
    Server()
    {
        char tmpl[] = "/tmp/vekftpbench.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        served = dir + "/served";
        rig = dir + "/rig";
        fs::create_directories(served);
        std::ofstream a(served + "/big.zip", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = (char)(i * 31 + 7);
        for (ULONG n = 0; n < kArchive; n += (ULONG)block.size()) a.write(block.data(), (std::streamsize)block.size());
        a.close();
        std::ofstream(served + "/big.txt") << "VEK: 061\nA big one.\n";
        port = std::to_string(FreePort());
        ok = RunQuiet({"bash", Script(), "start", "vsftpd", rig, port, "127.0.0.1", served}) == 0;
    }
    ~Server()
    {
        RunQuiet({"bash", Script(), "stop", rig});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Server &TheServer()
{
    static Server s;
    return s;
}

SDL_Surface *gSurface = nullptr;
ULONG gEnd = 0;

void DrawBar(ULONG total, ULONG done)
{
    const ULONG end = LagerBalkenEnde(total, done);
    if (end == 0 || end == gEnd) return;
    SDL_Rect r{175, 328, (Uint16)(end - 175 + 1), 9};
    SDL_FillRect(gSurface, &r, SDL_MapRGB(gSurface->format, 40, 90, 40));
    gEnd = end;
}

void BM_UpdateDownload64MB(benchmark::State &state)
{
    Server &s = TheServer();
    if (!s.ok) {
        state.SkipWithError("vsftpd did not start");
        return;
    }
    gSurface = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 768, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    const std::string target = s.dir + "/got.zip";
    for (auto _ : state) {
        gEnd = 0;
        if (std::string(OpenFTP("127.0.0.1", (UWORD)std::stoi(s.port), "anonymous", "Rudoz", "/")) != "FTP OK") {
            state.SkipWithError("login failed");
            break;
        }
        ProcessingFTPHook = DrawBar;
        const BOOL ok = GetFTPData("big.zip", "//", kArchive, target.c_str(), nullptr);
        ProcessingFTPHook = nullptr;
        CloseFTP();
        if (!ok) {
            state.SkipWithError("download failed");
            break;
        }
    }
    FreeFTPList();
    SDL_FreeSurface(gSurface);
    state.SetBytesProcessed((int64_t)state.iterations() * kArchive);
}

void BM_CurlDownload64MB(benchmark::State &state)
{
    Server &s = TheServer();
    if (!s.ok) {
        state.SkipWithError("vsftpd did not start");
        return;
    }
    const std::string target = s.dir + "/curl.zip";
    for (auto _ : state) {
        if (RunQuiet({"curl", "-s", "-o", target, "ftp://anonymous:Rudoz@127.0.0.1:" + s.port + "/big.zip"}) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kArchive);
}

BENCHMARK(BM_UpdateDownload64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownload64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char **argv) { return RunBenchmarksQuietly(argc, argv); }
