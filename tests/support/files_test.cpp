// Logical file names and the line reader.
#include "support/files.h"

#include <gmock/gmock.h>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

using testing::ElementsAre;

// Reads texts through TextFile and resolves logical names to paths. linesOf calls getFileLine
// until it returns null and copies each line; the later tests set a command line or write a file
// through ScratchJob, then resolve or open a descriptor.
std::vector<std::string> linesOf(const std::string& contents, int length = parameterLineLength) {
    TextFile file(contents);
    std::vector<std::string> lines;
    while (const char* line = file.getFileLine(length)) lines.emplace_back(line);
    return lines;
}

TEST(TextFile, EndsEveryLineTheSameWay) {
    EXPECT_THAT(linesOf("a\r\nb\rc\fd\n\ne"), ElementsAre("a\n", "b\n", "c\n", "d\n", "\n", "e\n"));
    // A carriage return takes the line feeds right after it into one line end, so the empty line
    // after a is lost. The one after b has its own carriage return and stays.
    EXPECT_THAT(linesOf("a\r\n\nb\r\n\r\n"), ElementsAre("a\n", "b\n", "\n"));
    EXPECT_THAT(linesOf({"a\0b", 3}), ElementsAre("a b\n"));
    EXPECT_THAT(linesOf(""), ElementsAre());
}

TEST(TextFile, HandsOutLongLinesInPieces) {
    // A length of 5 leaves 3 characters beside the line feed and the terminating zero. A line of
    // exactly 3 gives no empty piece.
    EXPECT_THAT(linesOf("abcdefg\nabc\nd", 5), ElementsAre("abc\n", "def\n", "g\n", "abc\n", "d\n"));
}

TEST(LogicalFiles, JobFilesFollowTheCommandLine) {
    ScratchJob job;
    job.commandLine = "host -x *PATH*/Jobs/my*job?more";
    // The path starts after *PATH*; a star in it becomes a space and the question mark ends it.
    EXPECT_EQ(resolveFileName("PROPARC"), "/Jobs/my job.cvproparc");
    EXPECT_EQ(resolveFileName("charmm extra words"), "/Jobs/my jobCHARMM.cvp");
    job.commandLine = "host *PATH*" + std::string(5000, 'x');
    EXPECT_EQ(resolveFileName("BASE").size(), 5000U);
    job.commandLine = "host";
    EXPECT_EQ(resolveFileName("PROPARC"), "");
    EXPECT_FALSE(openFileByDescriptor("CHARMM"));
}

TEST(LogicalFiles, AFileBesideTheHostHidesTheLibrarysOwn) {
    const ScratchJob job;
    ASSERT_TRUE(openFileByDescriptor("MMFF94"));
    job.write("MMFF94.cvp", "mine");
    EXPECT_STREQ(openFileByDescriptor("MMFF94").value().getFileLine(80), "mine\n");
}

TEST(LogicalFiles, OnlyKnownDescriptorsAndRegularFilesOpen) {
    const CapturedOutput output;
    EXPECT_FALSE(openFileByDescriptor("nosuch"));
    EXPECT_EQ(output.text(), "WARNING: Illegal file descriptor 'NOSUCH'\n");
    EXPECT_FALSE(readTextFile("/"));
    // This device has no end, so reading it to the end would not return.
    EXPECT_FALSE(readTextFile("/dev/zero"));
}

}  // namespace
}  // namespace qlmin::test
