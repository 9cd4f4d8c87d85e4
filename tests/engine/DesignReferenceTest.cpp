// The engine's filter designs, BiquadCoeffs::MagnitudeDb and the band level normalisation against
// values computed apart from the engine with scipy (design_reference.py writes them before this
// program runs).
#include "Biquad.h"
#include "MatchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;

// Where the reference response is within 20 dB of unity it must agree to this many dB; deeper
// in the stop band both sides lose digits to cancellation, so the bound is relative there.
constexpr double kNearUnityFloorDb = -20;
// An absolute bound in dB, used from -20 dB upwards.
constexpr double kNearUnityToleranceDb = 1e-6;
// Multiplied by the expected level in dB, so the allowance grows with depth: at -80 dB it is
// 0.00008 dB.
constexpr double kStopBandRelativeTolerance = 1e-6;

// One row of the reference table. The parameters stay as text because their number and meaning
// depend on the kind, and freqs and expectedDb run in parallel, one entry per measured point.
struct ReferenceCase {
    std::string kind;   // butter, peak, shelf or bandpass
    std::string head;   // the case as written in the table, for messages
    std::vector<std::string> words;
    std::vector<double> freqs, expectedDb;
};

// Reads the whole table on every call and keeps the rows of one kind. A row holds the kind, its
// parameters, a point count and then that many pairs of frequency and level. A file that cannot be
// opened gives an empty list, which ExpectAllRates turns into a failure.
std::vector<ReferenceCase> ReadCases(const std::string& kind) {
    std::ifstream in(ALVEMORNE_DESIGN_REFERENCE);
    std::vector<ReferenceCase> cases;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        ReferenceCase c;
        line >> c.kind;
        // Has to come before the parameters are read, since rows of other kinds have a different
        // number of them.
        if (c.kind != kind) continue;
        // The sample rate is the last parameter of each kind, so these counts also fix the index
        // that the tests pass to ExpectAllRates.
        const int wordCount = kind == "butter" ? 4 : kind == "peak" ? 4 : kind == "shelf" ? 5 : 3;
        c.head = c.kind;
        for (int i = 0; i < wordCount; ++i) {
            std::string w;
            line >> w;
            c.words.push_back(w);
            c.head += " " + w;
        }
        int n = 0;
        line >> n;
        for (int i = 0; i < n; ++i) {
            double f = 0, d = 0;
            line >> f >> d;
            c.freqs.push_back(f);
            c.expectedDb.push_back(d);
        }
        // A row that ends early or holds a malformed number leaves the stream in a failed state
        // and is dropped whole, never kept in part.
        if (line) cases.push_back(std::move(c));
    }
    return cases;
}

// Throws if the word does not start with a number, which makes the running test fail.
double Number(const std::string& word) { return std::stod(word); }

// Compares one case point by point and reports the worst point with the case's name.
void ExpectResponse(const ReferenceCase& c, const std::vector<BiquadCoeffs>& sections, double fs) {
    // Counted in multiples of the allowed bound, so points with different bounds can be compared
    // and 1.0 is the limit for all of them.
    double worst = 0;
    int worstAt = -1;
    for (size_t i = 0; i < c.freqs.size(); ++i) {
        double actual = 0;
        // The sections run one after another, so their magnitudes multiply and their levels in dB
        // add up.
        for (const BiquadCoeffs& s : sections) actual += s.MagnitudeDb(c.freqs[i], fs);
        const double expected = c.expectedDb[i];
        const double bound = expected >= kNearUnityFloorDb ? kNearUnityToleranceDb : kStopBandRelativeTolerance * std::abs(expected);
        const double excess = std::abs(actual - expected) / bound;
        if (!(excess <= worst)) {
            worst = excess;
            worstAt = static_cast<int>(i);
        }
    }
    // Stays at -1 when the case has no points or when every point matches exactly, and then there
    // is nothing to report.
    if (worstAt >= 0) {
        double actual = 0;
        for (const BiquadCoeffs& s : sections) actual += s.MagnitudeDb(c.freqs[worstAt], fs);
        EXPECT_LE(worst, 1.0) << c.head << ": at " << c.freqs[worstAt] << " Hz the design gives " << actual
                              << " dB, the reference " << c.expectedDb[worstAt] << " dB";
    }
}

