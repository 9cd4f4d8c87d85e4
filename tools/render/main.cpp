// alvemorne-render: an offline host. Loads the Alvemorne VST3 bundle through its factory as a
// DAW does, runs an audio file through it in host-sized blocks and prints what it adapted to.
#include "ToolProtocol.h"
#include "Vst3Host.h"

#include <sndfile.h>

#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;
using alvemorne::plugin::ToolAnalysis;

const char* kUsage =
    "usage: alvemorne-render [--plugin BUNDLE] [--block N] [--set \"NAME=VALUE\"]... [--learn-input]\n"
    "                        [--reference FILE] [--target FILE] [--state-in FILE] [--state-out FILE]\n"
    "                        [--screenshot FILE.png [--scale S]]\n"
    "                        INPUT OUTPUT\n"
    "  --plugin BUNDLE    the .vst3 bundle to load (default: the one built with this tool)\n"
    "  --block N          frames per processing block (default 512)\n"
    "  --set NAME=VALUE   a parameter by its name and plain value, e.g. --set \"Amount=100\"\n"
    "  --learn-input      learn the target from the input (three seconds above the threshold)\n"
    "  --reference FILE   learn the target from a WAV, AIFF, MP3 or FLAC file before processing\n"
    "  --target FILE      use a .mwtarget file, or a factory target by name, as the target\n"
    "  --state-in FILE    restore a saved state before processing\n"
    "  --state-out FILE   save the state after processing\n"
    "  --screenshot FILE  write the editor as it looks after processing as a PNG file\n"
    "  --scale S          the screenshot's scale, 0.75 to 2 (default 1)\n"
    "  --list             print every parameter with its range and default\n";

// Both halves stay text until the plug-in is loaded, because ApplySetting needs it to look up the
// name and the range.
struct Setting {
    std::string name, value;
};

// An empty path or name means that the option was not given, and Run then skips that step.
struct Options {
    std::string plugin = ALVEMORNE_DEFAULT_BUNDLE;
    int block = 512;
    std::vector<Setting> settings;
    bool learnInput = false, list = false;
    std::string reference, target, stateIn, stateOut, input, output, screenshot;
    float scale = 1.f;
};

// Accepts text that is a number from its first to its last character: "12.5" passes, while "12dB"
// stops at the d and fails, as does an empty text. from_chars ignores the locale, so the decimal
// sign is a point everywhere. It also reads "nan", which callers must keep out with their range
// checks.
bool ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// -1: go on; otherwise the exit code.
int ParseArgs(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value matches none of the value branches and falls through to
        // the error for unknown or incomplete options. A value that is present is taken as it
        // stands, even when it begins with a dash.
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--learn-input") {
            o.learnInput = true;
        } else if (a == "--set" && hasValue) {
            const std::string v = argv[++i];
            // The first equals sign splits the text, so "Output=-6" becomes "Output" and "-6", and
            // any later equals sign stays in the value.
            const auto eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "--set takes NAME=VALUE, not %s\n", v.c_str());
                return 2;
            }
            o.settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (a == "--block" && hasValue) {
            double n = 0;
            if (!ParseNumber(argv[++i], n) || n < 1 || n > 65536 || n != static_cast<int>(n)) {
                std::fputs("--block takes a whole number 1..65536\n", stderr);
                return 2;
            }
            o.block = static_cast<int>(n);
        } else if (a == "--plugin" && hasValue) {
            o.plugin = argv[++i];
        } else if (a == "--reference" && hasValue) {
            o.reference = argv[++i];
        } else if (a == "--target" && hasValue) {
            o.target = argv[++i];
        } else if (a == "--state-in" && hasValue) {
            o.stateIn = argv[++i];
        } else if (a == "--screenshot" && hasValue) {
            o.screenshot = argv[++i];
        } else if (a == "--scale" && hasValue) {
            double v = 0;
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too.
            if (!ParseNumber(argv[++i], v) || !(v >= 0.75 && v <= 2.0)) {
                std::fputs("--scale takes a number 0.75..2\n", stderr);
                return 2;
            }
            o.scale = static_cast<float>(v);
        } else if (a == "--state-out" && hasValue) {
            // This must stay after the known options. Because of it, an input or output name
            // cannot begin with a dash; "./-take.wav" gets through.
            o.stateOut = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown or incomplete option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    // Listing needs no audio files, so it leaves before the check for exactly two names.
    if (o.list) return -1;
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    o.input = positional[0];
    o.output = positional[1];
    return -1;
}

