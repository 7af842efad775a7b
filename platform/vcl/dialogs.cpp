/*
 * Runs file, folder and text-input dialogs through replaceable backend functions and applies the
 * class library's checks to what they return. The backends live in file-level variables guarded by
 * one mutex; each dialog copies the current backend under the lock and calls the copy outside it,
 * so swapping a backend does not affect a dialog already open. With no backend set, each dialog
 * returns false. The open and save dialog loops: it asks the backend, adds the default extension,
 * passes names through Target, checks them with Refusal and the overwrite prompt, and on a refusal
 * shows a warning and asks again.
 */
#include "dialogs.h"

#include "platform/win/msgbox.h"

#include <QGuiApplication>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex s_mutex;
TChooserBackend s_chooser;
TInputQueryBackend s_input;

template <typename T>
T current(const T &backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return backend;
}

bool isBlank(char16_t c)
{
    // Every code unit up to a space, control characters included, counts as blank.
    return c <= u' ';
}

WideString trimmed(std::u16string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return WideString(s.substr(a, b - a));
}

// Empty parts are kept, so n separators always give n + 1 parts: "a||b" gives "a", "", "b".
std::vector<std::u16string_view> split(std::u16string_view s, char16_t sep)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        if (at == std::u16string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::filesystem::path hostPath(const WideString &File)
{
    const std::string utf8 = File.ToUtf8();
    // Passing the bytes as char8_t makes the path read them as UTF-8 whatever the locale.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool pathExists(const std::filesystem::path &p)
{
    // The error_code form reports an unreadable path as not existing instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

bool isFolder(const std::filesystem::path &p)
{
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

// The extension of a file name's last part, without its dot ("" when none).
std::u16string extensionOf(const WideString &File)
{
    const std::u16string &s = File.str();
    const size_t slash = s.find_last_of(u'/');
    const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = s.find_last_of(u'.');
    // Only '/' separates folders, so "dir.x/file" and "file." both have no extension.
    if (dot == std::u16string::npos || dot < name || dot + 1 == s.size())
        return {};
    return s.substr(dot + 1);
}

std::u16string withoutDot(const WideString &Ext)
{
    std::u16string e = Ext.str();
    // Only one leading dot is removed: ".txt" gives "txt".
    if (!e.empty() && e[0] == u'.')
        e.erase(0, 1);
    return e;
}

WideString defaultTitle(TChooserRequest::TKind Kind)
{
    return Kind == TChooserRequest::ckSave ? WideString("Save As") : WideString("Open");
}

} // namespace

std::vector<TFileFilter> ParseFileFilter(const WideString &Filter)
{
    std::vector<TFileFilter> filters;
    if (Filter.IsEmpty())
        return filters;
    const auto parts = split(Filter.str(), u'|');
    // Parts pair up as text and patterns: "Text|*.txt;*.log|All|*.*" gives two filters. An odd
    // last part is ignored, and a filter with no non-blank pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter f;
        f.Text = trimmed(parts[i]);
        for (std::u16string_view p : split(parts[i + 1], u';')) {
            WideString pattern = trimmed(p);
            if (!pattern.IsEmpty())
                f.Patterns.push_back(pattern);
        }
        if (!f.Patterns.empty())
            filters.push_back(std::move(f));
    }
    return filters;
}

TChooserBackend SetChooserBackend(TChooserBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // The swap hands back the backend that was set before.
    std::swap(s_chooser, Backend);
    return Backend;
}

TInputQueryBackend SetInputQueryBackend(TInputQueryBackend Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::swap(s_input, Backend);
    return Backend;
}

TTntOpenDialog::TTntOpenDialog(TComponent *Owner) : TComponent(Owner), m_files(std::make_unique<TTntStringList>()) {}

TTntOpenDialog::~TTntOpenDialog() = default;

bool TTntOpenDialog::Execute()
{
    return Run(TChooserRequest::ckOpen);
}

bool TTntSaveDialog::Execute()
{
    return Run(TChooserRequest::ckSave);
}

WideString TTntOpenDialog::Refusal(TChooserRequest::TKind Kind, const WideString &File) const
{
    const std::filesystem::path path = hostPath(File);
    if (File.IsEmpty() || isFolder(path))
        return File + u"\r\nThe file name is not valid.";
    if ((Options & (ofPathMustExist | ofFileMustExist)) && !isFolder(path.parent_path()))
        return File + u"\r\nPath does not exist.\r\nCheck the path and try again.";
    if (Kind == TChooserRequest::ckOpen && (Options & ofFileMustExist) && !pathExists(path))
        return File + u"\r\nFile not found.\r\nCheck the file name and try again.";
    return {};
}

bool TTntOpenDialog::Run(TChooserRequest::TKind Kind)
{
    const TChooserBackend backend = current(s_chooser);
    if (!backend)
        return false;
    const std::u16string defaultExt = withoutDot(DefaultExt);
    TChooserRequest request;
    request.Kind = Kind;
    request.Title = Title;
    request.Filters = ParseFileFilter(Filter);
    request.FilterIndex = FilterIndex;
    request.DefaultExt = defaultExt;
    request.FileName = FileName;
    request.InitialDir = InitialDir;
    request.Options = Options;
    const WideString caption = Title.IsEmpty() ? defaultTitle(Kind) : Title;

    for (;;) {
        TChooserAnswer answer;
        // Preset so a backend that leaves the index alone keeps the current one.
        answer.FilterIndex = FilterIndex;
        if (!backend(request, answer) || answer.Files.empty())
            return false;
        if (!(Options & ofAllowMultiSelect))
            answer.Files.resize(1);
        // A name without an extension gets the default one.
        if (!defaultExt.empty())
            for (WideString &file : answer.Files)
                if (extensionOf(file).empty() && !file.IsEmpty() && file.str().back() != u'/')
                    file += WideString(u"." + defaultExt);
        for (WideString &file : answer.Files)
            if (!file.IsEmpty() && file.str().back() != u'/')
                file = Target(file);

        WideString refusal;
        // Checking stops at the first refused name; the dialog then reopens with the first
        // answered name.
        for (const WideString &file : answer.Files) {
            refusal = Refusal(Kind, file);
            if (!refusal.IsEmpty())
                break;
        }
        if (!refusal.IsEmpty()) {
            MessageBoxW(nullptr, refusal, caption, MB_OK | MB_ICONWARNING);
            request.FileName = answer.Files.front();
            continue;
        }
        // Only a save asks, and only about the first name; MB_DEFBUTTON2 makes No the default, and
        // any answer but Yes reopens the dialog.
        if (Kind == TChooserRequest::ckSave && (Options & ofOverwritePrompt) && pathExists(hostPath(answer.Files.front()))) {
            const WideString question = answer.Files.front() + u" already exists.\r\nDo you want to replace it?";
            if (MessageBoxW(nullptr, question, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HOLDANSWER) != IDYES) {
                request.FileName = answer.Files.front();
                continue;
            }
        }

        // Nothing on the dialog changes until a name is accepted.
        m_files->Clear();
        for (const WideString &file : answer.Files)
            m_files->Add(file);
        FileName = answer.Files.front();
        FilterIndex = answer.FilterIndex;
        // The comparison ignores case, so "a.TXT" against "txt" clears the flag; without a default
        // extension it is always cleared.
        if (!defaultExt.empty() && WideString(extensionOf(FileName)).UpperCase() != WideString(defaultExt).UpperCase())
            Options |= ofExtensionDifferent;
        else
            Options &= ~unsigned(ofExtensionDifferent);
        return true;
    }
}

bool WideSelectDirectory(const WideString &Caption, const WideString &Root, WideString &Directory)
{
    const TChooserBackend backend = current(s_chooser);
    if (!backend)
        return false;
    TChooserRequest request;
    request.Kind = TChooserRequest::ckFolder;
    request.Title = Caption;
    request.FileName = Directory;
    request.InitialDir = Root;
    TChooserAnswer answer;
    // An empty folder name counts as cancelled.
    if (!backend(request, answer) || answer.Files.empty() || answer.Files.front().IsEmpty())
        return false;
    std::u16string folder = answer.Files.front().str();
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    Directory = WideString(folder);
    return true;
}

bool WideInputQuery(const WideString &Caption, const WideString &Prompt, WideString &Value)
{
    const TInputQueryBackend backend = current(s_input);
    if (!backend)
        return false;
    // Value changes only when the backend accepts.
    WideString answer = Value;
    if (!backend(Caption, Prompt, answer))
        return false;
    Value = answer;
    return true;
}

void ShowMessage(const WideString &Text)
{
    TPlainMessageBox box;
    box.Text = Text;
    // The application's title; the program's executable name until the
    // program sets one.
    box.Caption = WideString(QGuiApplication::applicationDisplayName().toStdU16String());
    box.Flags = MB_OK;
    box.ClassLibrary = true;
    ShowPlainMessageBox(box);
}

// Afterwards the file, folder and input dialogs return false until new backends are set.
void RemoveDialogBackends()
{
    SetChooserBackend({});
    SetInputQueryBackend({});
    SetPlainMessageBoxBackend({});
}
