// Lays folders out into cabinets. Each folder is encoded into blocks first; the blocks are then
// placed into cabinets in order, a block that does not fit being split, and every cabinet lists
// the files it can serve: a folder's files in its first cabinet, and in each following cabinet the
// files whose data reaches into it, so the reader's walk into the next cabinet finds them in order.
#include "tools/cabwriter/cab_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "cabinet/format.h"

namespace cabwriter {

namespace {

// One encoded block. The payload size decides how much cabinet space it takes, while
// `uncompressed` advances the folder offset.
struct Block {
    std::vector<uint8_t> payload;
    uint32_t uncompressed;
};

// A file's place in its folder's uncompressed stream, from `start` up to but not including end().
// `entry` points into the caller's folder, which must outlive it.
struct PlacedFile {
    const FileEntry* entry;
    uint32_t start;
    // The sum cannot overflow, because Encode refuses a folder stream longer than 32 bits can
    // count.
    uint32_t end() const { return start + static_cast<uint32_t>(entry->data.size()); }
};

// Pieces and entries point into these vectors, so an encoded folder must not be moved by a copy or
// changed once placing has begun.
struct EncodedFolder {
    uint16_t typeWord;
    std::vector<Block> blocks;
    std::vector<PlacedFile> files;
};

// A run of payload bytes, `size` long from `offset`, that becomes one data block in a cabinet. An
// unsplit block is a single piece at offset 0 with its full uncompressed size.
struct Piece {
    const Block* block;
    uint32_t offset;
    uint32_t size;
    uint16_t cbUncomp;  // 0 for the first piece of a split block
};

// The part of a folder that lies in one cabinet.
struct Portion {
    // Index among the encoded folders. The number a file entry uses is another one: the portion's
    // position in its cabinet.
    size_t folder;
    std::vector<Piece> pieces;
    uint32_t decodedStart = 0;  // folder offset of the first byte decodable from this cabinet on
    uint32_t decodedEnd = 0;    // folder offset where the data decodable in this cabinet ends
    bool fromPrev = false;
    bool toNext = false;
};

// `iFolder` is either a portion's position in this cabinet or one of the ifoldCONTINUED values.
struct Entry {
    const PlacedFile* file;
    uint16_t iFolder;
};

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

// Joins the files into one stream and cuts it without regard to file borders, so a block may hold
// the end of one file and the start of the next. A folder of 70,000 bytes gives blocks of 32,768,
// 32,768 and 4,464 bytes; a folder without data gives none.
EncodedFolder Encode(Folder& folder) {
    if (!folder.encoder) Refuse("a folder has no block encoder");
    EncodedFolder out{folder.encoder->TypeWord(), {}, {}};
    std::vector<uint8_t> stream;
    for (const FileEntry& file : folder.files) {
        if (stream.size() + file.data.size() > UINT32_MAX)
            Refuse("folder data passes 4 GB at file '" + file.name + "'");
        // The stream's length before the file's bytes are added is the file's start, so this line
        // must precede the insert.
        out.files.push_back(PlacedFile{&file, static_cast<uint32_t>(stream.size())});
        stream.insert(stream.end(), file.data.begin(), file.data.end());
    }
    // An encoder may carry state from block to block, as the MSZIP one does with its dictionary,
    // so the blocks must follow in stream order after this call.
    folder.encoder->StartFolder();
    for (size_t at = 0; at < stream.size(); at += kMaxBlockBytes) {
        const size_t n = std::min<size_t>(kMaxBlockBytes, stream.size() - at);
        std::vector<uint8_t> payload = folder.encoder->EncodeBlock(std::span(stream).subspan(at, n));
        // The block header stores the size in 16 bits.
        if (payload.size() > 0xFFFF) Refuse("an encoded block exceeds 65,535 bytes");
        out.blocks.push_back(Block{std::move(payload), static_cast<uint32_t>(n)});
    }
    return out;
}

// Hands out blocks to cabinets in order. The last cabinet is the one being filled, and `used_`
// counts its block headers and payloads, not its header or its folder and file tables. A capacity
// of 0 means no limit and so a single cabinet.
class Placer {
public:
    Placer(uint32_t capacity, uint32_t blockHeaderSize) : capacity_(capacity), header_(blockHeaderSize) {
        // One cabinet exists from the start, so back() is valid at once and a run without folders
        // still produces a cabinet.
        cabinets_.emplace_back();
    }

