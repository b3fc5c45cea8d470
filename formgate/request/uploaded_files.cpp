/*
 * Deletes the files, then empties the list, so a repeated call removes nothing twice.
 */
#include "formgate/request/uploaded_files.h"

#include "platform/temp_file.h"

void UploadedFiles::RemoveAll() {
    for (const UploadedFile& file : files_) platform::RemoveTempFile(file.path);
    files_.clear();
}
