/*
 * Expands %NAME% references by scanning the text for pairs of percent signs.
 * ExpandEnvironmentStrings copies the text between pairs unchanged and passes each name to lookup.
 * lookup reads the process environment and falls back to HostTemporaryFolder for TEMP and TMP.
 */
#include "environment.h"

#include <cstdlib>

namespace {

bool lookup(const std::string &name, std::string &value)
{
    // The TEMP/TMP test ignores case, so "%temp%" also gets the fallback, while getenv still
    // receives the name as written.
    std::string upper;
    for (char c : name)
        upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    const bool temporary = upper == "TEMP" || upper == "TMP";
    const char *v = std::getenv(name.c_str());
    // An empty temporary folder would be the current one, or the root
    // folder once a "\" follows.
    if (v && !(temporary && !*v)) {
        value = v;
        return true;
    }
    if (temporary) {
        value = HostTemporaryFolder();
        return true;
    }
    return false;
}

} // namespace

std::string HostTemporaryFolder()
{
    const char *t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

std::string ExpandEnvironmentStrings(const std::string &Text)
{
    std::string out;
    size_t i = 0;
    while (i < Text.size()) {
        const size_t open = Text.find('%', i);
        if (open == std::string::npos) {
            out.append(Text, i, std::string::npos);
            break;
        }
        out.append(Text, i, open - i);
        // An opening "%" with no closing one ends the scan, and the rest of the text from it on is
        // copied as is: "a%b" stays "a%b".
        const size_t close = Text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(Text, open, std::string::npos);
            break;
        }
        std::string value;
        const std::string name = Text.substr(open + 1, close - open - 1);
        // "%%" has an empty name and is kept as "%%".
        if (!name.empty() && lookup(name, value))
            out += value;
        else
            out.append(Text, open, close - open + 1);  // not a variable: kept as written
        i = close + 1;
    }
    return out;
}