    void PlaceFolder(const EncodedFolder& folder, size_t index) {
        // If not even one payload byte would fit behind a block header, the folder begins in a new
        // cabinet and does not leave an empty portion here. A folder without blocks needs no room
        // and stays.
        if (!folder.blocks.empty() && capacity_ != 0 && capacity_ - std::min(capacity_, used_) <= header_) NewCabinet();
        cabinets_.back().push_back(Portion{index, {}});
        uint32_t decoded = 0;
        for (const Block& block : folder.blocks) {
            const uint32_t size = header_ + static_cast<uint32_t>(block.payload.size());
            // The rest of a split block is placed without a size check, so `used_` can pass the
            // capacity. The min keeps the subtraction from wrapping round to a huge room.
            const uint32_t room = capacity_ - std::min(capacity_, used_);
            if (capacity_ == 0 || size <= room) {
                Add(Piece{&block, 0, static_cast<uint32_t>(block.payload.size()), static_cast<uint16_t>(block.uncompressed)});
            } else {
                // With capacity 1000, 900 used and a header of 8, the room is 100: a 500-byte
                // payload leaves 92 bytes here and sends 408 on. When the room does not exceed the
                // header, `first` is 0 and the whole block goes to the next cabinet.
                const uint32_t first = room > header_ ? room - header_ : 0;
                if (first > 0) Add(Piece{&block, 0, first, 0});
                // `decoded` does not yet include this block, whose bytes count for the cabinet
                // that holds its end. The old portion ends and the new one starts at that same
                // offset.
                Continue(index, decoded);
                Add(Piece{&block, first, static_cast<uint32_t>(block.payload.size()) - first,
                          static_cast<uint16_t>(block.uncompressed)});
            }
            decoded += block.uncompressed;
        }
        // Sets the end of the folder's last portion; Continue has set it for the earlier ones.
        cabinets_.back().back().decodedEnd = decoded;
    }

    std::vector<std::vector<Portion>>& Cabinets() { return cabinets_; }

private:
    void Add(const Piece& piece) {
        cabinets_.back().back().pieces.push_back(piece);
        used_ += header_ + piece.size;
    }
    void NewCabinet() {
        cabinets_.emplace_back();
        used_ = 0;
    }
    // Ends the folder's portion in this cabinet at `decoded` and carries it on in the next.
    void Continue(size_t index, uint32_t decoded) {
        Portion& here = cabinets_.back().back();
        here.decodedEnd = decoded;
        here.toNext = true;
        NewCabinet();
        Portion next{index, {}};
        next.fromPrev = true;
        next.decodedStart = decoded;
        cabinets_.back().push_back(next);
    }

