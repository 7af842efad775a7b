// Makes the English manual that Help (F1) opens: "Help/0x0809.pdf" beside
// the program. The text is resources/help/manual-en.md; the pictures are
// taken of the program's real windows, built offscreen over a small demo
// project made here, so they always show the windows as they are built.
//
// Usage: makehelp <program folder> <manual text> <record file> <version>
//                 [<folder to keep the pictures in>]
// The record lists the pages, where each chapter starts and each picture
// went (see helpbook.h); the tests read it.
#include "helpbook.h"
#include "helpdemo.h"
#include "helpshots.h"

#include "platform/files/hostpath.h"
#include "platform/gstreamer/gstreamer.h"
#include "platform/process/launcher.h"
#include "platform/process/runtimefolder.h"
#include "platform/registry/registry.h"
#include "shell/core/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    // demo's is apart from the rest, as the pictures show its path.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/calyra-work-XXXXXX"));
    QTemporaryDir demoFolder(QDir::tempPath() + QStringLiteral("/calyra-XXXXXX"));
    if (!work.isValid() || !demoFolder.isValid()) {
        std::fprintf(stderr, "makehelp: cannot make a working folder in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    const std::string folder = work.path().toStdString();
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    runtimefolder::EnsureRuntimeFolder();

    QApplication app(argc, argv);
    gstreamer::InitGStreamer();
    // The program folder being built, whatever the builder's environment names.
    const std::string programFolder = argv[1];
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
    if (!MakeHelpDemo(demoFolder.path().toStdString(), demo))
        return 1;
    THelpPictures pictures;
    if (!TakeHelpPictures(demo, folder, pictures))
        return 1;
    for (const auto &[name, image] : pictures) {
        if (image.isNull() || image.width() < 16 || image.height() < 16) {
            std::fprintf(stderr, "makehelp: the picture \"%s\" is empty\n", qPrintable(name));
            return 1;
        }
    }
    if (argc > 5) {
        QDir().mkpath(QString::fromLocal8Bit(argv[5]));
        for (const auto &[name, image] : pictures)
            image.save(QString::fromLocal8Bit(argv[5]) + QLatin1Char('/') + name + QStringLiteral(".png"));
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
        WriteHelpBook(QString::fromLocal8Bit(argv[2]), book, pictures, part, QString::fromLocal8Bit(argv[3]));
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
