// Lists a cabinet's entries without decoding anything: every offered file is declined.
#include "cabinet/cabtool/list_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/cab_error_text.h"
#include "cabinet/cabtool/folder_types.h"
#include "cabinet/display_name.h"
#include "cabinet/dos_time.h"
#include "cabinet/format.h"
#include "cabinet/posix/posix_host.h"

namespace cabtool {

namespace {

// Reaches ListNotify through the reader's user pointer: `types` is filled before the walk, while
// the two totals grow with each entry printed.
struct Listing {
    std::vector<uint16_t> types;
    unsigned files = 0;
    uint64_t bytes = 0;
};

// The three reserved values say that a file's data crosses a cabinet boundary; they are not
// positions in the folder table, so they get words instead of numbers.
std::string FolderText(uint16_t folder) {
    switch (folder) {
    case ifoldCONTINUED_FROM_PREV:
        return "prev";
    case ifoldCONTINUED_TO_NEXT:
        return "next";
    case ifoldCONTINUED_PREV_AND_NEXT:
        return "both";
    default:
        return std::to_string(folder);
    }
}

std::string CompressionOf(const Listing& l, uint16_t folder) {
    // This check must come first, because front() and back() are undefined on an empty vector.
    if (l.types.empty()) return "unknown";
    // Data continued from the previous cabinet sits in this cabinet's first folder, and data
    // running on into the next sits in its last.
    if (folder == ifoldCONTINUED_FROM_PREV) return CompressionName(l.types.front());
    if (folder == ifoldCONTINUED_TO_NEXT || folder == ifoldCONTINUED_PREV_AND_NEXT) return CompressionName(l.types.back());
    // The index comes from the file entry, so it is checked against the table before use.
    return folder < l.types.size() ? CompressionName(l.types[folder]) : "unknown";
}

int32_t ListNotify(int32_t type, CabNotification* n) {
    auto* l = static_cast<Listing*>(n->user);
    // Files that began in an earlier cabinet are listed and counted too; other notifications get 0
    // and print nothing.
    if (type != NOTIFY_COPY_FILE && type != NOTIFY_PARTIAL_FILE) return 0;
    std::string name = n->name1;
    for (char& c : name)
        if (c == '\\') c = '/';
    // The column widths match the heading printed by RunList, so change both together. The size is
    // taken as unsigned, so 2 GB or more does not print as negative.
    std::printf("%10u  %-19s  %-6s  %-11s  %s\n", static_cast<uint32_t>(n->size),
                DosDateTimeText(n->date, n->time).c_str(), FolderText(n->folder).c_str(),
                CompressionOf(*l, n->folder).c_str(), CabDisplayName(name).c_str());
    ++l->files;
    l->bytes += static_cast<uint32_t>(n->size);
    return 0;
}

}  // namespace

int RunList(const Options& options) {
    Listing listing;
    // This opens the cabinet separately from the reader. An empty result does not stop the
    // listing; the compression column then says "unknown".
    listing.types = FolderTypesOf(options.cabinet);
    CabError error{};
    CabReader* reader = cabposix::CreateReader(cabposix::PosixHostCallbacks(), &error);
    if (reader == nullptr) {
        std::fprintf(stderr, "cabtool: %s: %s\n", CabErrorName(error.code), CabErrorSentence(error.code));
        return kExitCabinetFailed;
    }
    std::printf("%10s  %-19s  %-6s  %-11s  %s\n", "Size", "Date", "Folder", "Compression", "Name");
    const std::string dir = DirectoryOf(options.cabinet);
    const bool ok = CabReaderExtract(reader, BaseNameOf(options.cabinet).c_str(), dir.c_str(), 0, ListNotify, nullptr,
                                     &listing);
    CabReaderDestroy(reader);
    if (!ok) {
        // `error` belongs to this function, not to the reader, so it can still be read after the
        // reader is destroyed. Entries printed before the failure stay in the output, without a
        // summary line.
        std::fprintf(stderr, "cabtool: %s: %s; cabinet '%s'\n", CabErrorName(error.code), CabErrorSentence(error.code),
                     CabDisplayName(options.cabinet).c_str());
        return kExitCabinetFailed;
    }
    std::printf("%u files, %llu bytes\n", listing.files, static_cast<unsigned long long>(listing.bytes));
    return kExitOk;
}

}  // namespace cabtool
