// Makes the English manual that Help (F1) opens: "Help/0x0809.pdf" beside
// the program. The text is resources/help/manual-en.md; the pictures are
// taken of the program's real windows, built offscreen over a small demo
// project made here, so they always show the windows as they are built.
//
// Usage: makehelp <program folder> <manual text> <record file> <version>
//                 [<folder to keep the pictures in>]
// The record lists the pages, where each chapter starts and each picture
// went (see helpbook.h), then the folders that the explorer pane shows in the
// picture "points", one "explorer <folder>" line each; the tests read it.
#include "helpbook.h"
#include "helpdemo.h"
#include "helpshots.h"

#include "platform/files/hostpath.h"
#include "platform/gstreamer/gstreamer.h"
#include "platform/process/launcher.h"
#include "platform/process/runtimefolder.h"
#include "platform/registry/registry.h"
#include "services/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the demo project, as the pictures show it (the explorer,
// the status bar, the file properties): the same in every build.
const char kDemoFolder[] = "/tmp/Museum guide";

bool writeSmallFile(const char *Path, const std::string &Text)
{
    const int fd = open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    close(fd);
    return written;
}

// Where the builder's own /tmp stays reachable once this process has a /tmp
// of its own: a hidden folder, which the explorer pane does not list.
const char kBuilderTmp[] = "/tmp/.calyra-builder-tmp";

bool underTmp(const std::string &Path) { return Path == "/tmp" || Path.rfind("/tmp/", 0) == 0; }

// Gives this process a /tmp of its own: an empty file system that no other
// program sees and that goes with the process. The files the generator reads
// and writes (Used) are then reached by their resolved paths, as a link
// under /tmp that leads elsewhere (a clone reached through one) is hidden
// with the builder's /tmp. They may lie under the builder's /tmp, as a build
// made there does: that /tmp is then kept under kBuilderTmp, and such paths
// lead there. Returns why it cannot, or "" when it did: a path cannot be
// resolved, or the system allows no private mount namespace.
std::string privateTmp(std::vector<std::string> &Used)
{
    std::vector<std::string> full;
    bool anyUnderTmp = false;
    for (const std::string &path : Used) {
        std::error_code ec;
        full.push_back(std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec).string());
        if (ec)
            return "\"" + path + "\" cannot be resolved (" + ec.message() + ")";
        anyUnderTmp = anyUnderTmp || underTmp(full.back());
    }
    const std::string refused = "this system allows the generator no /tmp of its own";
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to make one, as a user namespace of our own that
        // maps the user onto itself, so the files written keep their owner.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return refused;
        writeSmallFile("/proc/self/setgroups", "deny");
        if (!writeSmallFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeSmallFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return refused;
    }
    // Mounts made here stay here.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refused;
    // A copy of the builder's /tmp (with what is mounted in it), taken before
    // the mount that hides it and put back where this process reaches it.
    const int builderTmp =
        anyUnderTmp ? open_tree(AT_FDCWD, "/tmp", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE) : -1;
    if (anyUnderTmp && builderTmp < 0)
        return refused;
    if (mount("calyra-help", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) {
        if (builderTmp >= 0)
            close(builderTmp);
        return refused;
    }
    if (builderTmp >= 0) {
        const bool kept = mkdir(kBuilderTmp, 0700) == 0 &&
                          move_mount(builderTmp, "", AT_FDCWD, kBuilderTmp, MOVE_MOUNT_F_EMPTY_PATH) == 0;
        close(builderTmp);
        if (!kept) {
            umount2("/tmp", MNT_DETACH);
            return refused;
        }
    }
    for (size_t i = 0; i < Used.size(); ++i)
        Used[i] = underTmp(full[i]) ? kBuilderTmp + full[i].substr(4) : full[i];
    return std::string();
}

