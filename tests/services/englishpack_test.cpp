// The English pack holds a text for every section and key that the sources
// ask for with literal names: Translate("Section", "Key") calls and the
// caption keys of ShowMessageBox calls (section "MessageBoxForm").
#include "platform/files/hostpath.h"
#include "services/translationengine.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Walks CALYRA_SOURCE_DIR recursively and returns the path of every .cpp and .h file. Folders
// named build, tests or bench, any folder whose name begins with "." or "build" (such as
// build-release), and everything under them are left out.
std::vector<std::string> sourceFiles()
{
    std::vector<std::string> files;
    const fs::path root(CALYRA_SOURCE_DIR);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name == "tests" || name == "bench" || name[0] == '.' ||
                                   name.rfind("build", 0) == 0)) {
            // This stops the iterator from entering the folder it has just reached. The continue
            // keeps the folder itself from being taken as a file.
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(it->path().string());
    }
    return files;
}

// The text of a literal argument such as u"Key", L"Key", "Key" or
// WideString(u"Key"); "" when the argument is no literal.
std::string literal(std::string arg)
{
    // The pattern allows an optional WideString( wrapper, an optional u8, u or L prefix, and
    // quoted text with no quote or backslash in it. For example, ` u"Errors"` gives "Errors", but
    // "a\"b" or "A" "B" gives "".
    static const std::regex re(R"(^\s*(?:WideString\s*\(\s*)?(?:u8|u|L)?\"([^\"\\]*)\"\s*\)?\s*$)");
    std::smatch m;
    return std::regex_match(arg, m, re) ? m[1].str() : std::string();
}

// The top-level arguments of the call whose "(" is at text[open].
std::vector<std::string> arguments(const std::string &text, size_t open)
{
    // The scan tracks parenthesis depth and double-quoted strings, so commas and parentheses
    // inside them do not split arguments. For example, `("A, b", f(x, y))` gives `"A, b"` and `
    // f(x, y)`. Arguments keep their spaces, which literal() allows. If the text ends before the
    // closing ")", the result is empty.
    std::vector<std::string> args;
    std::string cur;
    int depth = 0;
    bool inString = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            cur += c;
            if (c == '\\' && i + 1 < text.size())
                cur += text[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Only the ")" met at depth 0 closes the call itself. A call with no arguments, such
            // as f(), yields one empty argument.
            if (depth-- == 0) {
                args.push_back(cur);
                return args;
            }
        } else if (c == ',' && depth == 0) {
            args.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    return {};
}

// Collects "Section::Key" for every Translate or TranslateText call with exactly two literal
// arguments. It also collects "MessageBoxForm::Key" for every four-argument ShowMessageBox call
// whose third argument is literal. Calls that pass a variable are skipped, because their names
// cannot be read from the text.
std::set<std::string> requestedNames()
{
    std::set<std::string> names;
    for (const auto &file : sourceFiles()) {
        const std::string text = TempDir::read(file);
        for (const char *fn : {"Translate", "TranslateText", "ShowMessageBox"}) {
            // The \b stops matches inside longer names such as DoTranslate. The trailing \s*\(
            // keeps TranslateText and TranslateMenuItem from matching the Translate pattern.
            const std::regex call(std::string(R"(\b)") + fn + R"(\s*\()");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
                // The match ends at "(". For example, a match of "Translate (" at position 100
                // with length 11 gives open = 110.
                const size_t open = size_t(it->position() + it->length() - 1);
                const auto args = arguments(text, open);
                if ((std::string(fn) == "Translate" || std::string(fn) == "TranslateText") && args.size() == 2) {
                    const std::string section = literal(args[0]), key = literal(args[1]);
                    if (!section.empty() && !key.empty())
                        names.insert(section + "::" + key);
                } else if (std::string(fn) == "ShowMessageBox" && args.size() == 4) {
                    const std::string key = literal(args[2]);
                    if (!key.empty())
                        names.insert("MessageBoxForm::" + key);
                }
            }
        }
    }
    return names;
}

