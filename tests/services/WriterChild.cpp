// Helper process for the concurrency tests: replaces one file many times with its own content.
// Usage: services_writer_child atomic|partial PATH LETTER COUNT
#include "Files.h"

#include <cstdlib>
#include <string>

#include "WriterContent.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string mode = argv[1];
    const std::filesystem::path path = argv[2];
    const std::string content = ostravelle::testing::WriterContent(argv[3][0]);
    const int count = std::atoi(argv[4]);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::string error;
        const bool written = mode == "partial" ? ostravelle::util::WriteFileViaPartial(path, content, error)
                                               : ostravelle::util::WriteFileAtomically(path, content);
        if (!written) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
