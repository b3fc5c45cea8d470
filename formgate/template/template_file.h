// Opening a template file: only a regular file is a template (directories, devices and pipes are
// not), and it is opened without blocking, so that a pipe in the way cannot stall the request.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// The descriptor of the file opened for reading, and its size; -1 when it cannot be opened or is
// no regular file.
int OpenTemplateDescriptor(const std::string& path, off_t& size);

// A stream reading the descriptor, which it then owns; nullptr (and the descriptor closed) when
// none can be made.
std::FILE* TemplateStream(int fd);

// The template file at `path` opened for reading; nullptr when it cannot be opened or is no
// regular file.
std::FILE* OpenTemplateFile(const std::string& path);
