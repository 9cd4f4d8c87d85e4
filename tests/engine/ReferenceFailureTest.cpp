// Files that cannot be learned from, through the worker's entry point, each with its message.
#include "AudioFileFixture.h"
#include "ReferenceLearning.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

namespace alvemorne {
namespace {

using test::AudioFileTest;

// Tells the switch in the test how to put the file in place. Only kCommand uses the row's command;
// the other rows leave it empty.
enum class Make {
    kCommand,   // run the command; it writes {dir}/<name>
    kNothing,   // the file does not exist
    kFolder,    // a folder carries the name
    kFifo,      // a named pipe carries the name (no writer: reading it would block)
    kGarbage,   // 30,000 pseudo-random bytes
    kNotUtf8,   // a valid WAV file whose name is not UTF-8
};

// The message is compared as a whole, so it must match to the last character. It names the file
// without its directory.
struct FailureCase {
    const char* label;
    const char* name;
    Make make;
    const char* command;
    const char* message;
};

// Sources the commands cut and relabel: 3 s of stereo noise as WAV, FLAC, MP3 and AU.
constexpr const char* kSources =
    "{sox} -R -n -r 44100 -c 2 -b 16 {dir}/src.wav synth 3 pinknoise brownnoise gain -3 && "
    "{flac} -s -o {dir}/src.flac {dir}/src.wav && {lame} --quiet {dir}/src.wav {dir}/src.mp3 && "
    "{sox} {dir}/src.wav {dir}/src.au && {sox} -D -n -r 44100 -c 1 -b 16 {dir}/none.wav trim 0 0";

// All rows run in one directory within one test, so each name must be used once: a leftover file
// would make mkfifo or copy_file fail, or give the missing-file row something to read. Where the
// extension is empty, the message keeps two spaces in a row. In the name that is not UTF-8, each
// of the two bad bytes appears as one replacement character, EF BF BD. The last rows separate
// three causes: 1.9 s is too short as a whole, whereas 1.5 s of noise with 10 s of silence is long
// enough but has too little loud sound.
const FailureCase kFailureCases[] = {
    {"other extension", "notes.ogg", Make::kCommand, "cp {dir}/src.wav {dir}/notes.ogg",
     "unsupported file type .ogg (WAV, AIFF, MP3 or FLAC)"},
    {"no extension", "README", Make::kCommand, "cp {dir}/src.wav {dir}/README",
     "unsupported file type  (WAV, AIFF, MP3 or FLAC)"},
    {"nothing before the dot", ".wav", Make::kCommand, "cp {dir}/src.wav {dir}/.wav",
     "unsupported file type  (WAV, AIFF, MP3 or FLAC)"},

    {"MP3 named .wav", "mp3-inside.wav", Make::kCommand, "cp {dir}/src.mp3 {dir}/mp3-inside.wav",
     "could not read mp3-inside.wav"},
    {"FLAC named .wav", "flac-inside.wav", Make::kCommand, "cp {dir}/src.flac {dir}/flac-inside.wav",
     "could not read flac-inside.wav"},
    {"AU named .wav", "au-inside.wav", Make::kCommand, "cp {dir}/src.au {dir}/au-inside.wav",
     "could not read au-inside.wav"},
    {"WAV named .mp3", "wav-inside.mp3", Make::kCommand, "cp {dir}/src.wav {dir}/wav-inside.mp3",
     "could not read wav-inside.mp3"},
    {"FLAC named .mp3", "flac-inside.mp3", Make::kCommand, "cp {dir}/src.flac {dir}/flac-inside.mp3",
     "could not read flac-inside.mp3"},
    {"WAV named .flac", "wav-inside.flac", Make::kCommand, "cp {dir}/src.wav {dir}/wav-inside.flac",
     "could not read wav-inside.flac"},
    {"MP3 named .flac", "mp3-inside.flac", Make::kCommand, "cp {dir}/src.mp3 {dir}/mp3-inside.flac",
     "could not read mp3-inside.flac"},

    {"empty WAV", "empty.wav", Make::kCommand, ": > {dir}/empty.wav", "could not read empty.wav"},
    {"empty MP3", "empty.mp3", Make::kCommand, ": > {dir}/empty.mp3", "could not read empty.mp3"},
    {"empty FLAC", "empty.flac", Make::kCommand, ": > {dir}/empty.flac", "could not read empty.flac"},
    {"WAV header without frames", "header.wav", Make::kCommand, "cp {dir}/none.wav {dir}/header.wav",
     "could not read header.wav"},
    {"FLAC header without frames", "header.flac", Make::kCommand,
     "{flac} -s --force-raw-format --endian=little --sign=signed --channels=1 --bps=16 --sample-rate=44100 "
     "-o {dir}/header.flac - < /dev/null",
     "could not read header.flac"},
    {"MP3 without frames", "header.mp3", Make::kCommand, "{lame} --quiet {dir}/none.wav {dir}/header.mp3",
     "could not read header.mp3"},
    {"WAV cut inside its header", "cut-header.wav", Make::kCommand, "head -c 20 {dir}/src.wav > {dir}/cut-header.wav",
     "could not read cut-header.wav"},
    {"FLAC cut inside its first frame", "cut.flac", Make::kCommand, "head -c 3000 {dir}/src.flac > {dir}/cut.flac",
     "could not read cut.flac"},
    {"WAV cut after 1,239 frames", "cut.wav", Make::kCommand, "head -c 5000 {dir}/src.wav > {dir}/cut.wav",
     "the file is too short to learn from"},
    {"MP3 cut after about half a second", "cut.mp3", Make::kCommand, "head -c 10000 {dir}/src.mp3 > {dir}/cut.mp3",
     "the file is too short to learn from"},
    {"garbage named .wav", "garbage.wav", Make::kGarbage, "", "could not read garbage.wav"},
    {"garbage named .mp3", "garbage.mp3", Make::kGarbage, "", "could not read garbage.mp3"},
    {"garbage named .flac", "garbage.flac", Make::kGarbage, "", "could not read garbage.flac"},

    {"missing file", "missing.wav", Make::kNothing, "", "could not read missing.wav"},
    {"folder", "folder.wav", Make::kFolder, "", "could not read folder.wav"},
    {"named pipe", "pipe.flac", Make::kFifo, "", "could not read pipe.flac"},
    {"name not UTF-8", "\xFF\xFE mix.wav", Make::kNotUtf8, "", "could not read \xEF\xBF\xBD\xEF\xBF\xBD mix.wav"},

    {"rate below 8 kHz", "slow.wav", Make::kCommand, "{sox} -R -n -r 7999 -c 1 -b 16 {dir}/slow.wav synth 5 pinknoise",
     "could not read slow.wav"},
    {"rate above 768 kHz", "fast.wav", Make::kCommand,
     "{sox} -R -n -r 768001 -c 1 -b 16 {dir}/fast.wav synth 0.1 pinknoise", "could not read fast.wav"},
    {"257 channels", "crowd.wav", Make::kCommand, "{sox} -R -n -r 8000 -c 257 -b 16 {dir}/crowd.wav synth 0.1 pinknoise",
     "could not read crowd.wav"},

    {"digital silence", "quiet.wav", Make::kCommand, "{sox} -D -n -r 44100 -c 2 -b 16 {dir}/quiet.wav trim 0 5",
     "the file is silent or too quiet to learn from"},
    {"1.9 s of noise", "short.wav", Make::kCommand, "{sox} -R -n -r 44100 -c 1 -b 16 {dir}/short.wav synth 1.9 pinknoise",
     "the file is too short to learn from"},
    {"1.5 s of noise, then silence", "sparse.wav", Make::kCommand,
     "{sox} -R -n -r 44100 -c 1 -b 16 {dir}/sparse.wav synth 1.5 pinknoise pad 0 10",
     "less than two seconds of the file was loud enough to learn from"},
};

class ReferenceFailure : public AudioFileTest {};

// The sources are made once and shared by the whole table. A row that fails an EXPECT does not
// stop the others, but a row whose file cannot be made ends the test.
TEST_F(ReferenceFailure, EachUnusableFileFailsWithItsMessageAndLeavesTheCurve) {
    ASSERT_TRUE(Run(kSources));
    for (const FailureCase& c : kFailureCases) {
        const std::string path = Path(c.name);
        switch (c.make) {
        case Make::kCommand:
            ASSERT_TRUE(Run(c.command)) << c.label;
            break;
        case Make::kNothing:
            break;
        case Make::kFolder:
            // The name ends in .wav, so the extension is acceptable and the failure has to come
            // from the path being a folder.
            std::filesystem::create_directory(path);
            break;
        case Make::kFifo:
            // Must be an ASSERT: if the pipe were not created, the missing file would give the
            // same kind of message and the row would pass without testing a pipe. If the reader
            // did open the pipe and wait for data, the test would hang here rather than fail.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << c.label;
            break;
        // The braces are required because the case declares initialised variables, and a jump to a
        // later label may not cross them.
        case Make::kGarbage: {
            // The seed is fixed and the standard defines the sequence of mt19937, so the garbage
            // is the same on each run and platform.
            std::mt19937 random(7);
            std::string bytes(30000, '\0');
            // Uses one draw per byte and keeps its low 8 bits.
            for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
            test::WriteBytes(path, bytes);
            break;
        }
        case Make::kNotUtf8:
            // The content is the valid 3 s source, so the name is the only thing that differs from
            // a usable file. copy_file throws if the target exists or the file system rejects the
            // name.
            std::filesystem::copy_file(Path("src.wav"), path);
            break;
        }

        // Curve and error are new for each row, so nothing left by an earlier row can satisfy the
        // checks. The 42 marks one entry that a failed call must not overwrite.
        BalanceCurve curve;
        curve[3] = 42.0;
        std::string error;
        // Starts with an empty error, and since no expected message is empty, the call itself has
        // to set it.
        EXPECT_FALSE(LearnBalanceFromFile(path, curve, error)) << c.label;
        EXPECT_EQ(error, c.message) << c.label;
        // Exact equality is right here, because the value is only stored and never calculated
        // with.
        EXPECT_EQ(curve[3], 42.0) << c.label << ": a failure must leave the curve alone";
    }
}

} // namespace
} // namespace alvemorne
