#include "calyrautils.h"

#include "../platform/files/hostpath.h"
#include "../platform/vcl/utf16units.h"
#include "../platform/win/syserror.h"
#include "../services/translationengine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <ctime>

// ---------------------------------------------------------------------------
// Start-up trace

namespace {

class MonotonicTickSource : public TTickSource {
public:
    uint32_t GetTickCount() override
    {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);
    }
};

MonotonicTickSource s_monotonicClock;
TTickSource *s_traceClock = &s_monotonicClock;
DebugOutputSink s_traceSink;
// A flag of its own marks the first line, so a clock that reads 0 does not
// make the next line a first line again.
bool s_traceStarted = false;
uint32_t s_firstTick = 0;
uint32_t s_previousTick = 0;

void WriteDebugOutput(const AnsiString &line)
{
    if (s_traceSink) {
        s_traceSink(line);
        return;
    }
    const char *env = std::getenv("CALYRA_DEBUG_TRACE");
    if (env && *env && std::strcmp(env, "0") != 0)
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

void SetDebugTraceClock(TTickSource *Clock) { s_traceClock = Clock ? Clock : &s_monotonicClock; }

void SetDebugOutputSink(DebugOutputSink Sink) { s_traceSink = std::move(Sink); }

void OutputDebugText(const AnsiString &Line) { WriteDebugOutput(Line); }

void ResetDebugTrace()
{
    s_traceStarted = false;
    s_firstTick = 0;
    s_previousTick = 0;
}

void DebugTrace(const AnsiString &Text)
{
    const uint32_t now = s_traceClock->GetTickCount();
    if (!s_traceStarted) {
        s_traceStarted = true;
        s_firstTick = now;
        WriteDebugOutput(Text + " [First]");
    } else {
        // Differences of the wrapping 32-bit tick, shown as signed numbers.
        const int32_t delta = static_cast<int32_t>(now - s_previousTick);
        const int32_t total = static_cast<int32_t>(now - s_firstTick);
        WriteDebugOutput(Text + " Delta=" + std::to_string(delta) + "   Total=" + std::to_string(total));
    }
    s_previousTick = now;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Upper-cased, with "/" read as "\", for comparing paths of either spelling.
std::u16string ComparablePath(const WideString &path)
{
    std::u16string s = path.UpperCase().str();
    for (auto &c : s)
        if (c == u'/')
            c = u'\\';
    return s;
}

} // namespace

WideString RelativeToAbsolutePath(const WideString &Path, const WideString &BaseDir)
{
    const std::u16string &path = Path.str();
    if (path.size() < 2 || path[0] != u'.' || path[1] != u'\\')
        return Path;
    std::u16string rest = path.substr(2);
    std::u16string base = BaseDir.str();
    // A host folder gets the host's separator, so the result is the path as
    // the host spells it; other folders keep the document's "\".
    const bool hostFolder = !base.empty() && base[0] == u'/';
    const char16_t sep = hostFolder ? u'/' : u'\\';
    if (base.empty() || !IsSeparator(base.back()))
        base += sep;
    if (hostFolder)
        for (auto &c : rest)
            if (c == u'\\')
                c = u'/';
    return WideString(base + rest);
}

WideString AbsoluteToRelativePath(const WideString &Path, const WideString &BaseDir)
{
    const std::u16string &path = Path.str();
    if (path.empty())
        return WideString();
    if (path.size() >= 2 && path[0] == u'.' && path[1] == u'\\')
        return Path;
    std::u16string base = BaseDir.str();
    if (base.empty() || !IsSeparator(base.back()))
        base += u'\\';
    const std::u16string cmpPath = ComparablePath(Path);
    const std::u16string cmpBase = ComparablePath(WideString(base));
    if (cmpPath.compare(0, cmpBase.size(), cmpBase) != 0)
        return WideString();
    // The relative form is a document form: always ".\" and "\".
    std::u16string rest = path.substr(cmpBase.size());
    for (auto &c : rest)
        if (c == u'/')
            c = u'\\';
    return WideString(u".\\" + rest);
}

bool GetFileSize64(const WideString &FileName, int64_t &Size)
{
    if (FileName.IsEmpty())
        return false;
    const std::string host = hostpath::ToHost(FileName);
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Size = static_cast<int64_t>(st.st_size);
    return true;
}

// ---------------------------------------------------------------------------
// Forbidden characters and path-like texts

namespace {

// The characters route labels and message-pack names may not hold. Text is
// UTF-16 here, typed or pasted alike: a letter such as U+FF80 (half-width
// katakana) is a letter, whatever 8-bit key it once widened from.
constexpr std::u16string_view kForbiddenChars = u"\"#$%&'()*./:<=>?@[\\]^`{|}~";

} // namespace

bool IsForbiddenFileNameChar(char16_t Ch)
{
    return kForbiddenChars.find(Ch) != std::u16string_view::npos;
}

bool HasForbiddenFileNameChar(const WideString &Text)
{
    for (char16_t c : Text.str())
        if (IsForbiddenFileNameChar(c))
            return true;
    return false;
}

WideString ForbiddenFileNameChars(const WideString &Text)
{
    std::u16string found;
    for (char16_t c : Text.str())
        if (IsForbiddenFileNameChar(c) && found.find(c) == std::u16string::npos)
            found += c;
    std::u16string shown;
    for (char16_t c : found) {
        if (!shown.empty())
            shown += u' ';
        shown += c;
    }
    return WideString(std::move(shown));
}

WideString RemoveForbiddenFileNameChars(const WideString &Text)
{
    // Control characters are no part of a folder name a card holds (FAT
    // refuses those below U+0020), and none of them shows in a label.
    auto control = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); };
    std::u16string kept;
    kept.reserve(Text.str().size());
    for (char16_t c : Text.str())
        if (!IsForbiddenFileNameChar(c) && !control(c))
            kept += c;
    return WideString(std::move(kept));
}

