#include "mediafuzz.h"

#include "model/mediacontent.h"
#include "model/mediafileproperties.h"
#include "model/mpegaudio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A private folder for the files, in memory where the system has one.
const std::string &WorkFolder()
{
    static const std::string folder = [] {
        const char *base = std::getenv("TMPDIR");
        std::string root = base && *base ? base : "/tmp";
        struct stat st{};
        if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
            root = "/dev/shm";
        std::string tmpl = root + "/calyra-mediafuzz-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();
        static std::string toRemove = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
        return tmpl;
    }();
    return folder;
}

// Whether the stream Content found in the file Path holds a frame header
// (sync bits, a version, layer, rate and bit rate that frames have) of
// another version, layer or sample rate than its first frame.
bool OtherStreamIn(const std::string &Path, const TMediaFileContent &Content)
{
    std::ifstream in(Path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t fixed = 0xFFFE0C00u;  // sync, version, layer, sample rate
    const int64_t end = std::min<int64_t>(Content.StreamEnd, int64_t(bytes.size()));
    for (int64_t i = std::max<int64_t>(Content.StreamStart, 0); i + 4 <= end; ++i) {
        const uint32_t h = uint32_t(uint8_t(bytes[size_t(i)])) << 24 | uint32_t(uint8_t(bytes[size_t(i) + 1])) << 16 |
                           uint32_t(uint8_t(bytes[size_t(i) + 2])) << 8 | uint8_t(bytes[size_t(i) + 3]);
        if ((h & 0xFFE00000u) == 0xFFE00000u && mpegaudio::FrameLength(h) > 0 &&
            (h & fixed) != (Content.FirstFrame & fixed))
            return true;
    }
    return false;
}

std::string Extension(const std::string &path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

} // namespace

std::string MediaFileOracle(const std::string &Path)
{
    struct stat st{};
    if (::stat(Path.c_str(), &st) != 0)
        return "the file cannot be looked at";
    const WideString name = WideString::FromUtf8(Path);
    TCalyraMediaFileProperties media;
    media.SetFileName(name);
    bool missing = true;
    if (media.GetSize(false, missing, nullptr) != int64_t(st.st_size) || missing)
        return "the size is not the file's";
    int rate = -1, bitRate = -1, bits = -1, channels = -1;
    bool vbr = false, v1 = false, v2 = false;
    const bool sound = media.GetAudioFormat(rate, bitRate, vbr, bits, channels, v1, v2);
    if (sound != media.HasAudioFormat() || sound != media.HasDuration())
        return "the format and the duration do not agree on whether the sound was understood";
    const int duration = media.GetDuration();
    if (!sound)
        return media.GetFormatText().IsEmpty() && duration == 0 ? std::string()
                                                                : "a format or a duration without sound";
    if (media.GetFormatText().IsEmpty() || rate < 0 || bitRate < 0 || channels < 1 || channels > 255 ||
        duration < 0)
        return "a format outside its range";

    // One answer: the analysis finds sound only where the check finds the
    // format its extension names, and MPEG audio wherever it finds a stream.
    const TMediaFileContent content = MediaFileContentOf(name);
    const std::string ext = Extension(Path);
    const TMediaFormat named = ext == ".mp3"    ? TMediaFormat::MPEGAudio
                               : ext == ".wav"  ? TMediaFormat::Wave
                               : ext == ".flac" ? TMediaFormat::FLAC
                               : ext == ".ogg"  ? TMediaFormat::Ogg
                                                : TMediaFormat::Unknown;
    if (content.Format != named)
        return std::string("sound where the check finds ") + MediaFormatName(content.Format);

    if (named == TMediaFormat::MPEGAudio) {
        const uint32_t h = content.FirstFrame;
        double least = mpegaudio::LeastKbps(h) * 1000.0;
        double frame = mpegaudio::SampleRate(h) ? 1000.0 * mpegaudio::SamplesPerFrame(h) / mpegaudio::SampleRate(h) : 0;
        const double bytes = double(content.StreamEnd - content.StreamStart);
        if (least <= 0 || frame <= 0)
            return "a stream of no rate";
        // Frames of another version, layer or sample rate after the first
        // ones (files joined) may have the least rate of all, 8 kbit/s, and
        // last up to 144 ms.
        if (duration > bytes * 8 * 1000 / least * 1.05 + 2 * frame + 1 && OtherStreamIn(Path, content)) {
            least = 8000;
            frame = 144;
        }
        if (duration > bytes * 8 * 1000 / least * 1.05 + 2 * frame + 1)
            return "longer than the stream's bytes at its least rate: " + std::to_string(duration) + " ms of " +
                   std::to_string(int64_t(bytes)) + " bytes";
    }
    if (named == TMediaFormat::Wave && (bitRate <= 0 || duration > double(st.st_size) * 8000 / bitRate + 1))
        return "longer than the file's bytes at its rate";
    return std::string();
}

void FuzzMediaFile(const uint8_t *Data, size_t Size)
{
    for (const char *ext : {".mp3", ".wav", ".flac", ".ogg"}) {
        const std::string path = WorkFolder() + "/fuzz" + ext;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(Data), std::streamsize(Size));
        }
        const std::string wrong = MediaFileOracle(path);
        if (!wrong.empty()) {
            std::fprintf(stderr, "media file oracle (%s): %s\n", ext, wrong.c_str());
            std::abort();
        }
    }
    // The check of a file that is no media file of any kind.
    (void)MediaFormatOf(WideString::FromUtf8(WorkFolder() + "/fuzz.mp3"));
}
