/*
 * Tests how audio clips are read from WAV data, created in memory and filled with samples. Wav
 * assembles a file byte by byte from a WavFormat and raw sample bytes, so a case can bend a single
 * header field and leave the rest consistent. Most cases hand those bytes straight to ParseWav,
 * while LoadWav is tested with a real file in the build folder and with a missing one. Expected
 * sample values are the stored integers scaled to the range -1 to 1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Writes the low byte first, as RIFF requires on any host: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Filled by position in the tests, so the order of the fields matters: {1, 1, 8000, 24} is PCM,
// mono, 8000 Hz, 24 bits. Format 1 is PCM and 3 is IEEE float.
struct WavFormat {
    uint16_t format = 1;
    uint16_t channels = 2;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // Added to the computed block size to make a header that contradicts its own channel count and
    // bit depth.
    int blockAlignDelta = 0;
};

/// A RIFF/WAVE file with a "fmt " chunk, an odd-sized "LIST" chunk to skip, and a "data" chunk.
std::string Wav(const WavFormat& format, const std::string& samples) {
    std::string fmt;
    PutU16(fmt, format.format);
    PutU16(fmt, format.channels);
    PutU32(fmt, format.rate);
    // Bytes per frame: 2 channels x 16 bits / 8 = 4 for the defaults. The division drops
    // fractions, so 12-bit mono gives 1.
    const uint16_t blockAlign = static_cast<uint16_t>(format.channels * format.bits / 8 + format.blockAlignDelta);
    PutU32(fmt, format.rate * blockAlign);
    PutU16(fmt, blockAlign);
    PutU16(fmt, format.bits);
    std::string body = "WAVE";
    body += "fmt ";
    PutU32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "LIST";
    // The chunk declares 3 bytes but takes up 4. A reader that skips only the declared size lands
    // on the pad byte and misses the data chunk.
    PutU32(body, 3);
    body += std::string("abc") + '\0';  // padded to an even size
    body += "data";
    PutU32(body, static_cast<uint32_t>(samples.size()));
    body += samples;
    std::string file = "RIFF";
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself.
    PutU32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string TempPath(const char* name) { return std::string(HV_BINARY_DIR) + "/" + name; }

}  // namespace

TEST(AudioClip, LoadsA16BitStereoWavWrittenToDisk) {
    hvtest::TestWorld tw;
    std::string samples;
    const int frames = 2000;  // 0.25 s at 8 kHz
    for (int i = 0; i < frames; ++i) {
        // Left alternates between -32768 and 16384, which decode to -1.0 and 0.5; right stays at
        // 8192, which decodes to 0.25.
        PutU16(samples, static_cast<uint16_t>(static_cast<int16_t>(i % 2 ? 16384 : -32768)));
        PutU16(samples, static_cast<uint16_t>(static_cast<int16_t>(8192)));
    }
    const std::string path = TempPath("hv_test_step.wav");
    {
        // The inner block closes the stream, so the bytes are on disk before LoadWav opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << Wav({}, samples);
    }
    auto clip = AudioClip::LoadWav(path);
    // Removed ahead of the assertions, so a failing one does not leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(clip.ok()) << clip.error();
    const AudioClip& c = *clip.value();
    EXPECT_EQ(c.name(), "hv_test_step");
    EXPECT_EQ(c.channels(), 2);
    EXPECT_EQ(c.frequency(), 8000);
    // samples() counts frames, not single values: 2000 frames hold 4000 values, interleaved as
    // left, right, left.
    EXPECT_EQ(c.samples(), frames);
    EXPECT_FLOAT_EQ(c.length(), 0.25f);
    EXPECT_FLOAT_EQ(c.data()[0], -1.0f);
    EXPECT_FLOAT_EQ(c.data()[1], 0.25f);
    EXPECT_FLOAT_EQ(c.data()[2], 0.5f);
}

TEST(AudioClip, DecodesEachSupportedSampleFormat) {
    struct Case {
        const char* what;
        WavFormat format;
        std::string bytes;
        float expected;
    };
    std::string float32(4, '\0');
    const float quarter = -0.25f;
    // Copies the bytes in host order, which equals the file's order on a little-endian machine.
    std::memcpy(float32.data(), &quarter, 4);
    // Each case is one mono sample. 8-bit data is centred on 128, so 192 gives (192 - 128) / 128 =
    // 0.5; the 24-bit value 0xC00000 is negative and gives -0.5; 0x40000000 / 2^31 gives 0.5. The
    // explicit string lengths keep the zero bytes, at which a plain literal would end.
    const Case cases[] = {
            {"8-bit unsigned", {1, 1, 8000, 8}, std::string(1, static_cast<char>(192)), 0.5f},
            {"24-bit", {1, 1, 8000, 24}, std::string("\x00\x00\xC0", 3), -0.5f},
            {"32-bit int", {1, 1, 8000, 32}, std::string("\x00\x00\x00\x40", 4), 0.5f},
            {"32-bit float", {3, 1, 8000, 32}, float32, -0.25f},
    };
    for (const Case& c : cases) {
        auto clip = AudioClip::ParseWav(Wav(c.format, c.bytes), "x");
        ASSERT_TRUE(clip.ok()) << c.what << ": " << clip.error();
        EXPECT_EQ(clip.value()->samples(), 1) << c.what;
        EXPECT_FLOAT_EQ(clip.value()->data()[0], c.expected) << c.what;
    }
}

TEST(AudioClip, RefusesMalformedFiles) {
    hvtest::TestWorld tw;
    const std::string good = Wav({}, std::string(8, '\0'));
    // The header still promises 8 sample bytes, but only 5 are left.
    std::string truncatedData = good.substr(0, good.size() - 3);
    std::string noData = Wav({}, "").substr(0, good.size() - 8 - 8);  // drops the data chunk
    // Bytes 16 to 35 of the good file are the fmt size field and its 16-byte body, so this file
    // ends right after a valid format chunk. Its RIFF size is zero, and the expected error shows
    // that this alone does not get a file refused.
    noData = "RIFF" + std::string(4, '\0') + "WAVEfmt " + good.substr(16, 4 + 16);
    std::string oversized = good;
    // The data chunk's size field is the 4 bytes just before the 8 sample bytes. It now claims
    // 0x7FFFFFFF.
    oversized.replace(oversized.size() - 8 - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The error text is a fragment that must appear in the message. In the block size case the
    // header says 2 x 16 / 8 + 2 = 6 bytes, and 12 bytes of data divide evenly by that, so the
    // contradiction in the header is what is left to refuse.
    const Case cases[] = {
            {"empty", "", "not a RIFF/WAVE"},
            {"not wave",
             "RIFF\x04\x00\x00\x00"
             "AVI ",
             "not a RIFF/WAVE"},
            {"data truncated", truncatedData, "runs past the end"},
            {"data size past the end", oversized, "runs past the end"},
            {"no data chunk", noData, "no data chunk"},
            {"compressed", Wav({2, 1, 8000, 4}, std::string(4, '\0')), "unsupported encoding"},
            {"no channels", Wav({1, 0, 8000, 16}, std::string(4, '\0')), "channel count"},
            {"zero rate", Wav({1, 1, 0, 16}, std::string(4, '\0')), "sample rate"},
            {"12-bit", Wav({1, 1, 8000, 12}, std::string(4, '\0')), "sample size"},
            {"float64", Wav({3, 1, 8000, 64}, std::string(8, '\0')), "sample size"},
            {"bad block size", Wav({1, 2, 8000, 16, 2}, std::string(12, '\0')), "block size"},
            {"no samples", Wav({}, ""), "no samples"},
    };
    for (const Case& c : cases) {
        auto clip = AudioClip::ParseWav(c.bytes, "bad");
        ASSERT_FALSE(clip.ok()) << c.what;
        EXPECT_NE(clip.error().message.find(c.error), std::string::npos) << c.what << ": " << clip.error();
    }
    auto missing = AudioClip::LoadWav(TempPath("no_such_file.wav"));
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("cannot open"), std::string::npos);
    EXPECT_TRUE(tw->logHistory().Contains("cannot open", LogLevel::Warning));
}

TEST(AudioClip, CreateValidatesAndSetDataMustFit) {
    hvtest::TestWorld tw;
    // The arguments are frames, channels and rate; these three calls break one limit each and get
    // null back.
    EXPECT_EQ(AudioClip::Create("bad", 0, 1, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("bad", 10, 9, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("bad", 10, 1, 0), nullptr);
    auto clip = AudioClip::Create("buffer", 4, 2, 1000);
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length(), 0.004f);
    // Offsets are in frames and the values are interleaved: four values are two stereo frames,
    // filling frames 2 and 3 of 4.
    EXPECT_TRUE(clip->SetData({0.1f, 0.2f, 0.3f, 0.4f}, 2));
    // One frame is left from offset 3, and three values need more. The read below shows that the
    // refused call wrote nothing.
    EXPECT_FALSE(clip->SetData({0.1f, 0.2f, 0.3f}, 3)) << "past the last frame";
    std::vector<float> out(4);
    // The size of the vector sets how much is read: 4 values are 2 frames, starting at frame 2.
    EXPECT_TRUE(clip->GetData(out, 2));
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    auto tone = AudioClip::Tone("a", 1000, 0.01f, 8000, 1.0f);
    // 0.01 s x 8000 Hz = 80 frames. One period of 1000 Hz takes 8 of them, so index 2 is a quarter
    // of the way in.
    ASSERT_EQ(tone->samples(), 80);
    EXPECT_NEAR(tone->data()[2], 1.0f, 1e-5f) << "a quarter period in: the peak";
}
