// Uploads a 10 MB file through formgate as a web server runs it (the body on standard input, one
// process per request, DISABLE_MAIL so that only the intake is timed) and reports the peak
// resident memory of the process and the rate from standard input to the temporary file, next to
// cat copying the same body from standard input to a file. Also the intake alone, in process.
//
// upload_bench [runs]   (default 15; the best run of each counts, after one warm-up)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "formgate/request/cgi_request.h"
#include "formgate/request/multipart_form.h"

namespace {

constexpr std::size_t kFileBytes = 10 * 1024 * 1024;
constexpr const char* kBoundary = "----benchBoundary";

struct Measured {
    double seconds = 0;
    long peakKilobytes = 0;
};

[[noreturn]] void Die(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

// Runs the program with standard input from `inputPath` and standard output to `outputPath`.
Measured Run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::string& inputPath, const std::string& outputPath, const std::string& directory) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
        int in = open(inputPath.c_str(), O_RDONLY);
        int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char*> argv, envp;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127) Die(command[0]);
    auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// Writes the body to the file a piece at a time and returns its size. The benchmark holds no
// large buffer itself, since a child's peak resident memory counts what it shared before exec.
long long WriteUploadBody(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) Die(path);
    const std::string dash = std::string("--") + kBoundary;
    const std::string head = dash + "\r\nContent-Disposition: form-data; name=\"DISABLE_MAIL\"\r\n\r\n1\r\n" + dash +
                             "\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"cv.pdf\"\r\n"
                             "Content-Type: application/pdf\r\n\r\n";
    const std::string tail = "\r\n" + dash + "--\r\n";
    std::fwrite(head.data(), 1, head.size(), out);
    std::mt19937_64 random(7);
    std::vector<uint64_t> piece(8192);
    for (std::size_t written = 0; written < kFileBytes; written += piece.size() * 8) {
        for (uint64_t& word : piece) word = random();
        std::fwrite(piece.data(), 8, piece.size(), out);
    }
    std::fwrite(tail.data(), 1, tail.size(), out);
    std::fclose(out);
    return static_cast<long long>(head.size() + kFileBytes + tail.size());
}

Measured Best(int runs, const auto& once) {
    once();  // warm-up: page cache, dynamic loader
    Measured best{1e9, 0};
    for (int i = 0; i < runs; ++i) {
        Measured m = once();
        best.seconds = std::min(best.seconds, m.seconds);
        best.peakKilobytes = std::max(best.peakKilobytes, m.peakKilobytes);
    }
    return best;
}

double MegabytesPerSecond(double seconds) { return kFileBytes / 1e6 / seconds; }

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("upload_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "temp");
    const std::string bodyPath = dir / "body";
    const long long bodySize = WriteUploadBody(bodyPath);
    if (std::FILE* ini = std::fopen((dir / "QUILPT.ini").c_str(), "w")) {
        std::fprintf(ini, "[Quillpost]\nTEMP=%s\nLOGFILE=NUL\nMaxUploadBytes=%zu\n", (dir / "temp").c_str(), kFileBytes);
        std::fclose(ini);
    }
    const std::vector<std::string> environment = {
        "REQUEST_METHOD=POST", std::string("CONTENT_TYPE=multipart/form-data; boundary=") + kBoundary,
        "CONTENT_LENGTH=" + std::to_string(bodySize), "PATH=/usr/bin:/bin"};

    Measured formgate = Best(runs, [&] {
        return Run({std::string(FG_BIN_DIR) + "/formgate"}, environment, bodyPath, dir / "page.html", dir);
    });
    std::string page;
    if (std::FILE* f = std::fopen((dir / "page.html").c_str(), "r")) {
        char buffer[4096];
        page.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    if (page.find("Form Sent Successfully") == std::string::npos) {
        std::fprintf(stderr, "formgate did not take the upload:\n%s\n", page.c_str());
        return 2;
    }
    Measured cat = Best(runs, [&] { return Run({"/bin/cat"}, environment, bodyPath, dir / "temp/copy", dir); });

    // The intake alone: the same body through the parser into a temporary file, in this process.
    Measured intake = Best(runs, [&] {
        std::FILE* input = std::fopen(bodyPath.c_str(), "rb");
        auto start = std::chrono::steady_clock::now();
        {
            CgiRequest request;
            const char* envp[] = {nullptr};
            request.InitializeFrom(envp, nullptr, ", ");
            const std::string temp = dir / "temp";
            UploadLimits limits{.maxFileBytes = kFileBytes, .maxFiles = 5,
                                .tempDirectory = temp};
            if (ReadMultipartForm(request, input, bodySize, kBoundary, limits)) {
                std::fprintf(stderr, "the intake refused the body\n");
                std::exit(2);
            }
        }
        std::fclose(input);
        return Measured{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0};
    });

    std::printf("10 MB upload, best of %d runs\n", runs);
    std::printf("%-34s %10s %10s %12s\n", "", "ms", "MB/s", "peak RSS KB");
    std::printf("%-34s %10.1f %10.0f %12ld\n", "formgate (whole CGI run)", formgate.seconds * 1e3,
                MegabytesPerSecond(formgate.seconds), formgate.peakKilobytes);
    std::printf("%-34s %10.1f %10.0f %12ld\n", "cat stdin > file", cat.seconds * 1e3, MegabytesPerSecond(cat.seconds),
                cat.peakKilobytes);
    std::printf("%-34s %10.1f %10.0f %12s\n", "intake alone (in process)", intake.seconds * 1e3,
                MegabytesPerSecond(intake.seconds), "-");
    std::printf("formgate / cat: time %.2f, peak RSS %.2f\n", formgate.seconds / cat.seconds,
                static_cast<double>(formgate.peakKilobytes) / cat.peakKilobytes);
    std::filesystem::remove_all(dir);
    return 0;
}
