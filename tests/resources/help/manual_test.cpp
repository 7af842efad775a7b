// The English manual that Help opens: a whole PDF file in the program's
// "Help" folder, one page per page the build laid out, every chapter of the
// text in its order and every picture the text names.
#include "platform/files/hostpath.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Record {
    int Pages = 0;
    std::vector<std::pair<int, std::string>> Chapters;  // page, title
    struct Picture {
        int Page;
        int Width;
        int Height;
    };
    std::map<std::string, std::vector<Picture>> Pictures;
};

Record ReadRecord()
{
    Record r;
    std::istringstream in(TempDir::read(CALYRA_HELP_RECORD));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "pages") {
            words >> r.Pages;
        } else if (kind == "chapter") {
            int page = 0;
            std::string title;
            words >> page >> std::ws;
            std::getline(words, title);
            r.Chapters.emplace_back(page, title);
        } else if (kind == "picture") {
            Record::Picture p{};
            std::string name;
            char x = 0;
            words >> p.Page >> name >> p.Width >> x >> p.Height;
            r.Pictures[name].push_back(p);
        }
    }
    return r;
}

// The text's chapters ("# " headings) and the pictures it names, outside
// its comments.
void ReadText(std::vector<std::string> &Chapters, std::vector<std::string> &Pictures)
{
    std::string text = TempDir::read(CALYRA_HELP_TEXT);
    text = std::regex_replace(text, std::regex("<!--[^]*?-->"), "");
    std::istringstream in(text);
    std::string line;
    const std::regex picture(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0)
            Chapters.push_back(line.substr(2));
        for (std::sregex_iterator it(line.begin(), line.end(), picture), end; it != end; ++it)
            Pictures.push_back((*it)[1]);
    }
}

size_t Count(const std::string &Haystack, const std::string &Needle)
{
    size_t n = 0;
    for (size_t at = Haystack.find(Needle); at != std::string::npos; at = Haystack.find(Needle, at + 1))
        ++n;
    return n;
}

// The manual as the program finds it.
std::string ManualPath()
{
    return hostpath::FindNoCase(hostpath::ProgramFile("Help"), "0x0809.pdf");
}

} // namespace

TEST(Manual, IsAWholePdfBesideTheProgramWithEveryPageLaidOut)
{
    const std::string path = ManualPath();
    ASSERT_TRUE(hostpath::IsRegularFile(path)) << path;
    const std::string pdf = TempDir::read(path);
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos) << "the file ends before its trailer";
    // The title the viewer shows, as the writer stores it (UTF-16, high byte first).
    std::string title = "\xFE\xFF";
    for (char c : std::string("Calyra Manager - User manual"))
        title += std::string(1, '\0') + c;
    EXPECT_NE(pdf.find("/Title (" + title + ")"), std::string::npos);

    const Record record = ReadRecord();
    // A title page, the contents, then the chapters.
    EXPECT_GE(record.Pages, int(record.Chapters.size()) + 2);
    EXPECT_EQ(int(Count(pdf, "/Type /Page\n")), record.Pages);
}

TEST(Manual, HasEveryChapterOfTheTextInItsOrder)
{
    std::vector<std::string> chapters, pictures;
    ReadText(chapters, pictures);
    const Record record = ReadRecord();
    ASSERT_GE(chapters.size(), 8u);
    ASSERT_EQ(record.Chapters.size(), chapters.size());
    int previous = 2;  // the contents end on page 2 at the earliest
    for (size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(record.Chapters[i].second, chapters[i]);
        // Each chapter starts a page of its own, after the one before.
        EXPECT_GT(record.Chapters[i].first, previous) << chapters[i];
        EXPECT_LE(record.Chapters[i].first, record.Pages) << chapters[i];
        previous = record.Chapters[i].first;
    }
}

TEST(Manual, HoldsEveryPictureTheTextNames)
{
    std::vector<std::string> chapters, pictures;
    ReadText(chapters, pictures);
    const Record record = ReadRecord();
    ASSERT_GE(pictures.size(), 10u);
    for (const std::string &name : pictures) {
        const auto found = record.Pictures.find(name);
        ASSERT_NE(found, record.Pictures.end()) << name;
        for (const Record::Picture &p : found->second) {
            // A window as the program draws it, not an empty stand-in.
            EXPECT_GE(p.Width, 300) << name;
            EXPECT_GE(p.Height, 200) << name;
            EXPECT_GE(p.Page, 3) << name;
            EXPECT_LE(p.Page, record.Pages) << name;
        }
    }
    // Each distinct picture is stored once in the file.
    const std::string pdf = TempDir::read(ManualPath());
    EXPECT_GE(Count(pdf, "/Subtype /Image"), record.Pictures.size());
}

