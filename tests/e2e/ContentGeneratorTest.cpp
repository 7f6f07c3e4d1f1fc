// The committed content is what tools/contentgen makes of its sources: a hand edit of a generated file, or a
// generator change without regenerating, fails here.
#include "E2eSupport.h"

#include <cstdlib>

namespace e2e {
namespace {

TEST(ContentGenerator, CommittedFilesMatchTheGenerator) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::string command =
        "python3 " STUNTS_SOURCE_DIR "/tools/contentgen/contentgen.py --check --content " + kContent.string() + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[1024];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
}  // namespace e2e
