/*
 * Builds a small museum project on disk. For each of three language routes it writes one silent
 * MP3 per row of kStops and attaches that file as a point of interest. It then adds pictures, a
 * subtitle file, a children's route with a film, button numbers and a logo, and saves the project
 * beside the Media folder. Every writer reports its own failure on standard error, and
 * MakeHelpDemo stops at the first one that returns false.
 */
#include "helpdemo.h"

#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Number becomes the button number of its row, and the three titles name the audio file in each
// language folder. Seconds is the English commentary length; the French and German files are 7 and
// 14 seconds longer.
struct Stop {
    const char *Number;
    const char *English;
    const char *French;
    const char *German;
    int Seconds;
};

// The tour: one row per stop, the same stop in every language.
const Stop kStops[] = {
    {"101", "Entrance hall", "Hall d'entrée", "Eingangshalle", 75},
    {"102", "Great staircase", "Grand escalier", "Große Treppe", 62},
    {"103", "Tapestry room", "Salle des tapisseries", "Tapisseriensaal", 118},
    {"104", "Chapel", "Chapelle", "Kapelle", 94},
    {"105", "Armoury", "Salle d'armes", "Rüstkammer", 81},
    {"106", "Library", "Bibliothèque", "Bibliothek", 103},
    {"107", "Kitchens", "Cuisines", "Küchen", 57},
    {"108", "Garden", "Jardin", "Garten", 66},
};

bool writeFile(const fs::path &Path, const std::string &Bytes)
{
    // The stream is checked only after close, so a failed open or a failed final flush is caught
    // as well as a short write.
    std::ofstream out(Path, std::ios::binary);
    out.write(Bytes.data(), std::streamsize(Bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "makehelp: cannot write %s\n", Path.string().c_str());
        return false;
    }
    return true;
}

// Silent MPEG-1 layer III audio at 32 kbit/s, 32 kHz, mono: frames of 144
// bytes whose side information is all zero, so every decoder plays silence
// of the given length.
std::string silentMp3(int Seconds)
{
    // The count truncates: 75 seconds gives 2,400,000 / 1152 = 2083 frames, which is 2083 × 144 =
    // 299,952 bytes. Zero seconds gives an empty string.
    const int frames = Seconds * 32000 / 1152;
    std::string frame(144, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x18);
    frame[3] = char(0xC4);
    std::string out;
    out.reserve(size_t(frames) * frame.size());
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

bool picture(const fs::path &Path, int Width, int Height, const QColor &Colour, const QString &Text)
{
    QImage img(Width, Height, QImage::Format_RGB32);
    img.fill(Colour);
    {
        // The painter lives in its own block so that it has finished before the image is saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Colour.darker(160), 3));
        p.setBrush(Colour.lighter(130));
        // The ellipse spans 20–80% across and 20–65% down, so on the 96 × 128 pictures it is a
        // 57.6 × 57.6 circle.
        p.drawEllipse(QRectF(Width * 0.2, Height * 0.2, Width * 0.6, Height * 0.45));
        QFont f(QStringLiteral("DejaVu Sans"));
        // The label is a tenth of the height but at least 10 px: a height of 128 gives 12, and the
        // 64-pixel logo gives 10.
        f.setPixelSize(std::max(10, Height / 10));
        p.setFont(f);
        p.setPen(Qt::white);
        // The text is centred in the bottom 30%; for a height of 128 that band starts at 89 and is
        // 38 tall.
        p.drawText(QRect(0, Height * 7 / 10, Width, Height * 3 / 10), Qt::AlignCenter, Text);
    }
    if (!img.save(QString::fromStdString(Path.string()))) {
        std::fprintf(stderr, "makehelp: cannot write %s\n", Path.string().c_str());
        return false;
    }
    return true;
}

std::string subtitles(const char *Title)
{
    // Two SubRip cues with CRLF line ends: the given title from 0.5 to 4 s, then a fixed notice
    // from 4.5 to 9 s.
    return std::string("1\r\n00:00:00,500 --> 00:00:04,000\r\n") + Title + "\r\n\r\n" +
           "2\r\n00:00:04,500 --> 00:00:09,000\r\nPlease stay behind the rope.\r\n\r\n";
}

WideString wide(const fs::path &Path) { return WideString::FromUtf8(Path.string()); }

} // namespace