// Normalized 0 and 1 are the two ends of a parameter, so the plug-in's own text for them gives the
// printed range.
void ListParams(const Plugin& p) {
    for (int i = 0; i < p.ParameterCount(); ++i) {
        const ParameterInfo info = p.GetParameterInfo(i);
        std::printf("%3u  %-24s %10s .. %-10s default %s %s\n", info.id, info.title.c_str(),
                    p.ValueText(info.id, 0).c_str(), p.ValueText(info.id, 1).c_str(),
                    p.ValueText(info.id, info.defaultNormalized).c_str(), info.units.c_str());
    }
}

bool ApplySetting(Plugin& p, const Setting& s) {
    const auto info = p.FindParameter(s.name);
    if (!info) {
        std::fprintf(stderr, "unknown parameter: %s (see --list)\n", s.name.c_str());
        return false;
    }
    double plain = 0;
    // The words stand for 1 and 0 and then pass the same range check as a number.
    if (s.value == "on" || s.value == "off") {
        plain = s.value == "on" ? 1 : 0;
    } else if (!ParseNumber(s.value, plain)) {
        std::fprintf(stderr, "not a number: %s\n", s.value.c_str());
        return false;
    }
    // The plain limits come from converting the normalized ends 0 and 1, so no table of ranges has
    // to be kept here.
    const double lo = p.ToPlain(info->id, 0), hi = p.ToPlain(info->id, 1);
    // The negated form also refuses NaN, which would pass a test for being below lo or above hi.
    if (!(plain >= lo && plain <= hi)) {
        std::fprintf(stderr, "%s must lie in %g..%g\n", s.name.c_str(), lo, hi);
        return false;
    }
    // Set as a restored project would: before processing starts, so nothing glides.
    return p.SetNormalized(info->id, p.ToNormalized(info->id, plain));
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // Reaching the end of the file is no error, so an empty file succeeds with no bytes.
    return !f.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// Starts learning from the file and waits for the plug-in's reference worker.
bool LearnReference(Plugin& p, const std::string& path) {
    // The path travels as bare bytes without a terminator; its length is the size of the message.
    if (!p.SendToolMessage(plugin::kToolLearnReference, std::vector<uint8_t>(path.begin(), path.end()))) {
        std::fputs("the plug-in did not take the reference file\n", stderr);
        return false;
    }
    // Polls every 10 ms until the worker is idle or has failed, or until a status request fails.
    for (;;) {
        std::vector<uint8_t> reply;
        int32_t status = 0;
        // A reply is a 32-bit status, followed by the error text when learning failed. Anything
        // shorter than the status cannot be read.
        if (!p.SendToolMessage(plugin::kToolReferenceStatus, {}, &reply) || reply.size() < sizeof status) {
            std::fputs("the plug-in did not report the reference status\n", stderr);
            return false;
        }
        // Copied rather than cast, because a byte buffer may not be aligned for an int32_t.
        std::memcpy(&status, reply.data(), sizeof status);
        if (status == plugin::kReferenceFailed) {
            const std::string error(reply.begin() + sizeof status, reply.end());
            std::fprintf(stderr, "could not learn from %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        if (status == plugin::kReferenceIdle) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The editor as it looks after the run, drawn by the plug-in offscreen.
bool WriteScreenshot(Plugin& p, const std::string& path, float scale) {
    // The request is the scale as the raw bytes of a float, then the path without a terminator:
    // "shot.png" makes 4 + 8 = 12 bytes. The plug-in must take it apart in the same order.
    std::vector<uint8_t> data(sizeof scale + path.size());
    std::memcpy(data.data(), &scale, sizeof scale);
    if (!path.empty()) std::memcpy(data.data() + sizeof scale, path.data(), path.size());
    std::vector<uint8_t> reply;
    if (!p.SendToolMessage(plugin::kToolScreenshot, data, &reply)) {
        std::fputs("the plug-in did not take the screenshot request\n", stderr);
        return false;
    }
    // An empty reply means success; otherwise the reply is the error text.
    if (!reply.empty()) {
        std::fprintf(stderr, "could not write the screenshot %s: %s\n", path.c_str(),
                     std::string(reply.begin(), reply.end()).c_str());
        return false;
    }
    return true;
}

// The plug-in hands the target to its next block.
bool LoadTarget(Plugin& p, const std::string& nameOrPath) {
    std::vector<uint8_t> reply;
    if (!p.SendToolMessage(plugin::kToolLoadTarget, std::vector<uint8_t>(nameOrPath.begin(), nameOrPath.end()),
                           &reply)) {
        std::fputs("the plug-in did not take the target\n", stderr);
        return false;
    }
    // As with the screenshot, no reply text means that the target was accepted.
    if (reply.empty()) return true;
    const std::string error(reply.begin(), reply.end());
    std::fprintf(stderr, "could not load the target %s: %s\n", nameOrPath.c_str(), error.c_str());
    return false;
}

// v must hold kBandCount values. The 16-character title and 8-character columns line up with the
// band heading that Run prints.
void PrintCurve(const char* title, const double* v) {
    std::printf("%-16s", title);
    for (int i = 0; i < kBandCount; ++i) {
        // Values of -1000 or less mark a band without a measurement and are not levels.
        if (v[i] <= -1000)
            std::printf(" %7s", "--"); // not measured: the signal never stayed above the threshold
        else
            std::printf(" %7.2f", v[i]);
    }
    std::printf("\n");
}

// Lets the early returns in Run close the audio files; unique_ptr does not call it for a null
// handle.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// Does the whole job in a fixed order: load, restore, set, prepare, learn, process, report, save.
// Returns 0 on success, 2 when a --set cannot be applied and 1 for other failures.
int Run(const Options& o) {
    std::string error;
    const auto module = Module::Load(o.plugin, error);
    if (!module) {
        std::fprintf(stderr, "could not load %s: %s\n", o.plugin.c_str(), error.c_str());
        return 1;
    }
    // Declared after module, so it is destroyed before it; the effect's code lives in the loaded
    // bundle.
    const auto plug = module->CreateEffect(HostOptions{}, error);
    if (!plug) {
        std::fprintf(stderr, "could not create the effect: %s\n", error.c_str());
        return 1;
    }
    // The parameters are the plug-in's own, so even a listing has to load it first. No audio file
    // is opened.
    if (o.list) {
        ListParams(*plug);
        return 0;
    }

    SF_INFO info{};
    SndFile in(sf_open(o.input.c_str(), SFM_READ, &info));
    if (!in) {
        std::fprintf(stderr, "could not read %s: %s\n", o.input.c_str(), sf_strerror(nullptr));
        return 1;
    }
    const int nc = info.channels;
    if (!plug->SetChannels(nc)) {
        std::fprintf(stderr, "%s has %d channels; the plug-in takes mono or stereo\n", o.input.c_str(), nc);
        return 1;
    }
    if (!o.stateIn.empty()) {
        std::vector<uint8_t> state;
        if (!ReadFileBytes(o.stateIn, state) || !plug->SetState(state)) {
            std::fprintf(stderr, "could not restore the state in %s\n", o.stateIn.c_str());
            return 1;
        }
    }
    // Applied after the saved state, so a --set on the command line wins over the value restored
    // from the file.
    for (const Setting& s : o.settings)
        if (!ApplySetting(*plug, s)) return 2;

    // The output takes the input's rate, channel count and format, whatever its file name ends in:
    // a 24-bit WAV input gives a 24-bit WAV output.
    SF_INFO outInfo = info;
    SndFile out(sf_open(o.output.c_str(), SFM_WRITE, &outInfo));
    if (!out) {
        std::fprintf(stderr, "could not write %s: %s\n", o.output.c_str(), sf_strerror(nullptr));
        return 1;
    }
    // Integer samples beyond full scale would wrap round to the other sign: clip them, and say
    // how many. Floating-point files hold them as they are.
    const int subformat = outInfo.format & SF_FORMAT_SUBMASK;
    const bool clips = subformat != SF_FORMAT_FLOAT && subformat != SF_FORMAT_DOUBLE;
    // Set before the first write, since libsndfile clips only what is written after the command.
    if (clips) sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    long long clipped = 0;
    if (!plug->Prepare(info.samplerate, o.block, true, true)) {
        std::fputs("the plug-in refused the processing set-up\n", stderr);
        return 1;
    }
    // LearnReference returns once the worker is idle, so the first block is not processed while
    // the file is still being learned.
    if (!o.reference.empty() && !LearnReference(*plug, o.reference)) return 1;
    if (!o.target.empty() && !LoadTarget(*plug, o.target)) return 1;
    // This only asks for learning to start; the input itself arrives with the blocks below.
    // Whether it finished is reported with the analysis.
    if (o.learnInput) plug->SendToolMessage(plugin::kToolLearnFromInput);

    // libsndfile works with interleaved frames and the plug-in with one array per channel, so each
    // block is converted both ways. ch points into planar, whose vectors must not be resized from
    // here on.
    std::vector<double> interleaved(static_cast<size_t>(o.block) * nc);
    std::vector<std::vector<double>> planar(nc, std::vector<double>(o.block));
    std::vector<double*> ch(nc);
    for (int c = 0; c < nc; ++c) ch[c] = planar[c].data();
    sf_count_t frames = 0, total = 0;
    // The last block may be shorter: 1300 frames in blocks of 512 give 512, 512 and 276, and the
    // next read returns 0 and ends the loop. The count in frames, not the block size, therefore
    // governs each step below.
    while ((frames = sf_readf_double(in.get(), interleaved.data(), o.block)) > 0) {
        for (sf_count_t n = 0; n < frames; ++n)
            for (int c = 0; c < nc; ++c) planar[c][n] = interleaved[n * nc + c];
        // The same arrays serve as input and output, so the plug-in processes in place and planar
        // then holds the result.
        if (!plug->Process(ch.data(), ch.data(), static_cast<int>(frames))) {
            std::fputs("the plug-in failed to process a block\n", stderr);
            return 1;
        }
        // The host's idle timer keeps pace with the audio, as it would while a host plays the file.
        if (auto* loop = plug->Host().GetRunLoop()) loop->Advance(1000.0 * double(frames) / info.samplerate);
        for (sf_count_t n = 0; n < frames; ++n)
            for (int c = 0; c < nc; ++c) interleaved[n * nc + c] = planar[c][n];
        // Counts single samples, not frames: a stereo frame beyond full scale on both sides adds
        // 2. Exactly 1.0 is not counted.
        if (clips)
            for (sf_count_t i = 0; i < frames * nc; ++i) clipped += std::fabs(interleaved[i]) > 1.0;
        if (sf_writef_double(out.get(), interleaved.data(), frames) != frames) {
            std::fprintf(stderr, "could not write %s: %s\n", o.output.c_str(), sf_strerror(out.get()));
            return 1;
        }
        total += frames;
    }

    if (clipped > 0)
        std::fprintf(stderr, "alvemorne-render: warning: %s: clipped %lld samples beyond full scale; lower Output?\n",
                     o.output.c_str(), clipped);

    std::vector<uint8_t> reply;
    ToolAnalysis a{};
    // The reply is the raw bytes of a ToolAnalysis, so its size must match exactly; a plug-in
    // built with another layout of the struct is refused when the size differs.
    if (!plug->SendToolMessage(plugin::kToolReadAnalysis, {}, &reply) || reply.size() != sizeof a) {
        std::fputs("the plug-in did not report its analysis\n", stderr);
        return 1;
    }
    std::memcpy(&a, reply.data(), sizeof a);
    std::printf("processed %lld frames of %d channel(s) at %d Hz in blocks of %d\n", static_cast<long long>(total),
                nc, info.samplerate, o.block);
    std::printf("%-16s", "band (Hz)");
    for (double f : kBandCentresHz) std::printf(" %7.0f", f);
    std::printf("\n");
    PrintCurve("gain (dB)", a.appliedGainDb);
    PrintCurve("balance (dB)", a.balanceDb); // the input's, as the analysis hears it
    PrintCurve("target (dB)", a.targetBalanceDb);
    // The closing remark appears when the analysis still reports learning, as after an input too
    // short or too quiet.
    std::printf("target: %s%s\n", a.targetPresent ? "learned" : "balanced",
                a.learning ? " (learning from the input has not finished: it needs three seconds above the threshold)"
                           : "");

    // Comes after the last block, so the editor is drawn with what the run left behind.
    if (!o.screenshot.empty() && !WriteScreenshot(*plug, o.screenshot, o.scale)) return 1;

    // Taken at the end, so the state is read after the settings, the target requests and the audio
    // have gone in.
    if (!o.stateOut.empty()) {
        std::vector<uint8_t> state;
        if (!plug->GetState(state) || !WriteFileBytes(o.stateOut, state)) {
            std::fprintf(stderr, "could not save the state to %s\n", o.stateOut.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    // ParseArgs gives 0 after --help and 2 for a bad command line, and both end the program here;
    // -1 goes on to Run, whose result becomes the exit code.
    if (const int rc = ParseArgs(argc, argv, o); rc >= 0) return rc;
    return Run(o);
}