// Adds the folders the explorer shows to the record.
bool noteExplorer(const QString &RecordFile, const std::vector<std::string> &Shown)
{
    QFile record(RecordFile);
    bool written = record.open(QIODevice::WriteOnly | QIODevice::Append);
    for (const std::string &folder : Shown)
        written = written && record.write(QByteArray("explorer ") + QByteArray::fromStdString(folder) + '\n') > 0;
    written = written && record.flush();
    if (!written)
        std::fprintf(stderr, "makehelp: cannot write %s\n", qPrintable(RecordFile));
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: makehelp <program folder> <manual text> <record file> <version> [<pictures>]\n");
        return 2;
    }
    // Headless, at a fixed resolution, whatever the build machine has.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "96", 1);
    // The program writes nothing of the builder's own: preferences, runtime
    // files and the demo live in folders of their own, gone at the end. The
    // demo lies at the same path in every build, wherever the build lies, in
    // a /tmp of the generator's own; where it can have none (the system
    // allows no private mount namespace, as in a chroot), in a private
    // temporary folder, whose path the pictures then show.
    // The program folder, the text, the record and the pictures' folder, as
    // this process reaches them.
    std::vector<std::string> used(argv + 1, argv + 4);
    if (argc > 5)
        used.push_back(argv[5]);
    const std::string noPrivateTmp = privateTmp(used);
    const bool fixedDemo = noPrivateTmp.empty();
    if (fixedDemo)
        setenv("TMPDIR", "/tmp", 1);
    else
        std::fprintf(stderr, "makehelp: %s; the pictures show a temporary folder's path\n", noPrivateTmp.c_str());
    const std::string programFolder = used[0];
    const QString textFile = QString::fromStdString(used[1]);
    const QString recordFile = QString::fromStdString(used[2]);
    const QString picturesFolder = argc > 5 ? QString::fromStdString(used[3]) : QString();
    std::optional<QTemporaryDir> work, scratch;
    QString workFolder, demoFolder;
    if (fixedDemo) {
        workFolder = QStringLiteral("/tmp/.calyra");
        demoFolder = QString::fromUtf8(kDemoFolder);
    } else {
        work.emplace(QDir::tempPath() + QStringLiteral("/calyra-work-XXXXXX"));
        scratch.emplace(QDir::tempPath() + QStringLiteral("/calyra-XXXXXX"));
        if (work->isValid() && scratch->isValid()) {
            workFolder = work->path();
            demoFolder = scratch->path() + QStringLiteral("/Museum guide");
        }
    }
    if (workFolder.isEmpty() || !QDir().mkpath(workFolder) || !QDir().mkpath(demoFolder)) {
        std::fprintf(stderr, "makehelp: cannot make a working folder in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    const std::string folder = workFolder.toStdString();
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    // Made here, so that the program takes it rather than one of its own
    // beside the demo.
    const std::string runtime = folder + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    runtimefolder::EnsureRuntimeFolder();

    QApplication app(argc, argv);
    gstreamer::InitGStreamer();
    // The program folder being built, whatever the builder's environment names.
    unsetenv("CALYRA_PROGRAM_DIR");
    hostpath::SetProgramFolder(programFolder);
    registry::SetFolder(folder + "/preferences");

    // Nobody answers here: message boxes take their default, and nothing is
    // started (a transfer into a folder ends by opening it).
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDOK; });
    SetStartProgramBackend([](const std::string &, const std::vector<std::string> &) { return true; });
    // The offscreen platform says so each time a window is raised.
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &, const QString &Text) {
        if (Type != QtDebugMsg && !Text.contains(QStringLiteral("does not support raise")))
            std::fprintf(stderr, "makehelp: %s\n", qPrintable(Text));
    });

    THelpDemo demo;
    if (!MakeHelpDemo(demoFolder.toStdString(), demo))
        return 1;
    THelpPictures pictures;
    std::vector<std::string> explorer;
    if (!TakeHelpPictures(demo, folder, pictures, explorer))
        return 1;
    for (const auto &[name, image] : pictures) {
        if (image.isNull() || image.width() < 16 || image.height() < 16) {
            std::fprintf(stderr, "makehelp: the picture \"%s\" is empty\n", qPrintable(name));
            return 1;
        }
    }
    if (!picturesFolder.isEmpty()) {
        QDir().mkpath(picturesFolder);
        for (const auto &[name, image] : pictures)
            image.save(picturesFolder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    const QString help = QString::fromStdString(programFolder) + QStringLiteral("/Help");
    if (!QDir().mkpath(help)) {
        std::fprintf(stderr, "makehelp: cannot make %s\n", qPrintable(help));
        return 1;
    }
    THelpBook book;
    book.Title = QStringLiteral("Calyra Manager");
    book.Version = QString::fromLocal8Bit(argv[4]);
    // The book appears under its name only when whole.
    const QString pdf = help + QStringLiteral("/0x0809.pdf");
    const QString part = help + QStringLiteral("/.0x0809.pdf.part");
    const bool written =
        WriteHelpBook(textFile, book, pictures, part, recordFile) && noteExplorer(recordFile, explorer);
    std::error_code ec;
    if (written)
        std::filesystem::rename(part.toStdString(), pdf.toStdString(), ec);
    if (!written || ec) {
        QFile::remove(part);
        if (written)
            std::fprintf(stderr, "makehelp: cannot write %s: %s\n", qPrintable(pdf), ec.message().c_str());
        return 1;
    }
    return 0;
}
