// One media file referenced by the project: its full path and what is learnt
// about it on first use: presence, 64-bit size and, for audio (MPEG, WAV,
// FLAC, Ogg Vorbis, Opus or FLAC), the stream format, duration, sample rate,
// bit rate and channels, and for MPEG audio the ID3v1 fields.
// The file is examined lazily, at most once per path, unless a size query
// asks for a refresh. Nothing here raises an error: a missing file gives the
// missing flag and the size -1, a file whose audio cannot be understood keeps
// only presence and size.
#pragma once

#include "../platform/vcl/classes.h"
#include "readonlymediafile.h"

#include <cstdint>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

class TTntStringList;
class TCountedMediaSet;
struct TMediaFileContent;
struct stat;

class TCalyraMediaFileProperties : public TObject {
public:
    // No file: an empty path.
    TCalyraMediaFileProperties();
    ~TCalyraMediaFileProperties() override;
    AnsiString ClassName() const override { return "TCalyraMediaFileProperties"; }

    // Forgets what was learnt about the file (not the path, not the last
    // ID3v1 bytes read): not examined, missing with size -1 when a path is
    // set, otherwise not missing with size 0.
    void Reset();
    // Empties the path, then Reset.
    void Clear();
    // A different path (compared case-sensitively) is stored and Reset; the
    // same path keeps what was learnt.
    void SetFileName(const WideString &FileName);
    // The full path; empty when there is no file. Does not examine.
    const WideString &GetFileName() const { return m_fileName; }

    // Looks at the file: presence, size and, by the extension, the analysis.
    void Examine();

    // These examine the file when it has not been examined yet.
    bool IsMissing();
    AnsiString GetFormatText();  // e.g. "MPEG 1 Layer III"; empty when unknown
    int GetDuration();           // milliseconds; 0 when unknown
    // Whether the duration could be read: false for a file missing, of no
    // sound that is analysed, or whose sound was not understood (damaged,
    // a codec the analysis does not know, a count the file cannot hold).
    bool HasDuration();
    bool HasAudioFormat();       // the audio stream's format was understood
    // False with the outputs untouched unless the audio format is known.
    bool GetAudioFormat(int &SampleRate, int &BitRate, bool &VBR, int &BitsPerSample, int &Channels,
                        bool &HasID3v1, bool &HasID3v2);

    // The file's size: -1 with Missing set for a missing file, 0 for an empty
    // path, -1 without Missing when the size cannot be read. Refresh, or a
    // file not examined yet, examines it (again). With Counted: a file listed
    // as "$MISSING$" + path answers missing from the list, a listed path
    // answers 0, and a missing file is listed as "$MISSING$" + path.
    int64_t GetSize(bool Refresh, bool &Missing, TTntStringList *Counted);
    // The same with the names counted in a set instead of a list.
    int64_t GetSize(bool Refresh, bool &Missing, TCountedMediaSet &Counted);

    // The ID3v1 fields of the last examination, up to the first zero byte
    // with trailing blanks kept; the empty text (track 0) without a tag.
    // The tag's ISO-8859-1 bytes come as the program's 8-bit text (UTF-8).
    // These do not examine the file.
    AnsiString GetID3Title() const;
    AnsiString GetID3Artist() const;
    AnsiString GetID3Album() const;
    AnsiString GetID3Year() const;
    AnsiString GetID3Comment() const;  // 28 bytes when the tag holds a track
    int GetID3Track() const;
    AnsiString GetID3Genre() const;    // empty for a genre byte of 148 and up

    // The analyses by kind. MPEG audio reads the ID3v1 tag and the stream
    // that the check of what the file holds finds (MediaFileContent); WAV,
    // FLAC and Ogg their stream headers (below); pictures and subtitles get
    // no analysis (always false).
    bool ExamineMPEGAudio();
    bool ExamineImage();
    bool ExamineSubtitle();

    // The published ID3v1 genre name of Genre (with the Winamp extensions);
    // empty from 148 on.
    static AnsiString ID3GenreName(int Genre);

private:
    // What the MPEG audio analysis learns. Most media are never analysed
    // (pictures, subtitles, videos, missing files), so it is made by the
    // first analysis and kept from then on: a reset puts its fields back to
    // their defaults but leaves the last ID3v1 bytes read.
    struct Analysis {
        AnsiString formatText;
        int duration = 0;
        int sampleRate = 1;
        int bitRate = 1;
        bool audioFormatFound = false;
        bool vbr = false;
        uint8_t bitsPerSample = 16;
        uint8_t channels = 2;
        bool hasID3v1 = false;
        bool hasID3v2 = false;
        uint8_t id3v1Tag[128] = {};

