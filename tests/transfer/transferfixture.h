// A project that passes the transfer checks and exercises the plan: blanks
// in media names, an empty route slot, a row used by one route only, an
// excluded POI, a video-only POI, one file in two routes and a record path
// longer than 64 characters. Also the tree the plan writes for it.
#pragma once

#include "model/calyrasettings.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "tests/support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace transferfixture {

inline WideString W(const std::string &s)
{
    return WideString::FromUtf8(s);
}

// Media files below Dir/src; fills Project (which must be empty).
struct Fixture {
    std::string src;
    std::map<std::string, std::string> content;  // file name below src -> bytes

    std::string media(const TempDir &dir, const std::string &name, size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + name.size()) & 0xFF);
        content[name] = bytes;
        return dir.write("src/" + name, bytes);
    }

    TCalyraProjectPOI *poi(TCalyraProjectRoute *route, int row, const std::string &audio)
    {
        auto *p = new TCalyraProjectPOI(route, audio.empty() ? WideString() : W(audio));
        route->SetPOI(row, p);
        return p;
    }

    void build(TCalyraProjectFile *project, const TempDir &dir)
    {
        src = dir.file("src");
        const std::string a1 = media(dir, "Hall one.mp3", 3000);
        const std::string pic = media(dir, "pic.jpg", 500);
        const std::string vid = media(dir, "clip.mp4", 7000);
        const std::string sub = media(dir, "words.srt", 100);
        const std::string shared = media(dir, "shared.mp3", 1200);
        const std::string longExt = media(dir, "long.subtitlesfilewithaveryverylongextension", 80);
        const std::string excluded = media(dir, "excluded.mp3", 900);
        const std::string logo = media(dir, "my logo.bmp", 300);

        project->SetButtonNumber(0, "1");
        project->SetButtonNumber(1, "2");
        project->SetButtonNumber(2, "3");
        project->SetButtonNumber(3, "a4");

        // Slot 0: audio with picture, a video-only POI, an excluded POI.
        auto *tour = new TCalyraProjectRoute(project, u"Tour 1");
        project->SetRoute(0, tour);
        TCalyraProjectPOI *p = poi(tour, 0, a1);
        p->GetImage()->SetFileName(W(pic));
        p = poi(tour, 1, "");
        p->GetVideo()->SetFileName(W(vid));
        p = poi(tour, 2, excluded);
        p->SetIncludeInTransfer(false);
        p = poi(tour, 3, shared);
        p->GetSubtitle()->SetFileName(W(sub));

        // Slot 1 stays empty. Slot 2: the shared file again, a long record path.
        auto *second = new TCalyraProjectRoute(project, u"Second route label");
        project->SetRoute(2, second);
        p = poi(second, 0, shared);
        p->GetSubtitle()->SetFileName(W(longExt));
        // Row 2 holds a POI in this route only... and row 1 in the first only.
        poi(second, 2, a1);

        project->GetSettings()->LogoFile = W(logo);
    }

    // Every file and folder below Root (relative, folders with "/"), with the
    // content of files.
    static std::map<std::string, std::string> tree(const std::string &root)
    {
        std::map<std::string, std::string> out;
        for (auto it = std::filesystem::recursive_directory_iterator(root);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            std::string rel = std::filesystem::relative(it->path(), root).string();
            if (it->is_directory())
                out[rel + "/"] = "";
            else
                out[rel] = TempDir::read(it->path().string());
        }
        return out;
    }

    // The tree of a whole-project transfer (the configuration files apart).
    std::map<std::string, std::string> expected() const
    {
        std::map<std::string, std::string> t;
        for (const char *d : {"app/", "app/_INTRO_/", "app/Tour 1/", "app/Tour 1/audio/", "app/Tour 1/video/",
                              "app/Tour 1/image/", "app/Tour 1/subtitle/", "app/Second route label/",
                              "app/Second route label/audio/", "app/Second route label/video/",
                              "app/Second route label/image/", "app/Second route label/subtitle/"})
            t[d] = "";
        t["app/_INTRO_/my logo.bmp"] = content.at("my logo.bmp");
        t["app/Tour 1/audio/Hall_one.mp3"] = content.at("Hall one.mp3");
        t["app/Tour 1/image/pic.jpg"] = content.at("pic.jpg");
        t["app/Tour 1/video/clip.mp4"] = content.at("clip.mp4");
        t["app/Tour 1/audio/shared.mp3"] = content.at("shared.mp3");
        t["app/Tour 1/subtitle/words.srt"] = content.at("words.srt");
        t["app/Second route label/audio/shared.mp3"] = content.at("shared.mp3");
        t["app/Second route label/subtitle/long.subtitlesfilewithaveryverylongextension"] =
            content.at("long.subtitlesfilewithaveryverylongextension");
        t["app/Second route label/audio/Hall_one.mp3"] = content.at("Hall one.mp3");
        return t;
    }

    // Bytes the whole-project plan copies.
    int64_t plannedBytes() const
    {
        int64_t n = 0;
        for (const auto &[name, bytes] : expected())
            if (name.back() != '/')
                n += int64_t(bytes.size());
        return n;
    }
};

} // namespace transferfixture
