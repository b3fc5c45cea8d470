// Walking a folder's data blocks: reading a block (joining the two pieces of a split block),
// testing its checksum and decoding it into the output buffer.
#include <cstring>

#include "cabinet/reader/reader_state.h"

namespace cabreader {

namespace {

bool ReadExactly(CabReader* r, void* buffer, uint32_t count) {
    return r->host.read(r->dataHandle, buffer, count) == static_cast<int32_t>(count);
}

// Reads the next data block through the data handle into the input buffer at `offset`.
bool ReadDataBlock(CabReader* r, uint32_t offset) {
    if (!ReadExactly(r, r->dataHeader, r->dataHeaderSize)) return Fail(r, CABERR_CORRUPT_CABINET);
    const uint32_t cbData = DataU16(r, cfdata::kCbData);
    if (offset + cbData > r->maxInputSize) return Fail(r, CABERR_CORRUPT_CABINET);
    uint8_t* data = r->inputBuffer + offset;
    if (!ReadExactly(r, data, cbData)) return Fail(r, CABERR_CORRUPT_CABINET);
    const uint32_t csum = CabGetU32(r->dataHeader + cfdata::kCsum);
    if (csum != 0 &&
        csum != CabDataBlockChecksum(r->dataHeader + cfdata::kCbData, r->dataHeaderSize - cfdata::kCbData, data, cbData))
        return Fail(r, CABERR_CORRUPT_CABINET);
    // After the second piece of a split block the header gives the size of both pieces.
    const uint16_t held = static_cast<uint16_t>(cbData + offset);
    CabPutU16(r->dataHeader + cfdata::kCbData, held);

    const uint32_t reserveSize = r->dataHeaderSize - kCabDataSize;
    r->hookCall.type = HOOK_DATA_BLOCK;
    r->hookCall.dataBlock = CabHookDataBlock{reserveSize != 0 ? r->dataHeader + kCabDataSize : nullptr,
                                             static_cast<uint16_t>(reserveSize),
                                             data,
                                             held,
                                             offset != 0 || DataU16(r, cfdata::kCbUncomp) == 0,
                                             static_cast<uint16_t>(offset)};
    return CallHook(r);
}

// Decodes the block in the input buffer; it must come out at exactly its cbUncomp bytes.
bool DecompressBlock(CabReader* r) {
    const uint32_t cbData = DataU16(r, cfdata::kCbData);
    const uint32_t cbUncomp = DataU16(r, cfdata::kCbUncomp);
    const uint16_t codec = CodecTypeOf(r->currentType);
    if (r->currentType == CODEC_TYPE_UNSELECTED || codec > CODEC_TYPE_LZX) return Fail(r, CABERR_BAD_COMPRESSION_TYPE);
    // A block larger than the output buffer cannot be right, and a codec told to produce it would
    // write past the buffer.
    if (cbUncomp > r->maxBlockSize) return Fail(r, CABERR_DECOMPRESS_FAIL);
    uint32_t produced;
    if (codec == CODEC_TYPE_STORED) {
        std::memcpy(r->outputBuffer, r->inputBuffer, cbData);
        produced = cbData;
    } else {
        produced = codec == CODEC_TYPE_MSZIP ? r->maxBlockSize : cbUncomp;
        if (r->codecOps->decompress(r->codec, r->inputBuffer, cbData, r->outputBuffer, &produced) != CODEC_OK)
            return Fail(r, CABERR_DECOMPRESS_FAIL);
    }
    return (produced & 0xFFFF) == cbUncomp || Fail(r, CABERR_DECOMPRESS_FAIL);
}

}  // namespace

bool ReadFolderEntry(CabReader* r, uint32_t folder) {
    r->currentFolder = folder;
    const int64_t at = int64_t{r->folderDataOffset} + int64_t{folder} * r->folderEntrySize;
    if (at > INT32_MAX || r->host.seek(r->dataHandle, static_cast<int32_t>(at), CAB_SEEK_SET) == -1 ||
        !ReadExactly(r, r->folderEntry, r->folderEntrySize))
        return Fail(r, CABERR_CORRUPT_CABINET);
    const uint32_t start = CabGetU32(r->folderEntry + cffolder::kCoffCabStart);
    if (start > INT32_MAX || r->host.seek(r->dataHandle, static_cast<int32_t>(start), CAB_SEEK_SET) == -1)
        return Fail(r, CABERR_CORRUPT_CABINET);
    r->blocksRemaining = CabGetU16(r->folderEntry + cffolder::kCCFData);
    const uint16_t typeCompress = CabGetU16(r->folderEntry + cffolder::kTypeCompress);
    // The reader's own "no codec" value would leave the folder without buffers to read into.
    if (typeCompress == CODEC_TYPE_UNSELECTED) return Fail(r, CABERR_BAD_COMPRESSION_TYPE);
    if (!SelectCodec(r, typeCompress)) return false;

    const uint32_t reserveSize = r->folderEntrySize - kCabFolderSize;
    r->hookCall.type = HOOK_NEW_FOLDER;
    r->hookCall.newFolder = CabHookNewFolder{reserveSize != 0 ? r->folderEntry + kCabFolderSize : nullptr,
                                             static_cast<uint16_t>(reserveSize), static_cast<uint16_t>(folder)};
    return CallHook(r);
}

bool SetUpFolder(CabReader* r, uint32_t folder) {
    if (r->inContinuation) return true;
    if (folder == ifoldCONTINUED_TO_NEXT || folder == ifoldCONTINUED_PREV_AND_NEXT)
        folder = static_cast<uint16_t>(HeaderU16(r, cfheader::kCFolders) - 1);
    // A cabinet without folders makes the index 0xFFFF, which must not pass for "no folder".
    if (folder == r->currentFolder && folder != kCabNoFolder) return true;
    if (!ResetCodec(r) || !ReadFolderEntry(r, folder) || !MoveToNextBlock(r)) return false;
    r->blockOffset = 0;
    return true;
}

bool MoveToNextBlock(CabReader* r) {
    r->blockOffset += DataU16(r, cfdata::kCbUncomp);
    if (r->blocksRemaining == 0 && !MoveToNextCabinet(r)) return false;
    --r->blocksRemaining;
    if (!ReadDataBlock(r, 0)) return false;
    if (DataU16(r, cfdata::kCbUncomp) == 0) {
        const uint32_t firstPiece = DataU16(r, cfdata::kCbData);
        if (!MoveToNextCabinet(r) || !ReadDataBlock(r, firstPiece)) return false;
        --r->blocksRemaining;
    }
    return DecompressBlock(r);
}

}  // namespace cabreader