    uint32_t capacity_;
    uint32_t header_;
    uint32_t used_ = 0;
    std::vector<std::vector<Portion>> cabinets_;
};

// The file entries one cabinet lists, in order.
std::vector<Entry> ListEntries(const std::vector<Portion>& portions, const std::vector<EncodedFolder>& folders) {
    std::vector<Entry> entries;
    for (size_t i = 0; i < portions.size(); ++i) {
        const Portion& p = portions[i];
        const auto reachesPast = [](const PlacedFile& f, uint32_t offset) {
            // An empty file needs no data from any cabinet. Without the first test, one placed
            // beyond `offset` would be listed as continued.
            return !f.entry->data.empty() && f.end() > offset;
        };
        std::vector<Entry> continued;
        for (const PlacedFile& f : folders[p.folder].files) {
            if (p.fromPrev) {
                // With a decodedStart of 32,768, a file ending at 30,000 was complete in an
                // earlier cabinet and is skipped, while one ending at 40,000 is listed again.
                if (!reachesPast(f, p.decodedStart)) continue;
                const bool onward = p.toNext && reachesPast(f, p.decodedEnd);
                entries.push_back(Entry{&f, onward ? ifoldCONTINUED_PREV_AND_NEXT : ifoldCONTINUED_FROM_PREV});
            } else if (p.toNext && reachesPast(f, p.decodedEnd)) {
                // This also takes files that begin after decodedEnd, so the folder's first cabinet
                // names its files completely.
                continued.push_back(Entry{&f, ifoldCONTINUED_TO_NEXT});
            } else {
                // The number stored is the portion's position here, which matches the order of the
                // folder table Assemble writes.
                entries.push_back(Entry{&f, static_cast<uint16_t>(i)});
            }
        }
        // Entries served from this cabinet come first: once the reader has moved on, it no longer
        // reads this cabinet's list.
        entries.insert(entries.end(), continued.begin(), continued.end());
    }
    return entries;
}

void Append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

std::string DiskName(unsigned index) { return "Disk " + std::to_string(index + 1); }

// Builds the image front to back: header, reserve sizes and bytes, neighbour names, folder table,
// file table, data blocks. The header and folder entries are first laid down as zeros and filled
// in once the offsets they hold are known.
std::vector<uint8_t> Assemble(const std::vector<Portion>& portions, const std::vector<EncodedFolder>& folders,
                              const CabinetOptions& options, unsigned index, unsigned count,
                              const std::function<std::string(unsigned)>& nameOf) {
    const std::vector<Entry> listed = [&] {
        std::vector<Entry> e = ListEntries(portions, folders);
        if (options.reverseFileList) std::reverse(e.begin(), e.end());
        return e;
    }();
    if (portions.size() > 0xFFFF || listed.size() > 0xFFFF) Refuse("a cabinet holds more than 65,535 folders or files");
    if (options.headerReserve.size() > 60000) Refuse("the header reserve exceeds 60,000 bytes");
    // Any reserve size forces the flag and the size fields; reservePresent asks for them even when
    // the sizes are zero.
    const bool reserve = options.reservePresent || !options.headerReserve.empty() || options.folderReserveSize != 0 ||
                         options.dataReserveSize != 0;
    uint16_t flags = reserve ? cfhdrRESERVE_PRESENT : 0;
    // Of three cabinets, the first gets the next flag, the second both and the third the previous
    // flag. The same flags decide which names follow.
    if (index > 0) flags |= cfhdrPREV_CABINET;
    if (index + 1 < count) flags |= cfhdrNEXT_CABINET;

    std::vector<uint8_t> out(kCabHeaderSize, 0);
    if (reserve) {
        out.resize(out.size() + kCabReserveSizesSize);
        CabPutU16(&out[kCabHeaderSize], static_cast<uint16_t>(options.headerReserve.size()));
        out[kCabHeaderSize + 2] = options.folderReserveSize;
        out[kCabHeaderSize + 3] = options.dataReserveSize;
        out.insert(out.end(), options.headerReserve.begin(), options.headerReserve.end());
    }
    if (flags & cfhdrPREV_CABINET) {
        Append(out, nameOf(index - 1));
        Append(out, DiskName(index - 1));
    }
    if (flags & cfhdrNEXT_CABINET) {
        Append(out, nameOf(index + 1));
        Append(out, DiskName(index + 1));
    }

    const size_t folderTable = out.size();
    const uint32_t folderEntrySize = kCabFolderSize + options.folderReserveSize;
    out.resize(folderTable + portions.size() * folderEntrySize, 0);
    // Fills the reserve bytes after each folder entry with the low byte of the portion's number.
    for (size_t i = 0; i < portions.size(); ++i)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(folderTable + i * folderEntrySize + kCabFolderSize),
                    options.folderReserveSize, static_cast<uint8_t>(i));

    const size_t fileTable = out.size();
    for (const Entry& e : listed) {
        const FileEntry& file = *e.file->entry;
        uint8_t fixed[kCabFileSize] = {};
        CabPutU32(fixed + cffile::kCbFile, static_cast<uint32_t>(file.data.size()));
        // The offset counts from the start of the folder's data, not from this cabinet's part, so
        // a continued file has the same value wherever it is listed.
        CabPutU32(fixed + cffile::kUoffFolderStart, e.file->start);
        CabPutU16(fixed + cffile::kIFolder, e.iFolder);
        CabPutU16(fixed + cffile::kDate, file.date);
        CabPutU16(fixed + cffile::kTime, file.time);
        CabPutU16(fixed + cffile::kAttribs, file.attribs);
        out.insert(out.end(), fixed, fixed + kCabFileSize);
        Append(out, file.name);
    }