bool HasWholeCharacters(const std::u16string &Text)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        if (IsHighSurrogate(Text[i]) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1]))
            ++i;
        else if (IsHighSurrogate(Text[i]) || IsLowSurrogate(Text[i]))
            return false;
    }
    return true;
}

namespace {

// The value of an optional "-" and digits; beyond 18 digits the magnitude
// stays at 10^18, which lies outside every range a field holds.
int64_t SignedDigitsValue(const std::u16string &Text)
{
    constexpr int64_t kLarge = 1000000000000000000LL;
    const bool negative = !Text.empty() && Text[0] == u'-';
    int64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < Text.size(); ++i)
        v = v >= kLarge / 10 ? kLarge : v * 10 + (Text[i] - u'0');
    return negative ? -v : v;
}

size_t DecimalLength(int64_t Value)
{
    return std::to_string(Value).size();
}

}  // namespace

TTextEdit EditedSpan(const std::u16string &Before, const std::u16string &Text, int Caret)
{
    const size_t caret = size_t(std::clamp(Caret, 0, int(Text.size())));
    size_t tail = 0;
    while (tail < Before.size() && tail < Text.size() - caret &&
           Before[Before.size() - 1 - tail] == Text[Text.size() - 1 - tail])
        ++tail;
    // Neither ends inside a character of two code units: the edit put in
    // or took out the whole character.
    auto splits = [&](size_t At) {
        return At > 0 && At < Text.size() && IsHighSurrogate(Text[At - 1]) && IsLowSurrogate(Text[At]);
    };
    if (splits(Text.size() - tail))
        --tail;
    size_t head = 0;
    while (head < caret && head < Before.size() - tail && head < Text.size() - tail && Before[head] == Text[head])
        ++head;
    if (splits(head))
        --head;
    return {head, tail};
}

WideString KeptEdit(const WideString &Before, const WideString &Text, int &Caret,
                    const std::function<bool(const std::u16string &)> &Holds)
{
    const std::u16string &text = Text.str();
    const std::u16string was = Holds(Before.str()) ? Before.str() : std::u16string();
    // What the edit left of Before: the characters after the caret that end
    // both texts, and those before that begin both.
    const auto [head, tail] = EditedSpan(was, text, Caret);
    const std::u16string front = was.substr(0, head), back = was.substr(was.size() - tail);
    const std::u16string put = text.substr(head, text.size() - tail - head);
    // Of what the edit put in, each character is taken or refused whole.
    std::u16string kept;
    for (size_t i = 0; i < put.size();) {
        const size_t n = i + 1 < put.size() && IsHighSurrogate(put[i]) && IsLowSurrogate(put[i + 1]) ? 2 : 1;
        const std::u16string c = put.substr(i, n);
        if (Holds(front + kept + c + back))
            kept += c;
        i += n;
    }
    if ((!put.empty() && kept.empty()) || !Holds(front + kept + back)) {
        Caret = int(head);
        return WideString(was);
    }
    Caret = int(head + kept.size());
    return WideString(front + kept + back);
}

