// cabwriter: packs files into a cabinet (or a set of cabinets) with stored, MSZIP or Quantum folders.
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "cabinet/format.h"
#include "cabinet/quantum/quantum_slots.h"
#include "tools/cabwriter/cab_writer.h"
#include "tools/quantum_encoder/quantum_block_encoder.h"

namespace {

constexpr const char* kUsage =
    "usage: cabwriter [-m stored|mszip|quantum:BITS] [-s BYTES] [-i SETID] [-C DIR] -o CABINET FILE... [+ [-m METHOD] FILE...]...\n"
    "Packs the FILEs (paths relative to DIR, default the current directory) into CABINET. The names\n"
    "are stored as given, with '/' written as '\\'. A lone '+' starts a new folder; -m chooses the\n"
    "compression of the folders that follow (default mszip; quantum:BITS uses a window of 2^BITS\n"
    "bytes, BITS 10 to 21). With -s, each cabinet holds at most BYTES bytes of data blocks and the\n"
    "rest goes into further cabinets of a set, named after CABINET with a number (QPLITE.CAB,\n"
    "QPLITE2.CAB, ...). Exit status: 0 written, 1 failure, 2 wrong usage.\n";

// Gives the status to return, so a caller can end with `return Usage(...)`. The text goes to
// stderr here, whereas -h prints it to stdout and returns 0.
int Usage(const char* problem) {
    std::fprintf(stderr, "cabwriter: %s\n%s", problem, kUsage);
    return 2;
}

// The MS-DOS date and time of a file's modification time, in local time.
void DosTimeOf(time_t when, uint16_t* date, uint16_t* time) {
    struct tm local;
    localtime_r(&when, &local);
    // The year field counts from 1980 and cannot go below it, so an earlier year becomes 1980
    // while month and day stay. For 2025-01-01 the date is 45 << 9 | 1 << 5 | 1 = 0x5A21. Seconds
    // are stored halved, so an odd second is rounded down.
    const int year = std::max(local.tm_year + 1900, 1980) - 1980;
    *date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Only the path used for opening includes `dir`; the entry keeps `name` as it was given, with its
// slashes turned round.
cabwriter::FileEntry ReadFile(const std::string& dir, const std::string& name) {
    const std::string path = dir.empty() ? name : dir + "/" + name;
    std::ifstream in(path, std::ios::binary);
    struct stat st;
    if (!in || stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
    cabwriter::FileEntry entry;
    entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    entry.name = name;
    for (char& c : entry.name)
        if (c == '/') c = '\\';
    if (entry.name.size() > kCabMaxNameLength)
        throw std::runtime_error("the name '" + name + "' is longer than 255 characters");
    DosTimeOf(st.st_mtime, &entry.date, &entry.time);
    // Read-only follows the owner's write bit alone: mode 0444 gives archive plus read-only, mode
    // 0644 just archive.
    entry.attribs = kCabAttrArchive | ((st.st_mode & S_IWUSR) ? 0 : kCabAttrReadOnly);
    // A program keeps its mark: setup makes files with this flag executable again.
    if (st.st_mode & S_IXUSR) entry.attribs |= _A_EXEC;
    return entry;
}

// Returns null for an unknown method. main tests each -m value with it while parsing, so the later
// call for each folder gets a method already known to work.
std::unique_ptr<cabwriter::BlockEncoder> MakeEncoder(const std::string& method) {
    if (method == "stored") return cabwriter::MakeStoredEncoder();
    if (method == "mszip") return cabwriter::MakeMszipEncoder();
    const std::string quantum = "quantum:";
    if (method.compare(0, quantum.size(), quantum) == 0) {
        const char* bits = method.c_str() + quantum.size();
        const char* end = method.c_str() + method.size();
        uint32_t value = 0;
        const auto [stop, error] = std::from_chars(bits, end, value);
        // `stop == end` refuses trailing characters, as in "quantum:18x"; "quantum:" with no
        // digits fails through `error`.
        if (error == std::errc() && stop == end && value >= kQuantumMinWindowBits && value <= kQuantumMaxWindowBits)
            return MakeQuantumBlockEncoder(value);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, dir, method = "mszip";
    cabwriter::CabinetOptions options;
    struct Named {
        std::string method;
        std::vector<std::string> files;
    };
    // Starts with one empty folder so that back() is valid from the first argument on.
    std::vector<Named> folders(1);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "-o" || arg == "-m" || arg == "-s" || arg == "-C" || arg == "-i";
        if (takesValue && i + 1 >= argc) return Usage(("option " + arg + " needs a value").c_str());
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "-C") {
            dir = argv[++i];
        } else if (arg == "-m") {
            method = argv[++i];
            // The encoder made here only tests the name and is dropped; each folder gets its own
            // once all arguments are parsed.
            if (!MakeEncoder(method)) return Usage(("unknown method '" + method + "'").c_str());
        } else if (arg == "-s" || arg == "-i") {
            const std::string value = argv[++i];
            char* end = nullptr;
            const unsigned long number = std::strtoul(value.c_str(), &end, 10);
            // An empty value needs its own test, since strtoul would stop at its terminating zero
            // just as it does after a good number.
            if (value.empty() || *end != '\0' || number > (arg == "-s" ? 0xFFFFFFFFul : 0xFFFFul))
                return Usage(("option " + arg + " needs a number, not '" + value + "'").c_str());
            if (arg == "-s")
                options.maxDataPerCabinet = static_cast<uint32_t>(number);
            else
                options.setID = static_cast<uint16_t>(number);
        } else if (arg == "+") {
            // A leading or doubled '+' adds nothing, because the current folder is still empty.
            if (!folders.back().files.empty()) folders.emplace_back();
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option '" + arg + "'").c_str());
        } else {
            // The folder's method is fixed by its first file, so a later -m acts from the next
            // folder on. With "-m stored a -m mszip b + c", a and b are stored and c is MSZIP.
            if (folders.back().files.empty()) folders.back().method = method;
            folders.back().files.push_back(arg);
        }
    }
    if (output.empty()) return Usage("no cabinet named (-o)");
    // A trailing '+' leaves an empty folder at the end. Without any files this removes the only
    // folder, which the next check then reports.
    if (folders.back().files.empty()) folders.pop_back();
    if (folders.empty()) return Usage("no files given");
    try {
        // All input is read and packed in memory before anything is saved, so an unreadable file
        // ends the run with no cabinet written.
        std::vector<cabwriter::Folder> packed;
        for (const Named& named : folders) {
            packed.push_back(cabwriter::Folder{MakeEncoder(named.method), {}});
            for (const std::string& name : named.files) packed.back().files.push_back(ReadFile(dir, name));
        }
        const size_t slash = output.rfind('/');
        // "out/a.cab" splits into "out" and "a.cab". For "/a.cab" the root must be named
        // explicitly, as an empty directory means the current one. -C plays no part here: it
        // applies to the input files.
        const std::string outDir = slash == std::string::npos ? "" : slash == 0 ? "/" : output.substr(0, slash);
        const std::string first = slash == std::string::npos ? output : output.substr(slash + 1);
        options.cabinetName = [first](unsigned index) { return cabwriter::NumberedCabinetName(first, index); };
        cabwriter::SaveCabinets(cabwriter::WriteCabinets(packed, options), outDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cabwriter: %s\n", e.what());
        return 1;
    }
    return 0;
}
