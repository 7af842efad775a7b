// The engine's saves of a language pack: never through a symbolic link, the
// pack whole under its name whatever fails, and in the engine's own
// encoding.
#include "services/translationengine.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

WideString W(const char *s) { return WideString(s); }

std::vector<std::string> Entries(const std::string &Folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(Folder.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRegularFile(const std::string &Path)
{
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct PackSave : ::testing::Test {
    TempDir dir;
    std::string packs = dir.file("Language Packs");
    std::string pack = packs + "/0x0809.txt";
    // A file outside the packs' folder that a link may name.
    std::string elsewhere = dir.write("elsewhere/notes.txt", "Z::z=last\n");

    TTranslationEngine engine()
    {
        return TTranslationEngine(W("Calyra Manager"), WideString::FromUtf8(packs), W("0x0809"));
    }
};

} // namespace

TEST_F(PackSave, ALinkAtTheTemporaryNameOrAtThePackIsNotWrittenThrough)
{
    struct Case {
        const char *what;
        // Where the link lies, in the packs' folder; the pack itself is a
        // regular file unless the link takes its name.
        const char *link;
    } cases[] = {
        {"a link at the pack's name with \".tmp\"", "0x0809.txt.tmp"},
        {"the pack itself a link", "0x0809.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(packs);
        std::filesystem::create_directories(packs);
        dir.write("elsewhere/notes.txt", "Z::z=last\n");
        if (std::string(c.link) != "0x0809.txt")
            dir.write("Language Packs/0x0809.txt", "Z::z=last\n");
        ASSERT_EQ(symlink(elsewhere.c_str(), (packs + "/" + c.link).c_str()), 0);

        {
            auto e = engine();
            e.SetRecordMissing(true);
            EXPECT_EQ(e.Translate(W("A"), W("New")).ToUtf8(), "***MISSING***New");
        }
        // The linked file is as it was; the pack is a file of its own,
        // whole, in the engine's encoding, and nothing else was left.
        EXPECT_EQ(TempDir::read(elsewhere), "Z::z=last\n");
        EXPECT_TRUE(IsRegularFile(pack));
        EXPECT_EQ(TempDir::read(pack), languagepack::Encode({W("A::New=***MISSING***New"), W("Z::z=last")}));
        std::vector<std::string> expected {"0x0809.txt"};
        if (std::string(c.link) != "0x0809.txt")
            expected.push_back(c.link);
        EXPECT_EQ(Entries(packs), expected);

        // Read back as it was written.
        auto again = engine();
        EXPECT_EQ(again.Translate(W("Z"), W("z")).ToUtf8(), "last");
        EXPECT_EQ(again.Translate(W("A"), W("New")).ToUtf8(), "***MISSING***New");
    }
}

TEST_F(PackSave, ASaveThatFailsLeavesThePackAsItWas)
{
    // A pack of some size in UTF-16 big-endian with a hint line the load
    // purges, so that loading it saves it.
    std::u16string text = u"\uFEFFForm::Tip->Hint=\r\n";
    for (int i = 0; i < 200; ++i)
        text += u"Form::Label" + Utf8ToUtf16(std::to_string(i)) + u"=Grüße " + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    std::string bytes;
    for (char16_t ch : text) {
        bytes += char(ch >> 8);
        bytes += char(ch & 0xFF);
    }
    dir.write("Language Packs/0x0809.txt", bytes);
    {
        // Writes stop at a quarter of the pack. The request that met the
        // failure gives its key; the pack stays loaded for the next ones.
        FileSizeLimit limit(bytes.size() / 4);
        auto e = engine();
        EXPECT_EQ(e.Translate(W("Form"), W("Label7")).ToUtf8(), "Label7");
        EXPECT_EQ(e.Translate(W("Form"), W("Label7")).ToUtf8(), "Grüße 7");
    }
    EXPECT_EQ(TempDir::read(pack), bytes);
    EXPECT_EQ(Entries(packs), std::vector<std::string> {"0x0809.txt"});

    // Once it can be written, the purged pack is saved whole.
    auto e = engine();
    EXPECT_EQ(e.Translate(W("Form"), W("Label199")).ToUtf8(), "Grüße 199");
    const auto lines = languagepack::Decode(TempDir::read(pack));
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(TempDir::read(pack), languagepack::Encode(lines));
    EXPECT_EQ(Entries(packs), std::vector<std::string> {"0x0809.txt"});
}