#ifdef CALYRA_MAKEHELP
namespace {

namespace fs = std::filesystem;

// A program folder of its own (the generator writes "Help" into it) under
// Root, by default in the build tree, holding copies of the build's
// resources; gone with the object.
struct ProgramCopy {
    fs::path Root;
    fs::path Program;
    explicit ProgramCopy(fs::path Under = fs::path(CALYRA_BUILD_DIR) / ("manual-test-" + std::to_string(getpid())))
        : Root(std::move(Under)), Program(Root / "program")
    {
        fs::create_directories(Program);
        for (const fs::directory_entry &e : fs::directory_iterator(CALYRA_PROGRAM_BUILD_DIR))
            if (e.is_directory() && e.path().filename() != "Help")
                fs::copy(e.path(), Program / e.path().filename(), fs::copy_options::recursive);
    }
    ~ProgramCopy()
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
};

// A folder of its own below Parent, gone with the object.
struct MadeFolder {
    fs::path Path;
    explicit MadeFolder(const std::string &Parent)
    {
        std::string pattern = Parent + "/calyra manual XXXXXX";
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~MadeFolder()
    {
        std::error_code ec;
        if (!Path.empty())
            fs::remove_all(Path, ec);
    }
};

// Runs the generator as the build does, for Program, from the text Text,
// writing Record and keeping the pictures in Pictures, with TMPDIR as the
// builder's temporary folder. True when it ended well; Errors gets what it
// said.
bool RunMakeHelp(const fs::path &Program, const fs::path &Record, const fs::path &Pictures, const std::string &TmpDir,
                 std::string &Errors, const fs::path &Text = CALYRA_HELP_TEXT)
{
    QProcess maker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(TmpDir));
    maker.setProcessEnvironment(env);
    maker.start(QString::fromUtf8(CALYRA_MAKEHELP),
                {QString::fromStdString(Program.string()), QString::fromStdString(Text.string()),
                 QString::fromStdString(Record.string()), QStringLiteral("1.0"),
                 QString::fromStdString(Pictures.string())});
    const bool ended = maker.waitForFinished(180000);
    if (!ended) {
        maker.kill();
        maker.waitForFinished();
    }
    Errors = maker.readAllStandardError().toStdString();
    return ended && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

// What the generator says when the pictures cannot show the demo's fixed
// folder, and why, when the system allows it no /tmp of its own.
const char kTemporaryPictures[] = "the pictures show a temporary folder's path";
const char kNoPrivateTmp[] = "allows the generator no /tmp of its own";

// The pictures that show the demo project's paths (the status bar, the
// explorer, the file properties) and the tabs around them.
const char *const kComparedPictures[] = {"summary", "routes", "points", "settings", "transfer"};

// The folders the explorer shows in the picture "points", as the record of a
// run of the generator lists them.
std::vector<std::string> ExplorerFolders(const fs::path &Record)
{
    std::vector<std::string> folders;
    std::istringstream in(TempDir::read(Record.string()));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("explorer ", 0) == 0)
            folders.push_back(line.substr(9));
    return folders;
}

// The explorer of the picture "points" shows the demo's media folder, and
// besides it only the demo's own folders, the folders above it and the
// system's top folders: nothing of the builder's /tmp nor of the
// generator's working folder.
void ExpectOnlyTheDemosFolders(const fs::path &Record)
{
    const std::string demo = "/tmp/Museum guide";
    const std::vector<std::string> folders = ExplorerFolders(Record);
    EXPECT_NE(std::find(folders.begin(), folders.end(), demo + "/Media/English"), folders.end())
        << ::testing::PrintToString(folders);
    for (const std::string &folder : folders) {
        const bool own = folder == demo || folder.rfind(demo + "/", 0) == 0;
        const bool above = folder == "/" || folder == "/tmp";
        const bool top = folder.size() > 1 && folder.find('/', 1) == std::string::npos;
        EXPECT_TRUE(own || above || top) << folder;
    }
}

// The pictures that Pictures holds are those the build took (the build's own
// run of the generator, for its program folder): each whole and the same.
void ExpectTheBuildsPictures(const fs::path &Pictures)
{
    for (const char *name : kComparedPictures) {
        const std::string file = std::string(name) + ".png";
        const std::string built = TempDir::read((fs::path(CALYRA_HELP_PICTURES) / file).string());
        EXPECT_FALSE(built.empty()) << name;
        EXPECT_TRUE(built == TempDir::read((Pictures / file).string())) << name;
    }
}

} // namespace

