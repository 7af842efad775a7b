#include "environment.h"

#include <cstdlib>

namespace {

bool lookup(const std::string &name, std::string &value)
{
    if (const char *v = std::getenv(name.c_str())) {
        value = v;
        return true;
    }
    std::string upper;
    for (char c : name)
        upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (upper == "TEMP" || upper == "TMP") {
        const char *t = std::getenv("TMPDIR");
        value = (t && *t) ? t : "/tmp";
        return true;
    }
    return false;
}

} // namespace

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
        const size_t close = Text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(Text, open, std::string::npos);
            break;
        }
        std::string value;
        const std::string name = Text.substr(open + 1, close - open - 1);
        if (!name.empty() && lookup(name, value))
            out += value;
        else
            out.append(Text, open, close - open + 1);  // not a variable: kept as written
        i = close + 1;
    }
    return out;
}
