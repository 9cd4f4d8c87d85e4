// Both file writers under real concurrency: several processes replace one file while readers
// loop; every read must be one writer's whole content and no temporary file may remain.
#include "Files.h"

#include "TestSupport.h"
#include "WriterContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace ostravelle::util {
namespace {

using testing::ChildProcess;
using alvemorne::test::TempFolder;
using testing::WriterContent;

// The parameter is the mode word passed on to the writer processes, so both schemes run through
// the same test.
class ConcurrentWriters : public ::testing::TestWithParam<const char*> {};

TEST_P(ConcurrentWriters, ReadersSeeOnlyWholeContents) {
    const std::string mode = GetParam();
    TempFolder folder;
    const auto path = folder / "shared.txt";
    // None of the writers uses the letter z, so the starting content is distinct from theirs. It
    // counts as whole too, because a reader may come before the first replacement.
    const std::string initial = WriterContent('z');
    alvemorne::test::WriteBytes(path, initial);

    const std::string letters = "abcd";
    // Filled completely before the first reader starts and not changed afterwards, which lets the
    // threads search it without a lock.
    std::set<std::string> wholeContents = {initial};
    for (char letter : letters) wholeContents.insert(WriterContent(letter));

    std::atomic<bool> writersDone{false};
    std::atomic<long> reads{0}, missing{0}, torn{0};
    std::vector<std::thread> readers;
    // The readers are already looping when the first writer starts. They use the locals by
    // reference, so they must be joined before those go out of scope.
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!writersDone.load()) {
                const std::optional<std::string> content = ReadSmallFile(path);
                ++reads;
                if (!content) {
                    ++missing;
                } else if (!wholeContents.count(*content)) {
                    ++torn;
                }
            }
        });
    }

    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (char letter : letters) {
        writers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            ALVEMORNE_WRITER_CHILD, mode, path.string(), std::string(1, letter), "300"}));
        ASSERT_TRUE(writers.back()->Started());
    }
    bool allSucceeded = true;
    for (auto& writer : writers) {
        // Each writer is waited for, even after an earlier one failed, because the call comes
        // before the combined check. An empty status does not equal 0 and counts as a failure.
        const std::optional<int> status = writer->Wait(std::chrono::seconds(60));
        allSucceeded = allSucceeded && status == 0;
    }
    // Set only after the writers have been waited for, so that reading overlaps their whole run.
    // The counters are final once the readers are joined.
    writersDone = true;
    for (auto& reader : readers) reader.join();

    EXPECT_TRUE(allSucceeded) << mode << ": every write reported success";
    // Without at least one read, the two zero counts below would prove nothing.
    EXPECT_GT(reads.load(), 0) << mode;
    EXPECT_EQ(missing.load(), 0) << mode << ": the file never disappeared";
    EXPECT_EQ(torn.load(), 0) << mode << ": no read showed a mixed or partial content";
    EXPECT_EQ(alvemorne::test::FolderNames(folder.Path()), std::vector<std::string>{"shared.txt"})
        << mode << ": no temporary file is left";
    EXPECT_TRUE(wholeContents.count(alvemorne::test::ReadBytes(path))) << mode;
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, ConcurrentWriters, ::testing::Values("atomic", "partial"));

} // namespace
} // namespace ostravelle::util