WideString KeptIntegerText(const WideString &Before, const WideString &Text, int &Caret, int64_t Min, int64_t Max)
{
    const size_t longest = std::max(DecimalLength(Min), DecimalLength(Max));
    return KeptEdit(Before, Text, Caret, [&](const std::u16string &t) {
        if (t.size() > longest)
            return false;
        for (size_t i = 0; i < t.size(); ++i)
            if (!(t[i] >= u'0' && t[i] <= u'9') && !(t[i] == u'-' && i == 0 && Min < 0))
                return false;
        if (t.empty() || t == u"-")
            return true;
        const int64_t v = SignedDigitsValue(t);
        return v >= Min && v <= Max;
    });
}

int64_t IntegerTextValue(const WideString &Text)
{
    const std::u16string &text = Text.str();
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= u'0' && text[i] <= u'9') && !(text[i] == u'-' && i == 0))
            return 0;
    return SignedDigitsValue(text);
}

std::u16string CardNameKey(const WideString &Name)
{
    std::u16string key = Name.UpperCase().str();
    for (char16_t &c : key)
        if (c == u' ')
            c = u'_';
    return key;
}

bool IsPathLike(const WideString &Text)
{
    const std::u16string &s = Text.str();
    if (s.size() < 3)
        return false;
    if (s.find(u":\\") == 1)
        return true;
    if (s.starts_with(u".\\") || s.starts_with(u"..\\") || s.starts_with(u"\\\\"))
        return true;
    // Paths pasted from a host file manager are absolute host paths.
    return s[0] == u'/';
}

// ---------------------------------------------------------------------------
// Size texts

namespace {

WideString Translate(const char16_t *section, const char16_t *key)
{
    if (!TranslationEngine)
        return WideString(key);
    return TranslationEngine->Translate(WideString(section), WideString(key));
}

// Every digit, in groups of three joined by ",".
std::u16string GroupedDigits(uint64_t v)
{
    const std::string digits = std::to_string(v);
    std::u16string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += char16_t(digits[i]);
    }
    return out;
}

} // namespace

WideString FormatByteSize(int64_t Size)
{
    if (Size < 0)
        return WideString(u"???");
    const uint64_t size = static_cast<uint64_t>(Size);
    const WideString exact = WideString(GroupedDigits(size)) + u" " +
                             Translate(u"Messages", size == 0 ? u"Byte" : u"Bytes");
    if (size < 1024)
        return exact;

    uint64_t tenths;
    const char16_t *unit;
    if (size >= (uint64_t(1) << 30)) {
        tenths = ((((size >> 20) * 100) >> 10) + 5) / 10;
        unit = u"GigaByte";
    } else if (size >= (uint64_t(1) << 20)) {
        tenths = ((((size >> 10) * 100) >> 10) + 5) / 10;
        unit = u"MegaByte";
    } else {
        tenths = (((size * 100) >> 10) + 5) / 10;
        unit = u"KiloByte";
    }
    std::u16string scaled = WideString(std::to_string(tenths / 10)).str();
    if (tenths % 10 != 0) {
        scaled += u'.';
        scaled += char16_t(u'0' + tenths % 10);
    }
    return WideString(scaled) + Translate(u"Messages", unit) + u" (" + exact + u")";
}

WideString FormatMediaSize(int MissingCount, int64_t Size)
{
    if (MissingCount == 1)
        return Translate(u"Errors", u"MissingFile");
    if (MissingCount >= 2)
        return IntToStr(MissingCount) + u" " + Translate(u"Errors", u"MissingFiles");
    if (Size == -1)
        return Translate(u"Errors", u"GenericError");
    return FormatByteSize(Size);
}

// ---------------------------------------------------------------------------
// System error texts and HTML references

WideString GetSystemErrorText(int Code)
{
    const uint32_t code = Code == 0 ? GetLastError() : static_cast<uint32_t>(Code);
    const std::string text = SystemErrorMessage(code);
    if (text.empty())
        return WideString(u"Cannot retrieve last error");
    return WideString::FromUtf8(text);
}

AnsiString NonAsciiToHtmlEntities(const WideString &Text)
{
    std::string out;
    out.reserve(Text.str().size());
    for (char16_t c : Text.str()) {
        if (c < 128) {
            out += static_cast<char>(c);
        } else {
            out += "&#";
            out += std::to_string(unsigned(c));
            out += ';';
        }
    }
    return AnsiString(std::move(out));
}
