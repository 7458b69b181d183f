/*
 * Feeds random, cut and altered frames to DecodeMessage and requires a refusal or a message that
 * survives another round trip. The fixture draws its randomness from one seed, which is printed
 * before the test body starts. Since the generator runs on from one iteration to the next, a
 * replay has to start from that seed and go through the same iterations. Both tests stop at the
 * first failure and repeat the seed.
 */
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleMessages.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

// The seed comes from HV_FUZZ_SEED when set, so a failing run can be replayed exactly.
uint64_t FuzzSeed() {
    // The value is read as a decimal number, and text that does not start with one counts as seed
    // 0.
    if (const char* env = std::getenv("HV_FUZZ_SEED")) return std::strtoull(env, nullptr, 10);
    return std::random_device{}();
}

// A decoded frame passed every check, so it must encode again to the same message.
void ExpectStable(const AnyMessage& message) {
    auto bytes = EncodeMessage(message);
    // A failed ASSERT leaves only this function, not the test that called it, which is why the
    // callers ask HasFailure afterwards.
    ASSERT_TRUE(bytes.ok()) << Describe(message) << ": " << bytes.error().ToString();
    auto again = DecodeMessage(*bytes);
    ASSERT_TRUE(again.ok()) << again.error().ToString();
    auto bytesAgain = EncodeMessage(*again);
    ASSERT_TRUE(bytesAgain.ok());
    EXPECT_EQ(*bytesAgain, *bytes);
}

class CodecFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        m_seed = FuzzSeed();
        std::cout << "[ seed     ] HV_FUZZ_SEED=" << m_seed << '\n';
        RecordProperty("HV_FUZZ_SEED", std::to_string(m_seed));
        m_random.seed(m_seed);
    }
    uint64_t m_seed = 0;
    std::mt19937_64 m_random;
};

TEST_F(CodecFuzz, RandomBytesNeverCrash) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int i = 0; i < 50000; ++i) {
        std::vector<uint8_t> frame(length(m_random));
        for (auto& b : frame) b = static_cast<uint8_t>(byte(m_random));
        // Bias towards frames that get past the envelope: an array with a known type first.
        if (frame.size() >= 2 && (i % 2) == 0) {
            // Sets the high half of the byte to 9, the mark of an array with up to 15 items, and
            // keeps the random low half as the count: 0xc5 becomes 0x95, an array of five.
            frame[0] = static_cast<uint8_t>(0x90 | (frame[0] & 0x0f));
            // The remainder is 0 to 109, which msgpack reads as a one-byte integer, so the frame
            // seems to start with a message type.
            frame[1] = static_cast<uint8_t>(frame[1] % 110);
        }
        auto decoded = DecodeMessage(frame);
        if (decoded.ok()) ExpectStable(*decoded);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "replay with HV_FUZZ_SEED=" << m_seed << " (iteration " << i << ")";
            return;
        }
    }
}

TEST_F(CodecFuzz, TruncatedAndMutatedFramesNeverCrash) {
    const auto samples = testing::SampleMessages();
    std::uniform_int_distribution<int> byte(0, 255);
    size_t decodedMutations = 0;
    for (const AnyMessage& sample : samples) {
        auto encoded = EncodeMessage(sample);
        ASSERT_TRUE(encoded.ok());
        const std::vector<uint8_t>& frame = *encoded;

        // Every proper prefix of a frame is incomplete and must be refused.
        for (size_t cut = 0; cut < frame.size(); ++cut) {
            // The first cut is 0, so the empty frame is tried too.
            auto decoded = DecodeMessage(std::span<const uint8_t>(frame.data(), cut));
            ASSERT_FALSE(decoded.ok()) << ToString(TypeOf(sample)) << " prefix " << cut;
        }

        std::uniform_int_distribution<size_t> position(0, frame.size() - 1);
        for (int i = 0; i < 300; ++i) {
            std::vector<uint8_t> mutated = frame;
            // One to four edits for each mutation, and the kind of edit rotates: i = 1 makes two,
            // an insertion and then a removal.
            const int edits = 1 + (i % 4);
            for (int e = 0; e < edits; ++e) {
                switch ((i + e) % 3) {
                // position was set up for the original length, but earlier edits may have changed
                // it, so the remainder brings the index back into range.
                case 0: mutated[position(m_random) % mutated.size()] = static_cast<uint8_t>(byte(m_random)); break;
                case 1:
                    mutated.insert(mutated.begin() + static_cast<long>(position(m_random) % mutated.size()),
                                   static_cast<uint8_t>(byte(m_random)));
                    break;
                default:
                    // The last byte is never removed, because an empty vector would make the
                    // remainder above divide by zero.
                    if (mutated.size() > 1)
                        mutated.erase(mutated.begin() + static_cast<long>(position(m_random) % mutated.size()));
                }
            }
            auto decoded = DecodeMessage(mutated);
            if (decoded.ok()) {
                ++decodedMutations;
                ExpectStable(*decoded);
            }
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "replay with HV_FUZZ_SEED=" << m_seed << " (" << ToString(TypeOf(sample)) << ", " << i
                              << ")";
                return;
            }
        }
    }
    // Some mutations (inside texts and numbers) stay valid, so the re-encode check above really runs.
    EXPECT_GT(decodedMutations, 0u);
}

}  // namespace
}  // namespace realtime
