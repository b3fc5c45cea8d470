// hostile_cabinet: writes the cabinets of one hostile case with the project's writer, for the
// whole-program tests of cabtool and setup.
//   hostile_cabinet entry DIR CABINET NAME       first.txt, an entry stored as NAME, last.txt
//   hostile_cabinet damaged DIR CABINET          first.txt, big.bin with a damaged block, last.txt
//   hostile_cabinet undated DIR CABINET          first.txt and undated.txt, whose date word is 0
//   hostile_cabinet program DIR CABINET          run.sh marked to run after extraction
//   hostile_cabinet loop DIR CABINET NEXT        a set whose second cabinet is NEXT and whose third
//                                                is CABINET again (NEXT = CABINET: it names itself)
//   hostile_cabinet next DIR CABINET NEXT        a set of two whose second cabinet is named NEXT
//                                                (saved at DIR/NEXT, so only the name is hostile)
// Exit status 0 written, 1 failure, 2 wrong usage.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cabinet/cab_fixtures.h"
#include "tests/cabinet/test_data.h"
#include "tests/support/file_io.h"

namespace {

using cabtest::Bytes;
using cabtest::File;

constexpr uint32_t kSetCapacity = 40000;  // data bytes per cabinet of a set
constexpr uint16_t kRunAfterExtraction = 0x40;

std::vector<cabwriter::CabinetImage> Write(std::vector<cabwriter::FileEntry> files, uint32_t capacity,
                                           std::vector<std::string> names) {
    std::vector<cabwriter::Folder> folders;
    folders.push_back(cabtest::MszipFolder(std::move(files)));
    cabwriter::CabinetOptions options;
    options.maxDataPerCabinet = capacity;
    options.cabinetName = [names](unsigned i) { return names[i < names.size() ? i : names.size() - 1]; };
    return cabwriter::WriteCabinets(folders, options);
}

void Save(const std::string& dir, const cabwriter::CabinetImage& image) {
    fgtest::WriteFile(dir + "/" + image.name, std::string(image.bytes.begin(), image.bytes.end()));
}

std::vector<uint8_t> Long() { return cabtest::MakeContent(cabtest::Content::Random, 100000, 7); }

int Make(const std::vector<std::string>& a) {
    const std::string& kind = a[0];
    const std::string& dir = a[1];
    const std::string& cabinet = a[2];
    if (kind == "entry" && a.size() == 4) {
        Save(dir, Write({File("first.txt", Bytes("first")), File(a[3], Bytes("hostile")), File("last.txt", Bytes("last"))},
                        0, {cabinet})[0]);
    } else if (kind == "damaged" && a.size() == 3) {
        auto images = Write({File("first.txt", Bytes("first")), File("big.bin", Long()), File("last.txt", Bytes("last"))},
                            0, {cabinet});
        std::vector<uint8_t>& bytes = images[0].bytes;
        bytes[bytes.size() / 2] ^= 0x55;  // inside big.bin's data: its block's checksum fails
        Save(dir, images[0]);
    } else if (kind == "undated" && a.size() == 3) {
        cabwriter::FileEntry undated = File("undated.txt", Bytes("no date"));
        undated.date = 0;
        undated.time = 0;
        Save(dir, Write({File("first.txt", Bytes("first")), undated}, 0, {cabinet})[0]);
    } else if (kind == "program" && a.size() == 3) {
        Save(dir, Write({File("run.sh", Bytes("#!/bin/sh\necho ran\n"), 0x20 | kRunAfterExtraction)}, 0, {cabinet})[0]);
    } else if (kind == "loop" && a.size() == 4) {
        // Cabinet 0 and 1 are saved; 1 continues into a cabinet named like 0, which is 0 itself.
        const auto images =
            Write({File("first.txt", Bytes("first")), File("long.bin", Long())}, kSetCapacity, {cabinet, a[3], cabinet});
        Save(dir, images[0]);
        if (a[3] != cabinet) Save(dir, images[1]);
    } else if (kind == "next" && a.size() == 4) {
        const auto images = Write({File("first.txt", Bytes("first")), File("long.bin", Long())}, kSetCapacity,
                                  {cabinet, a[3], a[3] + "-more"});
        for (const auto& image : images) Save(dir, image);
    } else {
        std::fputs("hostile_cabinet: unknown case or wrong arguments\n", stderr);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: hostile_cabinet CASE DIR CABINET [NAME]\n", stderr);
        return 2;
    }
    try {
        return Make(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostile_cabinet: %s\n", e.what());
        return 1;
    }
}
