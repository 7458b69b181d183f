#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Result.h"

namespace engine {

/// Sound data: `samples` frames of `channels` interleaved float samples in [-1, 1] at `frequency` Hz.
/// Clips are shared assets (std::shared_ptr); sources only read them.
class AudioClip {
public:
    static constexpr int MaxChannels = 8;
    static constexpr int MaxFrequency = 384000;
    /// Files larger than this are refused (bytes).
    static constexpr size_t MaxWavBytes = 256u * 1024u * 1024u;

    /// A silent clip of lengthSamples frames; null (with an error) for a non-positive length or frequency
    /// or a channel count outside 1..8.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
    /// A mono sine tone of `seconds` at `toneHz`, peak `amplitude` (0..1).
    static std::shared_ptr<AudioClip> Tone(std::string name, float toneHz, float seconds, int frequency = 44100,
                                           float amplitude = 0.5f);
    /// Reads a RIFF/WAVE file: PCM 8, 16, 24 or 32 bit, or 32-bit float; 1..8 channels. The clip is named
    /// after the file without its extension. A damaged or unsupported file gives an error naming the problem.
    static Result<std::shared_ptr<AudioClip>> LoadWav(const std::string& path);
    /// Parses WAV bytes already in memory.
    static Result<std::shared_ptr<AudioClip>> ParseWav(std::string_view bytes, std::string name);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    /// Frames (samples per channel).
    int samples() const { return m_samples; }
    int channels() const { return m_channels; }
    /// Sample rate in Hz.
    int frequency() const { return m_frequency; }
    /// Duration in seconds.
    float length() const { return static_cast<float>(m_samples) / static_cast<float>(m_frequency); }

    /// Interleaved samples, samples() * channels() of them.
    const std::vector<float>& data() const { return m_data; }
    /// Copies `data` (interleaved) in from frame offsetSamples; refused when it does not fit.
    bool SetData(const std::vector<float>& data, int offsetSamples);
    /// Fills `out` (its size decides how many values) from frame offsetSamples, wrapping at the end.
    bool GetData(std::vector<float>& out, int offsetSamples) const;

private:
    AudioClip(std::string name, int samples, int channels, int frequency);

    std::string m_name;
    int m_samples;
    int m_channels;
    int m_frequency;
    std::vector<float> m_data;
};

}  // namespace engine
