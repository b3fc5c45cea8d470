// Quantum cabinets and the programs: every window size extracts and tests byte-exact with cabtool,
// cabwriter makes Quantum folders, damaged data fails its test, and cabtool's host callbacks serve
// the paged window with a real spill file that is gone once the reader is destroyed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cabinet/cab_reader.h"
#include "cabinet/posix/posix_host.h"
#include "cabinet/quantum/quantum_slots.h"
#include "tests/cabinet/cab_fixtures.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/cabwriter/cab_writer.h"
#include "tools/quantum_encoder/quantum_block_encoder.h"
#include "tools/quantum_encoder/sample_content.h"

namespace quantum_test {
namespace {

// The file helpers work with strings, so the sample bytes are converted before they are written or
// compared. Zero bytes survive, since the string is built from a range.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The fixed environment keeps the caller's time zone and search path from influencing the
// program's output.
fgtest::ProgramResult Cabtool(const std::vector<std::string>& arguments, const std::string& cwd) {
    return fgtest::RunProgram({fgtest::BinPath("cabtool"), arguments, {"PATH=/usr/bin:/bin", "TZ=UTC"}, "", cwd});
}

// Together the files hold 93000 bytes. A cabinet data block holds at most 32768 uncompressed
// bytes, so the folder needs at least three blocks and decoding has to carry on from one block to
// the next.
struct Sample {
    std::vector<uint8_t> large = MixedContent(90000, 51);
    std::vector<uint8_t> small = MixedContent(3000, 52);
};

// Saves one Quantum folder of the sample as dir/q.cab; returns the cabinet's bytes.
std::vector<uint8_t> SaveSample(const std::string& dir, uint32_t windowBits, const Sample& sample,
                                bool checksums = true) {
    std::vector<cabwriter::Folder> folders;
    folders.push_back(cabwriter::Folder{
        MakeQuantumBlockEncoder(windowBits),
        {cabtest::File("large.bin", sample.large), cabtest::File("docs\\small.txt", sample.small)}});
    cabwriter::CabinetOptions options;
    options.checksums = checksums;
    // The part number is ignored, so this works only while the sample fits in one cabinet; a
    // second part would get the same name.
    options.cabinetName = [](unsigned) { return std::string("q.cab"); };
    const auto images = cabwriter::WriteCabinets(folders, options);
    cabwriter::SaveCabinets(images, dir);
    return images.front().bytes;
}

TEST(QuantumCabtool, EveryWindowSizeListsExtractsAndTests) {
    const Sample sample;
    for (uint32_t bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        fgtest::TempDir dir;
        SaveSample(dir.Path(), bits, sample);
        const auto list = Cabtool({"list", "q.cab"}, dir.Path());
        EXPECT_EQ(list.exitStatus, 0) << list.errors;
        EXPECT_NE(list.output.find("Quantum/" + std::to_string(bits)), std::string::npos) << list.output;
        const auto extract = Cabtool({"extract", "q.cab", "-d", "out", "-q"}, dir.Path());
        ASSERT_EQ(extract.exitStatus, 0) << bits << " bits: " << extract.errors;
        EXPECT_TRUE(fgtest::ReadFile(dir / "out/large.bin") == Text(sample.large)) << bits << " bits";
        // The backslash in the stored name docs\small.txt separates directories, so cabtool must
        // create out/docs for it.
        EXPECT_TRUE(fgtest::ReadFile(dir / "out/docs/small.txt") == Text(sample.small)) << bits << " bits";
        const auto test = Cabtool({"test", "q.cab", "-q"}, dir.Path());
        EXPECT_EQ(test.exitStatus, 0) << bits << " bits: " << test.errors;
    }
}

TEST(QuantumCabtool, CabwriterMakesQuantumFoldersThatCabtoolExtracts) {
    fgtest::TempDir dir;
    const Sample sample;
    fgtest::WriteFile(dir / "large.bin", Text(sample.large));
    fgtest::WriteFile(dir / "small.txt", Text(sample.small));
    // The "+" starts a second folder with its own method, so one cabinet ends up with two window
    // sizes, and the listing has to show both.
    const auto write = fgtest::RunProgram({fgtest::BinPath("cabwriter"),
                                           {"-m", "quantum:18", "-o", "q.cab", "large.bin", "+", "-m", "quantum:11",
                                            "small.txt"},
                                           {"PATH=/usr/bin:/bin", "TZ=UTC"}, "", dir.Path()});
    ASSERT_EQ(write.exitStatus, 0) << write.errors;
    const auto list = Cabtool({"list", "q.cab"}, dir.Path());
    EXPECT_NE(list.output.find("Quantum/18"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("Quantum/11"), std::string::npos) << list.output;
    const auto extract = Cabtool({"extract", "q.cab", "-d", "out", "-q"}, dir.Path());
    ASSERT_EQ(extract.exitStatus, 0) << extract.errors;
    EXPECT_TRUE(fgtest::ReadFile(dir / "out/large.bin") == Text(sample.large));
    EXPECT_TRUE(fgtest::ReadFile(dir / "out/small.txt") == Text(sample.small));
    // The numbers lie just below and just above the accepted window range; the other two have no
    // number or trailing text after it. Each must be refused with exit status 2.
    for (const char* wrong : {"quantum:9", "quantum:22", "quantum:", "quantum:1x"}) {
        const auto refused = fgtest::RunProgram(
            {fgtest::BinPath("cabwriter"), {"-m", wrong, "-o", "r.cab", "small.txt"}, {}, "", dir.Path()});
        EXPECT_EQ(refused.exitStatus, 2) << wrong;
    }
}

TEST(QuantumCabtool, ATruncatedBlockFailsTheTest) {
    fgtest::TempDir dir;
    // Checksums are left out so that the damage is found by the decoder and not already by a
    // checksum comparison.
    std::vector<uint8_t> cab = SaveSample(dir.Path(), 16, Sample{}, false);
    // The folder's last block ends the file: cut its last byte and its cbData with it.
    uint32_t block = cabtest::FirstDataBlockOffset(cab);
    // A block is an 8-byte header and cbData bytes of data, with cbData stored low byte first at
    // offset 4. For a block at 100 with the bytes 0x34 0x12 there, cbData is 4660 and the next
    // block starts at 4768. The block whose end reaches the end of the file is the last one.
    for (;;) {
        const uint32_t next = block + 8 + (cab[block + 4] | cab[block + 5] << 8);
        if (next >= cab.size()) {
            break;
        }
        block = next;
    }
    // Lowering cbData together with the file's length keeps the cabinet's structure consistent, so
    // the block reads in full and only its compressed stream is one byte short.
    const uint16_t cbData = static_cast<uint16_t>((cab[block + 4] | cab[block + 5] << 8) - 1);
    cab[block + 4] = static_cast<uint8_t>(cbData & 0xFF);
    cab[block + 5] = static_cast<uint8_t>(cbData >> 8);
    cab.pop_back();
    fgtest::WriteFile(dir / "q.cab", Text(cab));
    const auto test = Cabtool({"test", "q.cab"}, dir.Path());
    EXPECT_EQ(test.exitStatus, 1);
    EXPECT_NE(test.errors.find("the compressed data cannot be decoded"), std::string::npos) << test.errors;
}

// cabtool's callbacks, except that the Quantum window cannot be had in one piece and, after it,
// only the page table and four page buffers, so that pages go to the spill file and back.
constexpr int kGrantedAfterWindow = 5;
// The allocation size to refuse, which the test sets to the window size; 0 turns the refusal off
// for ordinary requests.
uint32_t gRefused = 0;
int gGrantsLeft = -1;  // -1: no limit yet
int gSpillRequests = 0;
// Handle of the latest spill file, by which CountingWrite tells its writes from those to the
// extracted files.
int32_t gSpill = -1;
int gSpillWrites = 0;

// Refusing the window starts the countdown: the next five requests are granted and later ones fail
// until the window is asked for again or the test resets the count. Before the refusal the count
// is -1, which neither matches the zero test nor is decremented, so requests pass without limit.
void* LimitedAlloc(uint32_t size) {
    if (size == gRefused) {
        gGrantsLeft = kGrantedAfterWindow;
        return nullptr;
    }
    if (gGrantsLeft == 0) {
        return nullptr;
    }
    gGrantsLeft -= gGrantsLeft > 0 ? 1 : 0;
    return cabposix::PosixAlloc(size);
}

int32_t CountingOpen(const char* name, uint32_t flags, uint32_t mode) {
    const int32_t handle = cabposix::PosixOpen(name, flags, mode);
    // The reader marks its request for a spill file by a name that starts with an asterisk; real
    // files go through uncounted.
    if (name[0] == '*') {
        ++gSpillRequests;
        gSpill = handle;
    }
    return handle;
}

int32_t CountingWrite(int32_t handle, const void* buffer, uint32_t count) {
    gSpillWrites += handle == gSpill ? 1 : 0;
    return cabposix::PosixWrite(handle, buffer, count);
}

// Reaches the callback through the user pointer given to CabReaderExtract, so it must outlive that
// call.
struct Extraction {
    std::string outDir;
};

// For a file to be copied, the returned handle is where the reader writes the contents. The close
// notification hands that handle back, and this callback has to close it and return 1 to report
// success. Other notifications get 0, which lets the extraction go on.
int32_t ExtractToDirectory(int32_t type, CabNotification* n) {
    const auto* extraction = static_cast<const Extraction*>(n->user);
    switch (type) {
    case NOTIFY_COPY_FILE: {
        std::string name = n->name1;
        for (char& c : name) {
            // Flattening the name avoids having to create directories: docs\small.txt is written
            // as docs_small.txt.
            c = c == '\\' ? '_' : c;
        }
        return cabposix::PosixOpen((extraction->outDir + "/" + name).c_str(),
                                 CAB_OPEN_CREATE | CAB_OPEN_TRUNCATE | CAB_OPEN_READ_WRITE, CAB_MODE_READ_WRITE);
    }
    case NOTIFY_CLOSE_FILE_INFO:
        cabposix::PosixClose(n->file);
        return 1;
    default:
        return 0;
    }
}

bool DirectoryIsEmpty(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    int entries = 0;
    while (dirent* entry = readdir(dir)) {
        // The entries "." and ".." are listed even in an empty directory and must not count.
        entries += std::string(entry->d_name) == "." || std::string(entry->d_name) == ".." ? 0 : 1;
    }
    closedir(dir);
    return entries == 0;
}

TEST(QuantumCabtool, ItsHostServesThePagedWindowWithASpillFileDeletedAfterwards) {
    const Sample sample;
    fgtest::TempDir dir;
    // Spill files get a directory of their own, apart from the cabinet and the extracted files, so
    // that one left behind is the only thing that can be found in it.
    fgtest::TempDir spillDir;
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied before setenv, which can invalidate the pointer; oldTmp itself is used afterwards
    // only to tell whether the variable was set.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", spillDir.Path().c_str(), 1);
    for (uint32_t bits : {12u, 17u, 21u}) {
        SaveSample(dir.Path(), bits, sample);
        // A window of 12 bits takes 4096 bytes, one of 21 bits 2097152, and a request for exactly
        // that size is the one LimitedAlloc refuses. The counters start afresh for each size,
        // before the reader makes its first allocation.
        gRefused = 1u << bits;
        gGrantsLeft = -1;
        gSpillRequests = 0;
        gSpillWrites = 0;
        Extraction extraction{dir.Path()};
        CabError error{};
        CabReader* reader = CabReaderCreate(LimitedAlloc, cabposix::PosixFree, CountingOpen, cabposix::PosixRead,
                                            CountingWrite, cabposix::PosixClose, cabposix::PosixSeek, 0, &error);
        ASSERT_NE(reader, nullptr);
        const std::string path = dir.Path() + "/";
        EXPECT_TRUE(CabReaderExtract(reader, "q.cab", path.c_str(), 0, ExtractToDirectory, nullptr, &extraction))
            << bits << " bits: error " << error.code;
        // The reader owns the spill file, so it has to be destroyed before the directory is
        // checked for leftovers.
        CabReaderDestroy(reader);
        EXPECT_EQ(gSpillRequests, 1) << bits << " bits";
        // The smallest window may fit in the few page buffers granted, so writes to the spill file
        // are demanded only of the larger ones.
        if (bits > 13) {
            EXPECT_GT(gSpillWrites, 0) << "pages went to the spill file, " << bits << " bits";
        }
        EXPECT_TRUE(fgtest::ReadFile(dir / "large.bin") == Text(sample.large)) << bits << " bits";
        EXPECT_TRUE(fgtest::ReadFile(dir / "docs_small.txt") == Text(sample.small)) << bits << " bits";
        EXPECT_TRUE(DirectoryIsEmpty(spillDir.Path())) << "the spill file is gone, " << bits << " bits";
    }
    if (oldTmp) {
        setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        // An unset variable is removed again, since an empty TMPDIR is not the same as none.
        unsetenv("TMPDIR");
    }
    gRefused = 0;
    gGrantsLeft = -1;
}

}  // namespace
}  // namespace quantum_test
