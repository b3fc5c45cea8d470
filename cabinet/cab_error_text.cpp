/*
 * Turns a numeric error code into its name or a readable sentence by using the code as an index
 * into one constant table. Both lookups share that table and the same range test, so they agree on
 * which codes are known. The returned strings are literals, valid for the whole run, and the
 * caller must not free them.
 */
#include "cabinet/cab_error_text.h"

#include <iterator>

#include "cabinet/cab_reader.h"

namespace {

struct ErrorText {
    const char* name;
    const char* sentence;
};

// A row's position is its code, so the order must follow the CABERR_* values: row 3 answers for
// CABERR_UNSUPPORTED_VERSION.
constexpr ErrorText kTexts[] = {
    {"CABERR_NONE", "no error"},
    {"CABERR_CABINET_NOT_FOUND", "the cabinet file cannot be opened; check its name and directory"},
    {"CABERR_NOT_A_CABINET", "the file is not a cabinet (its header is missing or wrong)"},
    {"CABERR_UNSUPPORTED_VERSION", "the cabinet has a format version other than 1.3"},
    {"CABERR_CORRUPT_CABINET", "the cabinet is damaged: an entry or data block cannot be read or a checksum does not match"},
    {"CABERR_ALLOC_FAIL", "there is not enough memory"},
    {"CABERR_BAD_COMPRESSION_TYPE", "a folder uses an unknown compression method"},
    {"CABERR_DECOMPRESS_FAIL", "the compressed data cannot be decoded"},
    {"CABERR_TARGET_FILE", "an extracted file cannot be written completely (is the disk full?)"},
    {"CABERR_RESERVE_MISMATCH", "the next cabinet does not belong with this one (its reserve sizes differ)"},
    {"CABERR_WRONG_CABINET", "the next cabinet belongs to another set or is out of order"},
    {"CABERR_USER_ABORT", "the extraction was stopped"},
    {"CABERR_SET_LOOP", "the cabinet set leads back to a cabinet already read (a cabinet names itself or an earlier one as next)"},
    {"CABERR_NEXT_NAME_REFUSED", "the next cabinet's name is not a plain file name (it has '/', '\\' or '..'), so it is not looked for"},
};

// Compares the count only, 13 + 1 = 14 rows; two swapped rows would still compile. A new highest
// code has to be named here.
static_assert(std::size(kTexts) == CABERR_NEXT_NAME_REFUSED + 1, "a sentence for every code");

}  // namespace

const char* CabErrorName(int32_t code) {
    return code >= 0 && code < static_cast<int32_t>(std::size(kTexts)) ? kTexts[code].name : "CABERR_UNKNOWN";
}

const char* CabErrorSentence(int32_t code) {
    return code >= 0 && code < static_cast<int32_t>(std::size(kTexts)) ? kTexts[code].sentence : "unknown error";
}

