#include "formgate/request/uploaded_files.h"

#include <cstdio>

void UploadedFiles::RemoveAll() {
    for (const UploadedFile& file : files_) std::remove(file.path.c_str());
    files_.clear();
}
