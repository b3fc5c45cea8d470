// Runs Initialize with an allocator that refuses any block above a limit, the way a machine without
// memory would refuse the body buffer of a large request.
#include "formgate/request/cgi_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "formgate/base/request_end.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kRefusedAbove = 1 << 20;
bool refusing = false;

}  // namespace

void* operator new(std::size_t size) {
    if (refusing && size > kRefusedAbove) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

TEST(InitializeDeathTest, OutOfMemoryWritesTheInitialisationErrorPage) {
    std::string body(4 * kRefusedAbove, 'a');
    std::string length = "CONTENT_LENGTH=" + std::to_string(body.size());
    const char* environment[] = {length.c_str(), nullptr};
    std::FILE* input = fmemopen(body.data(), body.size(), "r");
    ASSERT_NE(input, nullptr);
    fgtest::TempDir dir;
    const std::string page = dir / "stdout";
    EXPECT_EXIT(
        {
            if (std::freopen(page.c_str(), "w", stdout) == nullptr) std::abort();
            refusing = true;
            CgiRequest request;
            try {
                request.InitializeFrom(environment, input, ", ");
            } catch (const RequestEnd&) {
                std::exit(kExitStatus);  // as the driver ends every run
            }
        },
        testing::ExitedWithCode(1), "could not read the request: out of memory");
    std::fclose(input);
    EXPECT_EQ(fgtest::ReadFile(page),
              "Content-type: text/html\n\n<HTML>\n<H1>CGI Initialization Error</H1>\n</HTML>");
}

}  // namespace