// The literal sections of TranslateMenuItem calls: their items' keys are
// the items' names, which the call does not show, so at least the section
// must be in the pack.
std::set<std::string> menuSections()
{
    std::set<std::string> sections;
    const std::regex call(R"(\bTranslateMenuItem\s*\()");
    for (const auto &file : sourceFiles()) {
        const std::string text = TempDir::read(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const auto args = arguments(text, size_t(it->position() + it->length() - 1));
            if (args.size() == 2 && !literal(args[0]).empty())
                sections.insert(literal(args[0]));
        }
    }
    return sections;
}

// A pack name is the text before the first "=" of each decoded line, upper-cased so that look-ups
// ignore case. For example, in "Errors::MissingFile=..." the "=" is at position 20, so
// SubString(1, 19) yields "ERRORS::MISSINGFILE". Lines with no "=" give no name.
std::set<std::string> packNames(const std::string &path)
{
    std::set<std::string> names;
    for (const auto &line : languagepack::Decode(TempDir::read(path))) {
        const int eq = line.Pos(u"=");
        if (eq > 0)
            names.insert(line.SubString(1, eq - 1).UpperCase().ToUtf8());
    }
    return names;
}

const std::string kSourcePack = std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs/0x0809.txt";

} // namespace

TEST(EnglishPackTest, HoldsEveryKeyTheSourcesAskFor)
{
    const auto wanted = requestedNames();
    // The scan itself must work: the model asks for these.
    ASSERT_TRUE(wanted.count("Errors::MissingFile")) << "source scan found nothing";
    ASSERT_TRUE(wanted.count("Warnings::RouteSlotsCompacted")) << "TranslateText calls not scanned";
    const auto have = packNames(kSourcePack);
    for (const auto &name : wanted) {
        // The wanted name is upper-cased through WideString, just as packNames does, so that both
        // sides compare alike.
        WideString upper = WideString::FromUtf8(name).UpperCase();
        EXPECT_TRUE(have.count(upper.ToUtf8())) << "missing from the English pack: " << name;
    }
}

TEST(EnglishPackTest, HoldsTheSectionOfEveryTranslatedMenu)
{
    const auto have = packNames(kSourcePack);
    for (const auto &section : menuSections()) {
        const std::string prefix = WideString::FromUtf8(section + "::").UpperCase().ToUtf8();
        // The set is sorted, so the first name not less than the prefix is the only one that could
        // start with it. For example, the prefix "MAINMENU::" finds "MAINMENU::FILE".
        auto it = have.lower_bound(prefix);
        EXPECT_TRUE(it != have.end() && it->compare(0, prefix.size(), prefix) == 0)
            << "no item of menu section in the English pack: " << section;
    }
}

TEST(EnglishPackTest, HasNoDuplicateOrEmptyHintLines)
{
    const auto lines = languagepack::Decode(TempDir::read(kSourcePack));
    std::set<std::string> seen;
    for (const auto &line : lines) {
        const std::string s = line.ToUtf8();
        ASSERT_NE(s.find('='), std::string::npos) << s;
        // Keys differing only in case count as the same key, just as in packNames. The ASSERT
        // above guarantees that Pos finds an "=" here.
        EXPECT_TRUE(seen.insert(line.SubString(1, line.Pos(u"=") - 1).UpperCase().ToUtf8()).second) << "twice: " << s;
        EXPECT_EQ(s.find("***MISSING***"), std::string::npos) << s;
        // A line ending in "->Hint=" is a hint key whose text is empty.
        EXPECT_FALSE(s.size() >= 7 && s.compare(s.size() - 7, 7, "->Hint=") == 0) << s;
    }
}

TEST(EnglishPackTest, IsCopiedBesideTheProgram)
{
    // ResolveNoCase finds the pack beside the running test program whatever the case of its path.
    // The copy must match the source file byte for byte.
    const std::string built = hostpath::ResolveNoCase(hostpath::ProgramFolder(), "Language Packs/0x0809.txt");
    ASSERT_TRUE(hostpath::IsRegularFile(built)) << built;
    EXPECT_EQ(TempDir::read(built), TempDir::read(kSourcePack));
}
