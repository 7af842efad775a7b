// One media file referenced by the project: its full path and what is learnt
// about it on first use: presence, 64-bit size and, for MPEG audio, the
// stream format, duration, sample rate, bit rate, channels and ID3v1 fields.
// The file is examined lazily, at most once per path, unless a size query
// asks for a refresh. Nothing here raises an error: a missing file gives the
// missing flag and the size -1, a file whose audio cannot be understood keeps
// only presence and size.
#pragma once

#include "../platform/vcl/classes.h"

#include <cstdint>

class TTntStringList;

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
    WideString GetFileName() const;

    // Looks at the file: presence, size and, by the extension, the analysis.
    void Examine();

    // These examine the file when it has not been examined yet.
    bool IsMissing();
    AnsiString GetFormatText();  // e.g. "MPEG 1 Layer III"; empty when unknown
    int GetDuration();           // milliseconds; 0 when unknown
    bool HasAudioFormat();       // an MPEG audio frame header was understood
    // False with the outputs untouched unless the MPEG audio format is known.
    bool GetAudioFormat(int &SampleRate, int &BitRate, bool &VBR, int &BitsPerSample, int &Channels,
                        bool &HasID3v1, bool &HasID3v2);

    // The file's size: -1 with Missing set for a missing file, 0 for an empty
    // path, -1 without Missing when the size cannot be read. Refresh, or a
    // file not examined yet, examines it (again). With Counted: a file listed
    // as "$MISSING$" + path answers missing from the list, a listed path
    // answers 0, and a missing file is listed as "$MISSING$" + path.
    int64_t GetSize(bool Refresh, bool &Missing, TTntStringList *Counted);

    // The ID3v1 fields of the last examination, up to the first zero byte
    // with trailing blanks kept; the empty text (track 0) without a tag.
    // These do not examine the file.
    AnsiString GetID3Title() const;
    AnsiString GetID3Artist() const;
    AnsiString GetID3Album() const;
    AnsiString GetID3Year() const;
    AnsiString GetID3Comment() const;  // 28 bytes when the tag holds a track
    int GetID3Track() const;
    AnsiString GetID3Genre() const;    // empty for a genre byte of 148 and up

    // The analyses by kind. MPEG audio reads the ID3 tags and the first
    // frame header; pictures and subtitles get no analysis (always false).
    bool ExamineMPEGAudio();
    bool ExamineImage();
    bool ExamineSubtitle();

    // The published ID3v1 genre name of Genre (with the Winamp extensions);
    // empty from 148 on.
    static AnsiString ID3GenreName(int Genre);

private:
    AnsiString TagText(int Offset, int Length) const;

    bool m_examined = false;
    bool m_missing = false;
    WideString m_fileName;
    int64_t m_size = 0;
    AnsiString m_formatText;
    int m_duration = 0;
    bool m_audioFormatFound = false;
    int m_sampleRate = 1;
    int m_bitRate = 1;
    bool m_vbr = false;
    uint8_t m_bitsPerSample = 16;
    uint8_t m_channels = 2;
    bool m_hasID3v1 = false;
    bool m_hasID3v2 = false;
    uint8_t m_id3v1Tag[128] = {};
};