bool MakeHelpDemo(const std::string &Folder, THelpDemo &Demo)
{
    const fs::path root = fs::path(Folder);
    const fs::path media = root / "Media";
    std::error_code ec;
    for (const char *sub : {"English", "French", "German", "Children", "Pictures", "Subtitles", "Films"})
        fs::create_directories(media / sub, ec);
    if (ec) {
        std::fprintf(stderr, "makehelp: cannot make %s: %s\n", media.string().c_str(), ec.message().c_str());
        return false;
    }

    TCalyraProjectFile project(nullptr);
    project.SetProduct(5);
    project.SetDefaultKeyMap(5);
    project.SetDefaultContrast();
    project.SetDefaultFadeOutDuration();
    const char *const languages[] = {"English", "French", "German"};
    for (int c = 0; c < 3; ++c) {
        auto *route = new TCalyraProjectRoute(&project, WideString::FromUtf8(languages[c]));
        route->SetMessagePackName(u"English (System)");
        project.SetRoute(c, route);
        int row = 0;
        for (const Stop &s : kStops) {
            const char *title = c == 0 ? s.English : c == 1 ? s.French : s.German;
            char name[96];
            // Files are numbered by row from 01, so German row 3 becomes "04 Kapelle.mp3".
            // snprintf cuts names longer than 95 bytes.
            std::snprintf(name, sizeof name, "%02d %s.mp3", row + 1, title);
            const fs::path file = media / languages[c] / name;
            // The length grows by 7 s per language, so the French chapel runs 94 + 7 = 101 s. The
            // file is written even for German row 6, whose point is then left unset.
            if (!writeFile(file, silentMp3(s.Seconds + c * 7)))
                return false;
            // The German tour has no kitchens yet.
            if (!(c == 2 && row == 6))
                route->SetPOI(row, new TCalyraProjectPOI(route, wide(file)));
            ++row;
        }
    }

    // Pictures with the English commentary of the staircase and the garden,
    // subtitles with the chapel's.
    const fs::path staircase = media / "Pictures" / "Staircase.png";
    const fs::path garden = media / "Pictures" / "Garden.png";
    if (!picture(staircase, 96, 128, QColor(0x4A, 0x6F, 0x8C), QStringLiteral("Stairs")) ||
        !picture(garden, 96, 128, QColor(0x3C, 0x7A, 0x3C), QStringLiteral("Garden")))
        return false;
    // Route 0 gets a point on every row, which is why rows 1 (staircase), 7 (garden) and 3
    // (chapel) can be reached here without a null check.
    project.GetRoute(0)->GetPOI(1)->GetImage()->SetFileName(wide(staircase));
    project.GetRoute(0)->GetPOI(7)->GetImage()->SetFileName(wide(garden));
    const fs::path chapel = media / "Subtitles" / "Chapel.srt";
    if (!writeFile(chapel, subtitles("The chapel was consecrated in 1642.")))
        return false;
    project.GetRoute(0)->GetPOI(3)->GetSubtitle()->SetFileName(wide(chapel));

    // The children's tour: four stops, the last a short film.
    auto *children = new TCalyraProjectRoute(&project, u"Children");
    children->SetMessagePackName(u"English (System)");
    project.SetRoute(3, children);
    // Rows 0, 2 and 4 get audio of 40, 45 and 50 seconds and row 7 gets the film, so rows 1, 3, 5
    // and 6 stay empty.
    const int childRows[] = {0, 2, 4};
    const char *const childNames[] = {"The knight's door.mp3", "Hunting the unicorn.mp3", "The knight's armour.mp3"};
    for (int k = 0; k < 3; ++k) {
        const fs::path file = media / "Children" / childNames[k];
        if (!writeFile(file, silentMp3(40 + k * 5)))
            return false;
        children->SetPOI(childRows[k], new TCalyraProjectPOI(children, wide(file)));
    }
    const fs::path film = media / "Films" / "Garden in spring.avi";
    // The film file is 600 × 1024 = 614,400 zero bytes.
    if (!writeFile(film, std::string(600 * 1024, '\0')))
        return false;
    auto *filmPOI = new TCalyraProjectPOI(children, WideString());
    filmPOI->GetVideo()->SetFileName(wide(film));
    filmPOI->SetTitle(u"Garden in spring");
    children->SetPOI(7, filmPOI);

    int row = 0;
    // Row i gets kStops[i].Number, so the numbers run from 101 in row 0 to 108 in row 7.
    for (const Stop &s : kStops)
        project.SetButtonNumber(row++, AnsiString(s.Number));

    Demo.Folder = root.string();
    // MediaFolder is the English folder, which holds the eight files the pictures step waits for.
    Demo.MediaFolder = (media / "English").string();
    Demo.ProjectFile = (root / "Museum tour.calyra").string();
    Demo.LogoFile = (media / "Pictures" / "Museum logo.png").string();
    if (!picture(Demo.LogoFile, 96, 64, QColor(0x80, 0x20, 0x20), QStringLiteral("MUSEUM")))
        return false;
    // Two settings away from their defaults, for the summary to list.
    project.GetSettings()->LogoFile = WideString::FromUtf8(Demo.LogoFile);
    project.GetTableOfContents()->Record->CustomLogo = 1;
    project.GetTableOfContents()->Record->DefaultVolume = 60;
    project.SetRevision(u"2503141030");
    // The project is saved under Demo.ProjectFile, the path that the pictures step opens.
    project.SetFileName(WideString::FromUtf8(Demo.ProjectFile));
    if (!project.Save()) {
        std::fprintf(stderr, "makehelp: cannot save %s\n", Demo.ProjectFile.c_str());
        return false;
    }
    return true;
}
