#include "externalapp.h"

#include "../platform/files/hostpath.h"
#include "../platform/process/launcher.h"
#include "../platform/vcl/controls.h"
#include "../platform/vcl/modalwindows.h"
#include "../platform/win/environment.h"
#include "messagebox.h"
#include "translationengine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::vector<std::string> splitList(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        if (!cur.empty())
            out.push_back(cur);
    return out;
}

// The XDG base folders, most important first.
std::string envOr(const char *name, const std::string &fallback)
{
    const char *v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : fallback;
}

std::string home()
{
    const char *h = std::getenv("HOME");
    return h && *h ? h : "/";
}

std::vector<std::string> dataFolders()
{
    std::vector<std::string> out{envOr("XDG_DATA_HOME", home() + "/.local/share")};
    const char *dirs = std::getenv("XDG_DATA_DIRS");
    for (const auto &d : splitList(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
        if (d[0] == '/')
            out.push_back(d);
    return out;
}

std::vector<std::string> configFolders()
{
    std::vector<std::string> out{envOr("XDG_CONFIG_HOME", home() + "/.config")};
    const char *dirs = std::getenv("XDG_CONFIG_DIRS");
    for (const auto &d : splitList(dirs && *dirs ? dirs : "/etc/xdg", ':'))
        if (d[0] == '/')
            out.push_back(d);
    return out;
}

std::vector<std::string> readLines(const std::string &path)
{
    std::vector<std::string> lines;
    if (!hostpath::IsRegularFile(path))
        return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The value of Key in Group of a desktop-style ini file; "" when absent.
std::string iniValue(const std::vector<std::string> &lines, const std::string &group, const std::string &key)
{
    bool inGroup = false;
    for (const auto &line : lines) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        if (k == key) {
            size_t v = eq + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            return line.substr(v);
        }
    }
    return std::string();
}

// The MIME type of an extension ("*.pdf" in mime/globs2 or mime/globs); the
// highest weight wins, the user's own database first among equals.
std::string mimeTypeOfExtension(const std::string &ext)
{
    std::string glob(1, '*');
    glob += lower(ext);
    std::string best;
    int bestWeight = -1;
    for (const auto &dir : dataFolders()) {
        auto lines = readLines(dir + "/mime/globs2");
        const bool weighted = !lines.empty();
        if (!weighted)
            lines = readLines(dir + "/mime/globs");
        for (const auto &line : lines) {
            if (line.empty() || line[0] == '#')
                continue;
            auto fields = splitList(line, ':');
            int weight = 50;
            if (weighted) {
                if (fields.size() < 3)
                    continue;
                weight = std::atoi(fields[0].c_str());
                fields.erase(fields.begin());
            }
            if (fields.size() < 2 || lower(fields[1]) != glob)
                continue;
            if (weight > bestWeight) {
                bestWeight = weight;
                best = fields[0];
            }
        }
    }
    return best;
}

// The Exec value of a desktop file id, "" when no usable file has that id.
std::string execOfDesktopId(const std::string &id)
{
    if (id.find('/') != std::string::npos || id.find("..") != std::string::npos)
        return std::string();
    for (const auto &dir : dataFolders()) {
        const auto lines = readLines(dir + "/applications/" + id);
        if (lines.empty())
            continue;
        if (iniValue(lines, "Desktop Entry", "Hidden") == "true")
            return std::string();
        return iniValue(lines, "Desktop Entry", "Exec");
    }
    return std::string();
}

// The Exec value of the application the desktop opens Type with.
std::string execForMimeType(const std::string &type)
{
    std::vector<std::string> lists;
    for (const auto &dir : configFolders())
        lists.push_back(dir + "/mimeapps.list");
    for (const auto &dir : dataFolders())
        lists.push_back(dir + "/applications/mimeapps.list");
    for (const char *group : {"Default Applications", "Added Associations"}) {
        for (const auto &list : lists) {
            for (const auto &id : splitList(iniValue(readLines(list), group, type), ';')) {
                const std::string exec = execOfDesktopId(id);
                if (!exec.empty())
                    return exec;
            }
        }
    }
    for (const auto &dir : dataFolders()) {
        for (const auto &id : splitList(iniValue(readLines(dir + "/applications/mimeinfo.cache"), "MIME Cache", type), ';')) {
            const std::string exec = execOfDesktopId(id);
            if (!exec.empty())
                return exec;
        }
    }
    return std::string();
}

bool inPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    for (const auto &dir : splitList(path ? path : "", ':')) {
        const std::string file = dir + "/" + name;
        if (hostpath::IsRegularFile(file) && ::access(file.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The open command of a MIME type, cut before its arguments; "xdg-open"
// when the desktop names no application but has the opener.
std::string openCommandForType(const std::string &type)
{
    std::string command = externalapp::CommandFromDesktopExec(execForMimeType(type));
    if (command.empty())
        return inPath("xdg-open") ? "xdg-open" : std::string();
    // A quoted program path and a blank before the quoted file argument:
    // the command stops there.
    const size_t cut = command.find(" \"");
    if (cut != std::string::npos)
        command.erase(cut);
    return command;
}

} // namespace

namespace externalapp {

std::vector<std::string> SplitCommand(const std::string &Command)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : Command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        out.push_back(cur);
    return out;
}

std::string CommandFromDesktopExec(const std::string &Exec)
{
    // General string escapes of desktop files first, then the quoting rules
    // of the Exec key.
    std::string value;
    for (size_t i = 0; i < Exec.size(); ++i) {
        if (Exec[i] == '\\' && i + 1 < Exec.size()) {
            const char e = Exec[++i];
            switch (e) {
            case 's': value += ' '; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '\\': value += '\\'; break;
            default:
                // Left for the quoting rules of the Exec key.
                value += '\\';
                value += e;
            }
        } else {
            value += Exec[i];
        }
    }
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '\\' && i + 1 < value.size()) {
                cur += value[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (any)
                args.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (quoted)
        return std::string();
    if (any)
        args.push_back(cur);

    std::string command;
    for (const auto &arg : args) {
        static const std::vector<std::string> dropped{"%i", "%c", "%k", "%d", "%D", "%n", "%N", "%v", "%m"};
        bool drop = false;
        for (const auto &d : dropped)
            drop = drop || arg == d;
        if (drop)
            continue;
        std::string out;
        for (size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] != '%' || i + 1 >= arg.size()) {
                out += arg[i];
                continue;
            }
            const char code = arg[++i];
            if (code == '%')
                out += '%';
            else if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
                out += "%1";
            // any other field code is dropped
        }
        if (out.empty() && !arg.empty())
            continue;
        if (!command.empty())
            command += ' ';
        if (out == "%1" || out.find_first_of(" \t") != std::string::npos || out.empty())
            command += "\"" + out + "\"";
        else
            command += out;
    }
    return command;
}

} // namespace externalapp

AnsiString GetShellOpenCommand(const AnsiString &Key)
{
    const std::string &key = Key.str();
    if (key.empty())
        return AnsiString();
    try {
        std::string type;
        if (key[0] == '.') {
            type = mimeTypeOfExtension(key);
            if (type.empty())
                return AnsiString();
        } else {
            type = "x-scheme-handler/" + lower(key);
        }
        return AnsiString(openCommandForType(type));
    } catch (...) {
        return AnsiString();
    }
}

namespace {

// The program and arguments that open Argument for Target; false when there
// is none.
bool commandFor(const AnsiString &Target, const AnsiString &Argument, std::string &Program,
                std::vector<std::string> &Arguments)
{
    const std::string &target = Target.str();
    std::string command;
    if (!target.empty() && (target.find(':') == target.size() - 1 || target[0] == '.')) {
        command = GetShellOpenCommand(target[0] == '.' ? Target : AnsiString(target.substr(0, target.size() - 1))).str();
        // The desktop's opener in place of a program named for the type
        // opens files it is given: with none, it is no program for it.
        if (command == "xdg-open" && (Argument.IsEmpty() || Argument.str() == "%1"))
            return false;
    } else if (lower(target) == "explorer.exe" || lower(target) == "explorer") {
        // The Windows file manager: the desktop's own opener shows a folder
        // or an address with whatever the user set up for it.
        command = inPath("xdg-open") ? "xdg-open" : openCommandForType("inode/directory");
    } else {
        command = target;
    }
    if (command.empty())
        return false;

    // Split first and expand each part, so that a variable's value can
    // never add or join arguments.
    std::vector<std::string> argv = externalapp::SplitCommand(command);
    for (auto &a : argv)
        a = ExpandEnvironmentStrings(a);

    std::string arg = Argument.str();
    if (!arg.empty() && arg != "%1") {
        // Callers quote a path with blanks for a command line; here it is
        // one argument anyway.
        if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
            arg = arg.substr(1, arg.size() - 2);
        bool replaced = false;
        for (auto &a : argv) {
            // Every "%1" of the command's own text; the argument's text is
            // never searched.
            std::string out;
            size_t from = 0, pos;
            while ((pos = a.find("%1", from)) != std::string::npos) {
                out += a.substr(from, pos - from) + arg;
                from = pos + 2;
                replaced = true;
            }
            a = out + a.substr(from);
        }
        if (!replaced)
            argv.push_back(arg);
    } else {
        // Without an argument a lone placeholder names no file.
        std::vector<std::string> kept;
        for (auto &a : argv)
            if (a != "%1")
                kept.push_back(a);
        argv.swap(kept);
    }
    if (argv.empty() || argv[0].empty())
        return false;
    Program = argv[0];
    argv.erase(argv.begin());
    Arguments = std::move(argv);
    return true;
}

} // namespace

bool ExecuteExternalApp(const AnsiString &Target, const AnsiString &Argument, TExternalAppEnded OnEnded)
{
    std::string program;
    std::vector<std::string> arguments;
    if (!commandFor(Target, Argument, program, arguments))
        return false;
    if (!OnEnded)
        return StartProgram(program, arguments);
    return StartWatchedProgram(program, arguments, [OnEnded](int Status) { OnEnded(Status == 0); });
}

bool OpenWithExternalApp(TWinControl *Owner, const AnsiString &Target, const AnsiString &Argument,
                         TOpenFailed OnFailed)
{
    const HWND owner = Owner ? Owner->GetHandle() : nullptr;
    // The program may end at any moment, over whatever was asked or told
    // since it was started: its failure waits until that has been answered.
    const TModalWindows since = TModalWindows::Now();
    const bool started = ExecuteExternalApp(Target, Argument, [owner, OnFailed, since](bool Succeeded) {
        if (Succeeded || !OnFailed)
            return;
        AfterModalWindowsSince(since, [owner, OnFailed] {
            // Told only to a window that is still there.
            if (owner && TWinControl::FindControl(owner))
                OnFailed(TOpenFailure::Failed);
        });
    });
    if (!started && OnFailed)
        OnFailed(TOpenFailure::NotStarted);
    return started;
}

bool OpenWithDesktop(TWinControl *Owner, const AnsiString &Target, const AnsiString &Argument, const WideString &Shown)
{
    return OpenWithExternalApp(Owner, Target, Argument, [Owner, Shown](TOpenFailure Why) {
        if (Why == TOpenFailure::NotStarted)
            ShowMessageBox(Owner, TranslateText(u"Errors", u"NoProgramToOpen") + u" '" + Shown + u"'.",
                           u"ResourceMissing", 0);
        else
            ShowMessageBox(Owner, TranslateText(u"Errors", u"ProgramCouldNotOpen") + u" '" + Shown + u"'.",
                           u"ResourceError", 0);
    });
}