// Every table must hold each sample rate, so a truncated table cannot pass by being empty.
void ExpectAllRates(const std::vector<ReferenceCase>& cases, size_t rateWord) {
    // Looking up a rate that is not in the map creates an entry of zero, so a missing rate fails
    // the check below.
    std::map<double, int> perRate;
    for (const ReferenceCase& c : cases) ++perRate[Number(c.words[rateWord])];
    for (double fs : {44100.0, 48000.0, 96000.0}) EXPECT_GT(perRate[fs], 0) << "no reference cases at " << fs << " Hz";
}

TEST(DesignReference, ButterworthCascadesMatchScipyButter) {
    const auto cases = ReadCases("butter");
    ExpectAllRates(cases, 3);
    for (const ReferenceCase& c : cases) {
        const bool highPass = c.words[0] == "hp";
        const double freq = Number(c.words[1]);
        const int slope = std::stoi(c.words[2]);
        const double fs = Number(c.words[3]);
        const ButterworthDesign d = DesignButterworthCascade(highPass, freq, slope, fs);
        // Each section covers up to 12 dB/oct, and an odd multiple of 6 needs one more section for
        // the rest: slope 12 gives 1, 18 gives 2 and 48 gives 4.
        EXPECT_EQ(d.count, (slope / 6 + 1) / 2) << c.head << ": sections in use";
        // Only the first count entries of the fixed array belong to the design, so the others are
        // left out of the sum.
        ExpectResponse(c, std::vector<BiquadCoeffs>(d.sections, d.sections + d.count), fs);
    }
}

TEST(DesignReference, PeaksMatchCookbookFormulas) {
    const auto cases = ReadCases("peak");
    ExpectAllRates(cases, 3);
    for (const ReferenceCase& c : cases) {
        const double fs = Number(c.words[3]);
        ExpectResponse(c, {DesignPeak(Number(c.words[0]), Number(c.words[1]), Number(c.words[2]), fs)}, fs);
    }
}

TEST(DesignReference, ShelvesMatchCookbookFormulas) {
    const auto cases = ReadCases("shelf");
    ExpectAllRates(cases, 4);
    for (const ReferenceCase& c : cases) {
        const double fs = Number(c.words[4]);
        // Any first word other than "high" is taken as a low shelf.
        const BiquadCoeffs s = DesignShelf(c.words[0] == "high", Number(c.words[1]), Number(c.words[2]), Number(c.words[3]), fs);
        ExpectResponse(c, {s}, fs);
    }
}

TEST(DesignReference, BandPassesMatchCookbookFormulas) {
    const auto cases = ReadCases("bandpass");
    ExpectAllRates(cases, 2);
    for (const ReferenceCase& c : cases) {
        const double fs = Number(c.words[2]);
        ExpectResponse(c, {DesignBandPass(Number(c.words[0]), Number(c.words[1]), fs)}, fs);
    }
}

TEST(DesignReference, BandNormalisationMatchesAnIndependentIntegral) {
    std::ifstream in(ALVEMORNE_DESIGN_REFERENCE);
    int rates = 0;
    for (std::string text; std::getline(in, text);) {
        std::istringstream line(text);
        std::string kind;
        double fs = 0;
        int n = 0;
        // These rows have their own layout, with the rate straight after the kind and levels
        // without frequencies, so ReadCases cannot read them. On rows of other kinds the numbers
        // may fail to parse, which does no harm because the kind has been read by then.
        line >> kind >> fs >> n;
        if (kind != "bandnorm") continue;
        ++rates;
        auto e = std::make_unique<MatchEngine>();
        // No settings are handed over first: the normalisation is checked for an engine that knows
        // only its sample rate.
        e->Prepare(fs);
        for (int i = 0; i < n && i < kBandCount; ++i) {
            double expected = 0;
            line >> expected;
            EXPECT_NEAR(e->mBandNormDb[i], expected, 1e-4) << "band " << kBandCentresHz[i] << " Hz at " << fs << " Hz";
        }
    }
    // Without this count, a table lacking these rows would pass with nothing compared.
    EXPECT_EQ(rates, 3) << "band normalisation reference at 44.1, 48 and 96 kHz";
}

} // namespace