// Another build (the generator run again, for a program folder of its own in
// the build tree) takes the same pictures as the build did, shows only the
// demo's folders, and leaves nothing in the temporary folder.
TEST(Manual, ThePicturesAreTheSameInEveryBuildAndTheBuildLeavesNoTemporaryFiles)
{
    ExpectOnlyTheDemosFolders(CALYRA_HELP_RECORD);
    ProgramCopy copy;
    // The builder's temporary folder.
    TempDir tmp;
    std::string errors;
    ASSERT_TRUE(RunMakeHelp(copy.Program, copy.Root / "record.txt", copy.Root / "pictures", tmp.path(), errors))
        << errors;
    if (errors.find(kTemporaryPictures) != std::string::npos)
        GTEST_SKIP() << "this system gives the generator no private /tmp: " << errors;
    ExpectOnlyTheDemosFolders(copy.Root / "record.txt");
    ExpectTheBuildsPictures(copy.Root / "pictures");
    EXPECT_TRUE(fs::is_regular_file(copy.Program / "Help" / "0x0809.pdf"));
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "left in " << tmp.path();
}

// A build that lies under /tmp (its program folder, the record and the
// pictures), which the generator's own /tmp hides, gets its manual and the
// same pictures as the build did, showing nothing of the builder's /tmp, and
// leaves nothing in the temporary folder.
TEST(Manual, ABuildUnderTmpGetsTheSamePicturesAsAnyOther)
{
    char under[] = "/tmp/calyra manual XXXXXX";
    ASSERT_NE(mkdtemp(under), nullptr);
    ProgramCopy copy(under);
    TempDir tmp;
    std::string errors;
    ASSERT_TRUE(RunMakeHelp(copy.Program, copy.Root / "record.txt", copy.Root / "pictures", tmp.path(), errors))
        << errors;
    EXPECT_TRUE(fs::is_regular_file(copy.Program / "Help" / "0x0809.pdf"));
    EXPECT_TRUE(fs::is_regular_file(copy.Root / "record.txt"));
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "left in " << tmp.path();
    if (errors.find(kNoPrivateTmp) != std::string::npos)
        GTEST_SKIP() << "this system gives the generator no private /tmp: " << errors;
    EXPECT_EQ(errors.find(kTemporaryPictures), std::string::npos) << errors;
    ExpectOnlyTheDemosFolders(copy.Root / "record.txt");
    ExpectTheBuildsPictures(copy.Root / "pictures");
}

// A build whose sources and build folder are reached through symbolic links
// (a clone outside /tmp reached through a link under /tmp, as a home folder
// may be, or one under /tmp reached from elsewhere) gets its manual and the
// build's pictures: the generator's own /tmp hides neither the link nor the
// folder it leads to.
TEST(Manual, ABuildReachedThroughLinksGetsItsManual)
{
    const struct {
        const char *layout;
        const char *files;  // where the sources' text and the build lie
        const char *links;  // where the links to them lie
    } layouts[] = {
        {"folders outside /tmp reached through links under /tmp", "/var/tmp", "/tmp"},
        {"folders under /tmp reached through links outside /tmp", "/tmp", "/var/tmp"},
    };
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.layout);
        const MadeFolder files(l.files), links(l.links);
        ASSERT_FALSE(files.Path.empty() || links.Path.empty()) << l.files << ", " << l.links;
        const ProgramCopy copy(files.Path / "build");
        const fs::path text = files.Path / "sources" / "resources" / "help" / "manual-en.md";
        fs::create_directories(text.parent_path());
        fs::copy_file(CALYRA_HELP_TEXT, text);
        fs::create_directory_symlink(files.Path / "sources", links.Path / "sources");
        fs::create_directory_symlink(copy.Root, links.Path / "build");
        const fs::path build = links.Path / "build";
        TempDir tmp;
        std::string errors;
        ASSERT_TRUE(RunMakeHelp(build / "program", build / "record.txt", build / "pictures", tmp.path(), errors,
                                links.Path / "sources" / "resources" / "help" / "manual-en.md"))
            << errors;
        EXPECT_TRUE(fs::is_regular_file(copy.Program / "Help" / "0x0809.pdf"));
        EXPECT_TRUE(fs::is_regular_file(copy.Root / "record.txt"));
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "left in " << tmp.path();
        if (errors.find(kNoPrivateTmp) != std::string::npos)
            GTEST_SKIP() << "this system gives the generator no private /tmp: " << errors;
        EXPECT_EQ(errors.find(kTemporaryPictures), std::string::npos) << errors;
        ExpectOnlyTheDemosFolders(copy.Root / "record.txt");
        ExpectTheBuildsPictures(copy.Root / "pictures");
    }
}
#endif