        void Reset();
    };

    // The analysis, made on first use and put back to its defaults.
    Analysis &FreshAnalysis();
    // Each analysis of sound reads File, whose content is Content, and
    // answers false for a file of another format and for anything it cannot
    // make sense of; it reads only what the file holds. MPEG audio: the
    // stream's length (mpegaudio::MeasureStream). WAV (and RF64): the
    // "fmt " chunk and the size of the "data" chunk (0 or all ones: up to
    // the file's end) over the byte rate; IMA and Microsoft ADPCM the
    // samples of their blocks, or the "fact" chunk's count where it ends in
    // the last block (none where a block cannot hold its header). FLAC
    // (after ID3v2 tags or not): as far as its frames reach, told by the
    // last frame header in the file's last bytes (before the zeros that
    // may pad it), whatever STREAMINFO's sample count says; without a
    // frame there, STREAMINFO's count unless it is 0 or more than the file
    // can hold (none). Ogg: the identification
    // header of the first stream (Vorbis, Opus or FLAC) and the granule
    // position of its last page, where the file is that one stream (its
    // last page and seven pages across it say so); streams chained one
    // after the other (files joined as `cat` joins them) last each to its
    // own last granule position at its own rate, read page by page over the
    // whole file (none where checking its pages would cost more than a few
    // times its bytes). A count of samples more than the bytes can carry is
    // not believed.
    bool ExamineMPEGAudio(const TReadOnlyMediaFile &File, const TMediaFileContent &Content);
    bool ExamineWave(const TReadOnlyMediaFile &File, const TMediaFileContent &Content);
    bool ExamineFLAC(const TReadOnlyMediaFile &File, const TMediaFileContent &Content);
    bool ExamineOgg(const TReadOnlyMediaFile &File, const TMediaFileContent &Content);
    AnsiString TagText(int Offset, int Length) const;
    // GetSize over any list of counted names (see TCountedMediaSet).
    template <class Counted>
    int64_t SizeCounted(bool Refresh, bool &Missing, Counted *List);

    WideString m_fileName;
    int64_t m_size = 0;
    std::unique_ptr<Analysis> m_analysis;
    bool m_examined = false;
    bool m_missing = false;
};

// While one exists, examinations on its thread remember the folders they
// found absent: once a file's look fails and its folder is found absent, the
// other files of that folder are missing without a look of their own (a file
// cannot be reached through a folder that is not there). A walk over every
// medium of a project holds one, so that media whose folders are gone cost
// one look per folder, not one per file; nothing is remembered beyond it.
class TMediaFolderScope {
public:
    TMediaFolderScope();
    ~TMediaFolderScope();
    TMediaFolderScope(const TMediaFolderScope &) = delete;
    TMediaFolderScope &operator=(const TMediaFolderScope &) = delete;

    // Looks at the file a model path names, as Examine needs it: true with
    // its status when it can be reached.
    static bool Stat(const WideString &FileName, struct stat &Status);

private:
    struct Folders;
    std::unique_ptr<Folders> m_folders;
    TMediaFolderScope *m_outer;
};

// The names a size walk has counted, as GetSize keeps them in a sorted,
// case-insensitive TTntStringList: "$MISSING$" + path for each missing file.
// It answers the same questions in a few bytes per name, holding pointers to
// the file names of the media objects it saw: those objects must outlive the
// set and keep their names while it is in use (one walk over a project).
class TCountedMediaSet {
public:
    TCountedMediaSet();
    ~TCountedMediaSet();
    TCountedMediaSet(const TCountedMediaSet &) = delete;
    TCountedMediaSet &operator=(const TCountedMediaSet &) = delete;

    // The list would hold "$MISSING$" + FileName.
    bool HasMissing(const WideString &FileName) const;
    // The list would hold FileName itself.
    bool Has(const WideString &FileName) const;
    // Adds "$MISSING$" + *FileName; FileName must stay valid and unchanged.
    void AddMissing(const WideString *FileName);
    int Count() const { return m_count; }

private:
    bool Contains(std::u16string_view Name) const;
    bool Contains(std::u16string_view Name, uint32_t Hash) const;
    void Place(const WideString *Name, uint32_t Hash);
    void Grow();

    // Open addressing over a power of 2 of slots, at most half full: the
    // names, and the hashes of their upper-cased forms beside them so that
    // growing and most comparisons need not look at the names.
    std::vector<const WideString *> m_names;
    std::vector<uint32_t> m_hashes;
    int m_count = 0;
};