    const uint32_t blockHeaderSize = kCabDataSize + options.dataReserveSize;
    for (size_t i = 0; i < portions.size(); ++i) {
        const Portion& p = portions[i];
        if (p.pieces.size() > 0xFFFF) Refuse("a folder has more than 65,535 blocks in one cabinet");
        // Taken anew for each portion and finished with before the inserts below, which may
        // reallocate `out` and leave the pointer dangling.
        uint8_t* entry = &out[folderTable + i * folderEntrySize];
        CabPutU32(entry + cffolder::kCoffCabStart, static_cast<uint32_t>(out.size()));
        CabPutU16(entry + cffolder::kCCFData, static_cast<uint16_t>(p.pieces.size()));
        CabPutU16(entry + cffolder::kTypeCompress, folders[p.folder].typeWord);
        for (const Piece& piece : p.pieces) {
            // The three fixed fields are overwritten below, so the fill value remains just in the
            // reserve bytes.
            std::vector<uint8_t> header(blockHeaderSize, 0x5A);
            CabPutU16(&header[cfdata::kCbData], static_cast<uint16_t>(piece.size));
            CabPutU16(&header[cfdata::kCbUncomp], piece.cbUncomp);
            const uint8_t* data = piece.block->payload.data() + piece.offset;
            // The sum runs from cbData over the rest of the header, reserve included, and then the
            // payload. The sizes must therefore be stored first, and the checksum field itself
            // stays out of it.
            const uint32_t csum = options.checksums ? CabDataBlockChecksum(&header[cfdata::kCbData],
                                                                           blockHeaderSize - cfdata::kCbData, data, piece.size)
                                                    : 0;
            CabPutU32(&header[cfdata::kCsum], csum);
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), data, data + piece.size);
        }
    }
    // The offsets above were cast to 32 bits as they were written; throwing here keeps an image
    // with cut-off values from being returned.
    if (out.size() > INT32_MAX) Refuse("a cabinet would exceed 2 GB");

    CabPutU32(&out[cfheader::kSignature], kCabSignature);
    CabPutU32(&out[cfheader::kCbCabinet], static_cast<uint32_t>(out.size()));
    CabPutU32(&out[cfheader::kCoffFiles], static_cast<uint32_t>(fileTable));
    CabPutU16(&out[cfheader::kVersion], kCabVersion);
    CabPutU16(&out[cfheader::kCFolders], static_cast<uint16_t>(portions.size()));
    CabPutU16(&out[cfheader::kCFiles], static_cast<uint16_t>(listed.size()));
    CabPutU16(&out[cfheader::kFlags], flags);
    CabPutU16(&out[cfheader::kSetID], options.setID);
    CabPutU16(&out[cfheader::kICabinet], static_cast<uint16_t>(index));
    return out;
}

}  // namespace

// The number goes before the last dot: "cabinet.cab" gives "cabinet2.cab" for index 1. A name
// without a dot gets it at the end, and index 0 keeps the name as it is.
std::string NumberedCabinetName(const std::string& firstName, unsigned index) {
    if (index == 0) return firstName;
    const size_t dot = firstName.rfind('.');
    const size_t cut = dot == std::string::npos ? firstName.size() : dot;
    return firstName.substr(0, cut) + std::to_string(index + 1) + firstName.substr(cut);
}

std::vector<CabinetImage> WriteCabinets(std::vector<Folder>& folders, const CabinetOptions& options) {
    const auto nameOf = options.cabinetName ? options.cabinetName
                                            : [](unsigned i) { return NumberedCabinetName("cabinet.cab", i); };
    std::vector<EncodedFolder> encoded;
    // Encoding finishes for all folders before any is placed, because growing `encoded` later
    // could move the blocks the pieces point to.
    for (Folder& folder : folders) encoded.push_back(Encode(folder));

    const uint32_t blockHeaderSize = kCabDataSize + options.dataReserveSize;
    // With no space behind a header, no block could ever be split and its first bytes placed.
    if (options.maxDataPerCabinet != 0 && options.maxDataPerCabinet <= blockHeaderSize)
        Refuse("a cabinet must hold more than one data block header");
    Placer placer(options.maxDataPerCabinet, blockHeaderSize);
    for (size_t i = 0; i < encoded.size(); ++i) placer.PlaceFolder(encoded[i], i);

    auto& cabinets = placer.Cabinets();
    // Reversal would upset the entry order that a reader going from one cabinet to the next
    // depends on.
    if (options.reverseFileList && cabinets.size() > 1) Refuse("a reversed file list needs a single cabinet");
    // Placing must be complete by now, since Assemble needs the total to know whether a next
    // cabinet follows.
    const auto count = static_cast<unsigned>(cabinets.size());
    std::vector<CabinetImage> images;
    for (unsigned i = 0; i < count; ++i)
        images.push_back(CabinetImage{nameOf(i), Assemble(cabinets[i], encoded, options, i, count, nameOf)});
    return images;
}

void SaveCabinets(const std::vector<CabinetImage>& images, const std::string& directory) {
    for (const CabinetImage& image : images) {
        const std::string path = directory.empty() ? image.name : directory + "/" + image.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
        // Closing first brings write errors from the final flush into the stream state tested
        // next. Images written before a failure stay on disk.
        out.close();
        if (!out) Refuse("cannot write the cabinet '" + path + "'");
    }
}

}  // namespace cabwriter
