// Pan and tilt: clamping, the tracked values, and the camera's property
// requests byte by byte (through the simulated camera).
#include "videocapture_support.h"

#include <cstring>
#include <functional>

namespace {

using TBytes = std::vector<uint8_t>;

// The 32-byte request the camera expects.
TBytes Request(uint32_t id, uint32_t flags, uint32_t word2)
{
    // The 16 fixed leading bytes are followed by four little-endian 32-bit words, id, flags, zero
    // and word2, for 32 bytes in all.
    TBytes in = {0xC2, 0x50, 0xAE, 0x1E, 0xBF, 0xA8, 0xEA, 0x49, 0x8A, 0x0C, 0x5C, 0xCA, 0x16, 0x11, 0xEF, 0xF7};
    for (uint32_t v : {id, flags, 0u, word2})
        for (int b = 0; b < 4; ++b)
            in.push_back(uint8_t(v >> (8 * b)));
    return in;
}

// A status request (id 9) goes before each move and each reset; the move (id 11) and reset (id 13)
// requests share flags 2 and a zero word2.
const TBytes kStatus = Request(9, 1, 108);
const TBytes kMove = Request(11, 2, 0);
const TBytes kReset = Request(13, 2, 0);

// A move's data: the low 16 bits of each difference, little-endian.
TBytes MoveData(int pan, int tilt)
{
    // The uint16_t cast turns a negative difference into its 16-bit two's complement before the
    // high byte is taken.
    return {uint8_t(pan), uint8_t(uint16_t(pan) >> 8), uint8_t(tilt), uint8_t(uint16_t(tilt) >> 8)};
}

} // namespace

class PanTiltTest : public CaptureTest {
protected:
    // Each test here starts with the capture open, because pan and tilt moves are refused without
    // one.
    void SetUp() override
    {
        CaptureTest::SetUp();
        ASSERT_TRUE(ZVCInitialize(wnd));
    }

    // Every request was a property request of 32 bytes with 4 data bytes.
    void ExpectRequests(const std::vector<std::pair<TBytes, TBytes>> &expected)
    {
        ASSERT_EQ(camera.Requests.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Every request uses the same control code; only the 32 input bytes and the 4 data
            // bytes vary.
            EXPECT_EQ(camera.Requests[i].Code, 0x2F0003u) << i;
            EXPECT_EQ(camera.Requests[i].In, expected[i].first) << i;
            EXPECT_EQ(camera.Requests[i].Data, expected[i].second) << i;
        }
    }

    int Pan()
    {
        // -99999 lies outside the ±36000 range, so a getter that wrote nothing shows up as a wrong
        // value.
        int v = -99999;
        EXPECT_TRUE(ZVCGetPan(&v, nullptr, nullptr, nullptr, nullptr));
        return v;
    }
    int Tilt()
    {
        int v = -99999;
        EXPECT_TRUE(ZVCGetTilt(&v, nullptr, nullptr, nullptr, nullptr));
        return v;
    }
};

// From 0, a pan of 300 sends a status request with zeroed data and then a relative move of +300 in
// the pan half. The device is opened with the vendor and product ids checked below and closed
// again, so opens and closes balance.
TEST_F(PanTiltTest, AMoveIsAStatusRequestThenARelativeMove)
{
    ASSERT_TRUE(ZVCSetPan(300));
    ExpectRequests({{kStatus, TBytes(4, 0)}, {kMove, MoveData(300, 0)}});
    EXPECT_EQ(camera.OpenedVendor, 0x046D);
    EXPECT_EQ(camera.OpenedProduct, 0x08B5);
    EXPECT_EQ(camera.OpenedInterface, 0);
    EXPECT_EQ(camera.Opens, camera.Closes);
    camera.Requests.clear();
    // Tilt goes in the upper half; a move back is negative.
    ASSERT_TRUE(ZVCSetTilt(-200));
    ExpectRequests({{kStatus, TBytes(4, 0)}, {kMove, MoveData(0, -200)}});
    // -200 as 16 bits is 0xFF38, so the tilt bytes are 0x38, 0xFF.
    EXPECT_EQ(camera.Requests[1].Data, TBytes({0, 0, 0x38, 0xFF}));
    EXPECT_EQ(Pan(), 300);
    EXPECT_EQ(Tilt(), -200);
    EXPECT_EQ(camera.Pan, 300);
    EXPECT_EQ(camera.Tilt, -200);
}

