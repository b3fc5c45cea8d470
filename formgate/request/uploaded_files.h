// The files a multipart form uploaded: for each, its field, the name it goes by and the
// temporary file that holds its bytes, in form order. The list owns those files: it removes
// every one of them when it is destroyed or told to, so no visitor's file outlives the run.
#pragma once

#include <span>
#include <string>
#include <vector>

struct UploadedFile {
    std::string fieldName;  // upper case, as the form map has it
    std::string fileName;   // UploadFileName of the name sent
    std::string path;       // the temporary file
    std::string declaredType = {};  // the part's Content-Type as sent
};

class UploadedFiles {
public:
    UploadedFiles() = default;
    UploadedFiles(const UploadedFiles&) = delete;
    UploadedFiles& operator=(const UploadedFiles&) = delete;
    ~UploadedFiles() { RemoveAll(); }

    // Takes ownership of the file at `file.path`.
    void Add(UploadedFile file) { files_.push_back(std::move(file)); }
    std::span<const UploadedFile> Files() const { return files_; }
    // Removes every file and forgets the list.
    void RemoveAll();

private:
    std::vector<UploadedFile> files_;
};
