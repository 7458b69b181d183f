/*
 * Builds sound clips held wholly in memory as interleaved floats: silent, filled with a sine tone
 * or decoded from WAV data. Create checks the sizes before it constructs, and Tone goes through it
 * and then fills the samples. LoadWav reads a whole file and hands the bytes to ParseWav, which
 * makes its own checks and calls the constructor directly. Afterwards SetData overwrites a range
 * in place and GetData copies one out, while frame count, channels and rate stay as constructed.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"

namespace engine {

// Needs positive sizes, which Create and ParseWav check first. Both factors are widened before
// multiplying because an int product could overflow: 300,000,000 frames of 8 channels are
// 2,400,000,000 samples.
AudioClip::AudioClip(std::string name, int samples, int channels, int frequency)
        : m_name(std::move(name)), m_samples(samples), m_channels(channels), m_frequency(frequency),
          m_data(static_cast<size_t>(samples) * static_cast<size_t>(channels), 0.0f) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
    if (lengthSamples <= 0 || channels < 1 || channels > MaxChannels || frequency <= 0 || frequency > MaxFrequency) {
        Debug::LogErrorFormat("AudioClip.Create '{}': invalid length {}, channels {} or frequency {}", name,
                              lengthSamples, channels, frequency);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), lengthSamples, channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float toneHz, float seconds, int frequency,
                                           float amplitude) {
    // Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050. A duration that rounds to 0
    // frames is refused by Create, and Tone then returns null.
    const int frames = static_cast<int>(std::lround(static_cast<double>(seconds) * frequency));
    auto clip = Create(std::move(name), frames, 1, frequency);
    if (!clip) return nullptr;
    for (int i = 0; i < frames; ++i)
        clip->m_data[static_cast<size_t>(i)] =
                amplitude * std::sin(2.0f * Mathf::PI * toneHz * static_cast<float>(i) / static_cast<float>(frequency));
    return clip;
}

bool AudioClip::SetData(const std::vector<float>& data, int offsetSamples) {
    // Raising a negative offset to 0 only keeps the cast from wrapping; the next line still
    // rejects it, before anything is written. In a clip of 100 stereo frames, offset 90 starts at
    // value 180 and leaves room for 20 values.
    const size_t start = static_cast<size_t>(std::max(offsetSamples, 0)) * static_cast<size_t>(m_channels);
    if (offsetSamples < 0 || start + data.size() > m_data.size()) {
        Debug::LogErrorFormat("AudioClip.SetData '{}': {} values at frame {} do not fit {} frames", m_name, data.size(),
                              offsetSamples, m_samples);
        return false;
    }
    std::copy(data.begin(), data.end(), m_data.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

bool AudioClip::GetData(std::vector<float>& out, int offsetSamples) const {
    if (offsetSamples < 0 || offsetSamples >= m_samples) return false;
    size_t index = static_cast<size_t>(offsetSamples) * static_cast<size_t>(m_channels);
    for (float& value : out) {
        value = m_data[index];
        // Four mono frames read from offset 3 into six values give frames 3, 0, 1, 2, 3, 0.
        if (++index == m_data.size()) index = 0;
    }
    return true;
}

namespace {

// Assembles little-endian bytes one at a time, so neither host byte order nor alignment matters.
// The top byte is made unsigned before its shift, since a promoted int would run into the sign
// bit. Bytes 44 AC 00 00 give 44100.
uint32_t ReadU32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;

}  // namespace

Result<std::shared_ptr<AudioClip>> AudioClip::ParseWav(std::string_view bytes, std::string name) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Failure(name + ": not a RIFF/WAVE file");

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = data + pos;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        // The loop condition guarantees pos + 8 <= size, so this subtraction cannot wrap.
        if (chunkSize > size - pos - 8)
            return Failure(name + ": chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                           "' runs past the end of the file");
        const unsigned char* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return Failure(name + ": format chunk too short");
            format = ReadU16(body);
            channels = ReadU16(body + 2);
            rate = ReadU32(body + 4);
            blockAlign = ReadU16(body + 12);
            bits = ReadU16(body + 14);
            if (format == FormatExtensible) {
                if (chunkSize < 40) return Failure(name + ": extensible format chunk too short");
                format = ReadU16(body + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Only remembered here: the format chunk may come later, so conversion waits until the
            // walk is over. A further data chunk would replace this one.
            samples = body;
            sampleBytes = chunkSize;
        }
        // A chunk of 5 bytes advances pos by 8 + 5 + 1 = 14. If the last pad byte is absent, pos
        // lands one past size and the loop simply ends.
        pos += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1u);  // chunks are padded to even sizes
    }
    if (!haveFormat) return Failure(name + ": no format chunk");
    if (!samples) return Failure(name + ": no data chunk");
    if (format != FormatPcm && format != FormatFloat)
        return Failure(name + ": unsupported encoding " + std::to_string(format));
    if (channels < 1 || channels > MaxChannels)
        return Failure(name + ": unsupported channel count " + std::to_string(channels));
    if (rate < 1 || rate > static_cast<uint32_t>(MaxFrequency))
        return Failure(name + ": unsupported sample rate " + std::to_string(rate));
    const bool bitsOk = format == FormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk) return Failure(name + ": unsupported sample size " + std::to_string(bits) + " bits");
    const size_t bytesPerSample = bits / 8u;
    // 16-bit stereo must have blocks of 4 bytes. As channels and bits are already checked, a match
    // also means blockAlign is not zero in the division below, which drops a trailing partial
    // frame: 10 bytes make 2 frames.
    if (blockAlign != bytesPerSample * channels) return Failure(name + ": block size does not match the format");
    const size_t frames = sampleBytes / blockAlign;
    if (frames == 0) return Failure(name + ": no samples");
    if (frames > static_cast<size_t>(INT32_MAX)) return Failure(name + ": too long");

    std::shared_ptr<AudioClip> clip(
            new AudioClip(std::move(name), static_cast<int>(frames), channels, static_cast<int>(rate)));
    const size_t count = frames * channels;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = samples + i * bytesPerSample;
        float value = 0.0f;
        if (format == FormatFloat) {
            uint32_t raw = ReadU32(s);
            std::memcpy(&value, &raw, sizeof value);
            // NaN and infinities become silence; other values beyond full scale are clamped.
            if (!std::isfinite(value)) value = 0.0f;
            value = Mathf::Clamp(value, -1.0f, 1.0f);
        } else if (bits == 8) {
            value = (static_cast<float>(s[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
        } else if (bits == 16) {
            value = static_cast<float>(static_cast<int16_t>(ReadU16(s))) / 32768.0f;
        } else if (bits == 24) {
            int32_t v = s[0] | (s[1] << 8) | (s[2] << 16);
            // Extends the sign from bit 23: 0x800000 is 8388608, becomes -8388608 and scales to
            // -1.0.
            if (v & 0x800000) v -= 0x1000000;
            value = static_cast<float>(v) / 8388608.0f;
        } else {
            value = static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadU32(s))) / 2147483648.0);
        }
        clip->m_data[i] = value;
    }
    return clip;
}

Result<std::shared_ptr<AudioClip>> AudioClip::LoadWav(const std::string& path) {
    auto result = [&]() -> Result<std::shared_ptr<AudioClip>> {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        if (!file) return Failure(path + ": cannot open");
        const std::streamoff length = file.tellg();
        if (length < 0) return Failure(path + ": cannot read");
        if (static_cast<uint64_t>(length) > MaxWavBytes) return Failure(path + ": file too large");
        std::string bytes(static_cast<size_t>(length), '\0');
        file.seekg(0);
        if (!file.read(bytes.data(), length)) return Failure(path + ": cannot read");

        std::string name = path;
        // The folder is cut first so that a dot in it cannot be taken for the extension:
        // "a.b/door.open.wav" gives "door.open". A name whose only dot comes first, such as
        // ".wav", is kept whole.
        if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
        if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
        return ParseWav(bytes, name);
    }();
    if (!result.ok()) Debug::LogWarningFormat("AudioClip.LoadWav: {}", result.error().message);
    return result;
}

}  // namespace engine