// Targets beyond ±36000 are clamped, not refused: 40000 is tracked as 36000 and INT32_MIN as
// -36000, and the camera fake ends at the same position. Both axes report step 100 and default 0.
TEST_F(PanTiltTest, ValuesAreClampedToTheRange)
{
    struct Case {
        int target;
        int tracked;
    };
    for (const Case c : {Case{40000, 36000}, Case{-1000000, -36000}, Case{36000, 36000}, Case{0, 0},
                         Case{INT32_MIN, -36000}, Case{INT32_MAX, 36000}}) {
        ASSERT_TRUE(ZVCSetPan(c.target)) << c.target;
        ASSERT_TRUE(ZVCSetTilt(c.target)) << c.target;
        // def starts at 1 so that a default written as 0 can be seen.
        int cur = 0, min = 0, max = 0, step = 0, def = 1;
        ASSERT_TRUE(ZVCGetPan(&cur, &min, &max, &step, &def));
        EXPECT_EQ(cur, c.tracked) << c.target;
        EXPECT_EQ(min, -36000);
        EXPECT_EQ(max, 36000);
        EXPECT_EQ(step, 100);
        EXPECT_EQ(def, 0);
        ASSERT_TRUE(ZVCGetTilt(&cur, &min, &max, &step, &def));
        EXPECT_EQ(cur, c.tracked);
        EXPECT_EQ(camera.Pan, c.tracked);
        EXPECT_EQ(camera.Tilt, c.tracked);
    }
}

// A difference of 72000 is split into moves of at most 32767 forward or -32768 back, each with its
// own status request: 32767 + 32767 + 6466 = 72000, and -32768 - 32768 - 6464 = -72000.
TEST_F(PanTiltTest, MovesWiderThan16BitsAreSentInSteps)
{
    ASSERT_TRUE(ZVCSetPan(-36000));
    camera.Requests.clear();
    // From one end to the other: 72000 does not fit a 16-bit field.
    ASSERT_TRUE(ZVCSetPan(36000));
    ExpectRequests({{kStatus, TBytes(4, 0)},
                    {kMove, MoveData(32767, 0)},
                    {kStatus, TBytes(4, 0)},
                    {kMove, MoveData(32767, 0)},
                    {kStatus, TBytes(4, 0)},
                    {kMove, MoveData(6466, 0)}});
    EXPECT_EQ(camera.Requests[1].Data, TBytes({0xFF, 0x7F, 0, 0}));
    EXPECT_EQ(Pan(), 36000);
    EXPECT_EQ(camera.Pan, 36000);
    camera.Requests.clear();
    ASSERT_TRUE(ZVCSetPan(-36000));
    ExpectRequests({{kStatus, TBytes(4, 0)},
                    {kMove, MoveData(-32768, 0)},
                    {kStatus, TBytes(4, 0)},
                    {kMove, MoveData(-32768, 0)},
                    {kStatus, TBytes(4, 0)},
                    {kMove, MoveData(-6464, 0)}});
    EXPECT_EQ(camera.Requests[1].Data, TBytes({0x00, 0x80, 0, 0}));
    EXPECT_EQ(camera.Pan, -36000);
    // A move of 32767 fits one request.
    ASSERT_TRUE(ZVCSetTilt(32767));
    // A move from 0 to 32767 is one step, so the 6 earlier requests plus one status and one move
    // make 8.
    EXPECT_EQ(camera.Requests.size(), 8u);
}

