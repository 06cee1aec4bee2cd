#pragma once
// PNG files from RGBA pixels (top row first).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// False with the reason in `error` when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, glm::ivec2 size,
              std::string& error);

// An animated PNG built frame by frame: each frame is compressed as it comes, so only the
// compressed frames are kept. Every frame must have the first frame's size. Viewers that do not
// know animated PNGs show the first frame.
class AnimatedPng {
public:
    // Seconds each frame is shown; the animation loops forever.
    explicit AnimatedPng(double frameSeconds) : m_frameSeconds(frameSeconds) {}
    // False with the reason in `error` for an empty picture or a size unlike the first frame's.
    bool AddFrame(const std::vector<uint8_t>& rgba, glm::ivec2 size, std::string& error);
    size_t FrameCount() const { return m_frames.size(); }
    bool Write(const std::string& path, std::string& error) const;

private:
    double m_frameSeconds;
    glm::ivec2 m_size{0};
    std::vector<std::vector<uint8_t>> m_frames;  // zlib streams of the frames' image data
};

}  // namespace Engine
