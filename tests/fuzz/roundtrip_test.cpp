// Every project the program saves opens again as it was, and so does the
// device configuration a transfer writes: projects whose texts are drawn
// from all of UTF-16 (noncharacters, lone surrogates, the surrogates that
// stand for the bytes of file names that are not UTF-8, markup, references,
// the old writers' marker, blanks at the ends) in every text field the
// documents hold, saved, opened and compared field by field. The fuzz target
// fuzz_xml_roundtrip runs the same with choices from its data.
#include "entry/xmlfuzz.h"

#include <gtest/gtest.h>

#include <random>

TEST(ProjectRoundTrip, EverySavedProjectAndDeviceConfigurationReadsBackAsItWas)
{
    std::mt19937 rng(47);
    const std::function<uint32_t(uint32_t)> r = [&rng](uint32_t n) { return n ? uint32_t(rng() % n) : 0u; };
    for (int i = 0; i < 200; ++i) {
        const std::string why = ProjectRoundTrip(r);
        ASSERT_TRUE(why.empty()) << "project " << i << ": " << why;
    }
}

// The fuzz entry's own way in: choices from bytes, short data included.
TEST(ProjectRoundTrip, TheFuzzEntryTakesItsChoicesFromBytes)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 20; ++i) {
        std::string data(rng() % 400, '\0');
        for (char &c : data)
            c = char(rng());
        FuzzProjectRoundTrip(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    }
}
