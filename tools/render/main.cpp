// alvemorne-render: runs an audio file through the tone-matching engine offline, in
// host-sized blocks, and prints what the engine adapted to.
#include "MatchEngine.h"
#include "Parameters.h"

#include <sndfile.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::plugin;

const char* kUsage =
    "usage: alvemorne-render [--block N] [--set \"NAME=VALUE\"]... [--learn-input] INPUT OUTPUT\n"
    "  --block N          frames per processing block (default 512)\n"
    "  --set NAME=VALUE   a parameter by its host name and plain value, e.g. --set \"Amount=100\"\n"
    "  --learn-input      learn the target from the input (three seconds above the threshold)\n"
    "  --list             print every parameter with its range and default\n";

struct Options {
    int block = 512;
    double values[kNumParams] = {};
    bool learnInput = false;
    std::string input, output;
};

bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseSet(const std::string& arg, Options& o) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return false;
    const int index = FindParam(arg.substr(0, eq));
    double value = 0;
    if (index < 0) {
        std::fprintf(stderr, "unknown parameter: %s (see --list)\n", arg.substr(0, eq).c_str());
        return false;
    }
    const ParamSpec& p = ParamTable()[index];
    const std::string text = arg.substr(eq + 1);
    if (p.kind == ParamKind::Switch && (text == "on" || text == "off")) {
        value = text == "on" ? 1 : 0;
    } else if (!ParseDouble(text, value)) {
        std::fprintf(stderr, "not a number: %s\n", text.c_str());
        return false;
    }
    if (value < p.minValue || value > p.maxValue) {
        std::fprintf(stderr, "%s must lie in %g..%g\n", p.name.c_str(), p.minValue, p.maxValue);
        return false;
    }
    o.values[index] = value;
    return true;
}

void ListParams() {
    const auto& t = ParamTable();
    for (int i = 0; i < kNumParams; ++i)
        std::printf("%2d  %-24s %10g .. %-10g default %g %s\n", i, t[i].name.c_str(), t[i].minValue,
                    t[i].maxValue, t[i].defaultValue, t[i].label.c_str());
}

int ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 0; i < kNumParams; ++i) o.values[i] = ParamTable()[i].defaultValue;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--list") {
            ListParams();
            return 0;
        } else if (a == "--learn-input") {
            o.learnInput = true;
        } else if ((a == "--block" || a == "--set") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--set") {
                if (!ParseSet(v, o)) return 2;
            } else {
                double n = 0;
                if (!ParseDouble(v, n) || n < 1 || n > 65536) {
                    std::fputs("--block takes 1..65536\n", stderr);
                    return 2;
                }
                o.block = static_cast<int>(n);
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    o.input = positional[0];
    o.output = positional[1];
    return -1;
}

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

void PrintCurve(const char* title, const double* v) {
    std::printf("%-16s", title);
    for (int i = 0; i < kBandCount; ++i) {
        if (v[i] <= -1000)
            std::printf(" %7s", "--"); // not measured: the signal never stayed above the threshold
        else
            std::printf(" %7.2f", v[i]);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = ParseArgs(argc, argv, o); rc >= 0) return rc;

    SF_INFO info{};
    SndFile in(sf_open(o.input.c_str(), SFM_READ, &info));
    if (!in) {
        std::fprintf(stderr, "could not read %s: %s\n", o.input.c_str(), sf_strerror(nullptr));
        return 1;
    }
    if (info.channels < 1 || info.channels > 2) {
        std::fprintf(stderr, "%s has %d channels; the plug-in takes mono or stereo\n", o.input.c_str(), info.channels);
        return 1;
    }
    SF_INFO outInfo = info;
    SndFile out(sf_open(o.output.c_str(), SFM_WRITE, &outInfo));
    if (!out) {
        std::fprintf(stderr, "could not write %s: %s\n", o.output.c_str(), sf_strerror(nullptr));
        return 1;
    }

    auto engine = std::make_unique<MatchEngine>(); // large: keep it off the stack
    engine->ApplySettings(MakeEngineSettings(o.values));
    engine->Prepare(info.samplerate);
    if (o.learnInput) engine->StartLearning();

    const int nc = info.channels;
    std::vector<double> interleaved(static_cast<size_t>(o.block) * nc);
    std::vector<double> planar[2] = {std::vector<double>(o.block), std::vector<double>(o.block)};
    double* ch[2] = {planar[0].data(), planar[1].data()};
    sf_count_t frames = 0, total = 0;
    while ((frames = sf_readf_double(in.get(), interleaved.data(), o.block)) > 0) {
        for (sf_count_t n = 0; n < frames; ++n)
            for (int c = 0; c < nc; ++c) planar[c][n] = interleaved[n * nc + c];
        engine->Process(ch, ch, nc, static_cast<int>(frames));
        for (sf_count_t n = 0; n < frames; ++n)
            for (int c = 0; c < nc; ++c) interleaved[n * nc + c] = planar[c][n];
        if (sf_writef_double(out.get(), interleaved.data(), frames) != frames) {
            std::fprintf(stderr, "could not write %s: %s\n", o.output.c_str(), sf_strerror(out.get()));
            return 1;
        }
        total += frames;
    }

    std::printf("processed %lld frames of %d channel(s) at %d Hz\n", static_cast<long long>(total), nc, info.samplerate);
    std::printf("%-16s", "band (Hz)");
    for (double f : kBandCentresHz) std::printf(" %7.0f", f);
    std::printf("\n");
    PrintCurve("gain (dB)", engine->mAppliedGainDb);
    PrintCurve("balance (dB)", engine->mSmoothedBalance); // the input's, as the analysis hears it
    PrintCurve("target (dB)", engine->mTargetBalance);
    if (o.learnInput)
        std::printf("learning from input: %s\n", engine->mLearning ? "not finished (needs three seconds above the threshold)" : "done");
    return 0;
}