// Each scripted failure makes both setters fail and leaves the tracked 1000 and 500 in place. The
// requests field counts what reaches the camera in one call; for example, a refused move still
// sent its status first, which makes 2.
TEST_F(PanTiltTest, FailuresLeaveTheTrackedValues)
{
    ASSERT_TRUE(ZVCSetPan(1000));
    ASSERT_TRUE(ZVCSetTilt(500));
    struct Case {
        const char *name;
        std::function<void(TSimulatedPanTiltCamera &)> script;
        size_t requests;  // what reaches the camera per call
    };
    const Case cases[] = {
        {"camera absent", [](auto &c) { c.Present = false; }, 0},
        {"not ready (byte 2)", [](auto &c) { c.Status[2] = 1; }, 1},
        {"not ready (byte 3)", [](auto &c) { c.Status[3] = 0x80; }, 1},
        {"status request fails", [](auto &c) { c.FailId = 9; }, 1},
        {"move refused", [](auto &c) { c.FailId = 11; }, 2},
    };
    for (const Case &c : cases) {
        TSimulatedPanTiltCamera scripted;
        c.script(scripted);
        // The scripted camera replaces the fixture's camera for this case; the fixture's camera is
        // restored after the loop.
        KsSetDeviceBackend(&scripted);
        EXPECT_FALSE(ZVCSetPan(2000)) << c.name;
        EXPECT_FALSE(ZVCSetTilt(-700)) << c.name;
        EXPECT_EQ(scripted.Requests.size(), 2 * c.requests) << c.name;
        EXPECT_EQ(Pan(), 1000) << c.name;
        EXPECT_EQ(Tilt(), 500) << c.name;
        EXPECT_EQ(scripted.Opens, scripted.Closes) << c.name;
        // A reset that does not reach or is refused by the camera keeps them too.
        scripted.FailId = scripted.FailId == 11 ? 13 : scripted.FailId;
        EXPECT_FALSE(ZVCResetPanTiltZoom()) << c.name;
        EXPECT_EQ(Pan(), 1000) << c.name;
        EXPECT_EQ(Tilt(), 500) << c.name;
    }
    KsSetDeviceBackend(&camera);
}

// The target 36001 is clamped to 36000, yet the tracked pan advances only by the 32767 the camera
// actually moved, after three requests.
TEST_F(PanTiltTest, AStepwiseMoveCountsTheStepsTheCameraCarriedOut)
{
    // Status and the first step succeed, the second status fails.
    TSimulatedPanTiltCamera scripted;
    scripted.FailAfter = 2;
    KsSetDeviceBackend(&scripted);
    EXPECT_FALSE(ZVCSetPan(36000 + 1));
    EXPECT_EQ(Pan(), 32767);
    EXPECT_EQ(scripted.Pan, 32767);
    EXPECT_EQ(scripted.Requests.size(), 3u);
    KsSetDeviceBackend(&camera);
}

// A reset sends status and then the reset request with zero data, and it sets both tracked values
// and the fake's pan to 0.
TEST_F(PanTiltTest, ResetSendsTheResetRequestAndZeroesTheTrackedValues)
{
    ASSERT_TRUE(ZVCSetPan(1200));
    ASSERT_TRUE(ZVCSetTilt(-800));
    camera.Requests.clear();
    ASSERT_TRUE(ZVCResetPanTiltZoom());
    ExpectRequests({{kStatus, TBytes(4, 0)}, {kReset, TBytes(4, 0)}});
    EXPECT_EQ(Pan(), 0);
    EXPECT_EQ(Tilt(), 0);
    EXPECT_EQ(camera.Pan, 0);
}

// Without a capture, moves and getters fail but the reset still sends its two requests; its
// zeroing of the tracked values shows once the capture is open again.
TEST_F(PanTiltTest, ResetWorksWithoutACaptureAndMovesDoNot)
{
    ASSERT_TRUE(ZVCSetPan(600));
    ASSERT_TRUE(ZVCUninitialize());
    EXPECT_FALSE(ZVCSetPan(0));
    EXPECT_FALSE(ZVCGetPan(nullptr, nullptr, nullptr, nullptr, nullptr));
    camera.Requests.clear();
    ASSERT_TRUE(ZVCResetPanTiltZoom());
    EXPECT_EQ(camera.Requests.size(), 2u);
    // The tracked values outlive the capture.
    ASSERT_TRUE(ZVCInitialize(wnd));
    EXPECT_EQ(Pan(), 0);
}

// The getter returns the value tracked from the library's own moves and does not read the camera
// back.
TEST_F(PanTiltTest, GetPanReportsTheTrackedValueNotTheCamera)
{
    ASSERT_TRUE(ZVCSetPan(500));
    camera.Pan = 9999;  // moved by other means
    EXPECT_EQ(Pan(), 500);
}
