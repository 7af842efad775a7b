#include "pathcompact.h"

#include "platform/vcl/utf16units.h"

namespace {

const char16_t kEllipsis[] = u"...";

bool IsDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

// The largest k in [0, n] for which Fits(k) holds, given that Fits is
// monotone (true up to some k, false after); -1 when Fits(0) is false.
template <typename F>
int LargestFitting(int n, F Fits)
{
    if (!Fits(0))
        return -1;
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (Fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

}  // namespace

WideString ExtractPathFileName(const WideString &Path)
{
    const std::u16string &s = Path.str();
    for (size_t i = s.size(); i > 0; --i)
        if (IsDelimiter(s[i - 1]))
            return WideString(s.substr(i));
    return Path;
}

bool PathCompactPath(WideString &Path, int MaxWidth, const TTextMeasure &Measure)
{
    if (!Measure || Measure(Path) <= MaxWidth)
        return true;

    const std::u16string &s = Path.str();
    size_t cut = s.size();
    while (cut > 0 && !IsDelimiter(s[cut - 1]))
        --cut;

    // The start kept is cut between characters: a character of two code
    // units that does not fit whole goes whole.
    if (cut == 0) {
        // No folders: keep the start of the name.
        const int k = LargestFitting(int(s.size()), [&](int n) {
            return Measure(WideString(s.substr(0, size_t(n)) + kEllipsis)) <= MaxWidth;
        });
        if (k < 0)
            return false;
        Path = WideString(Utf16Cut(s, size_t(k)) + kEllipsis);
        return true;
    }

    // Keep the start of the folders, then "...", then "\name".
    const std::u16string tail = s.substr(cut - 1);
    const int head = int(cut - 1);
    const int k = LargestFitting(head, [&](int n) {
        return Measure(WideString(s.substr(0, size_t(n)) + kEllipsis + tail)) <= MaxWidth;
    });
    if (k < 0)
        return false;
    Path = WideString(Utf16Cut(s, size_t(k)) + kEllipsis + tail);
    return true;
}
