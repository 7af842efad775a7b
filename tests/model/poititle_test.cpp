/*
 * Checks that ExpandPOITitle replaces the tags GetPOITitleTag returns with values from a
 * TPOITitleFields, and tests the path splitting from filenameparts.h. One parameterised test runs
 * each of the 27 tags against a single set of fields; the plain tests cover tags outside the
 * table, absent media, templates without tags, unknown or differently cased names, the 80-unit cap
 * on the result, and tags that reappear inside values. A second parameterised test checks name,
 * extension, stem, folder and folder name for paths with drive letters, both slash kinds, dots and
 * empty input.
 */
#include "model/filenameparts.h"
#include "model/poititle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every tag yields a distinct non-empty value: the audio name has a space, the image name an inner
// dot and the comment a trailing space, so trimming or a split at the first dot would show.
TPOITitleFields richFields()
{
    TPOITitleFields f;
    f.Button = u"104";
    f.Route = u"Hall";
    f.Column = 2;
    f.Row = 3;
    f.AudioFile = u"C:\\media\\Hall 1.mp3";
    f.ImageFile = u"/home/op/pics/front.door.jpg";
    f.SubtitleFile = u"D:\\subs\\guide.srt";
    f.VideoFile = u"E:\\films\\clips\\film.avi";
    f.ID3Title = u"Song";
    f.ID3Artist = u"Artist";
    f.ID3Album = u"Album";
    f.ID3Year = u"1999";
    f.ID3Comment = u"Nice ";
    f.ID3Genre = u"Rock";
    f.ID3Track = 7;
    return f;
}

struct TagCase {
    int tag;
    const char16_t *text;
    const char16_t *value;
    // Makes gtest print the tag number for a failing case.
    friend void PrintTo(const TagCase &c, std::ostream *os) { *os << c.tag; }
};

class POITitleTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(POITitleTagTest, TagTextAndValue)
{
    const TagCase &c = GetParam();
    EXPECT_EQ(GetPOITitleTag(c.tag), WideString(c.text));
    // Brackets around the tag check that the expansion adds and drops nothing around the value.
    const WideString templ = WideString(u"[") + GetPOITitleTag(c.tag) + u"]";
    // The _Ext tags give the extension without its dot ("mp3"), unlike MediaFileExt below, and the
    // _Path tags keep the trailing separator.
    EXPECT_EQ(ExpandPOITitle(templ, richFields()), WideString(u"[") + WideString(c.value) + u"]");
}

// Tags 12-14 take the video file and 16-18 the subtitle file.
INSTANTIATE_TEST_SUITE_P(AllTags, POITitleTagTest,
    ::testing::Values(
        TagCase{0, u"<Button/>", u"104"},
        TagCase{1, u"<Route/>", u"Hall"},
        TagCase{2, u"<Column/>", u"2"},
        TagCase{3, u"<Row/>", u"3"},
        TagCase{4, u"<Audio_Name/>", u"Hall 1"},
        TagCase{5, u"<Audio_Ext/>", u"mp3"},
        TagCase{6, u"<Audio_Dir/>", u"media"},
        TagCase{7, u"<Audio_Path/>", u"C:\\media\\"},
        TagCase{8, u"<Image_Name/>", u"front.door"},
        TagCase{9, u"<Image_Ext/>", u"jpg"},
        TagCase{10, u"<Image_Dir/>", u"pics"},
        TagCase{11, u"<Image_Path/>", u"/home/op/pics/"},
        TagCase{12, u"<Subtitle_Name/>", u"film"},
        TagCase{13, u"<Subtitle_Ext/>", u"avi"},
        TagCase{14, u"<Subtitle_Dir/>", u"clips"},
        TagCase{15, u"<Subtitle_Path/>", u"D:\\subs\\"},
        TagCase{16, u"<Video_Name/>", u"guide"},
        TagCase{17, u"<Video_Ext/>", u"srt"},
        TagCase{18, u"<Video_Dir/>", u"subs"},
        TagCase{19, u"<Video_Path/>", u"E:\\films\\clips\\"},
        TagCase{20, u"<ID3v1_Title/>", u"Song"},
        TagCase{21, u"<ID3v1_Artist/>", u"Artist"},
        TagCase{22, u"<ID3v1_Album/>", u"Album"},
        TagCase{23, u"<ID3v1_Year/>", u"1999"},
        TagCase{24, u"<ID3v1_Comment/>", u"Nice "},
        TagCase{25, u"<ID3v1_Genre/>", u"Rock"},
        TagCase{26, u"<ID3v1_Track/>", u"7"}));

TEST(POITitleTest, TagOutsideTheTableIsEmpty)
{
    EXPECT_TRUE(GetPOITitleTag(-1).IsEmpty());
    // 27 is one past the last tag.
    EXPECT_TRUE(GetPOITitleTag(27).IsEmpty());
    EXPECT_TRUE(GetPOITitleTagValue(27, richFields()).IsEmpty());
}

TEST(POITitleTest, ButtonAndRouteExamples)
{
    TPOITitleFields f = richFields();
    EXPECT_EQ(ExpandPOITitle(u"<Button/>", f), WideString(u"104"));
    f.Button = WideString();
    // An empty button number gives an empty result, not the tag text.
    EXPECT_EQ(ExpandPOITitle(u"<Button/>", f), WideString());
    EXPECT_EQ(ExpandPOITitle(u"Tour <Route/> - <Row/>", f), WideString(u"Tour Hall - 3"));
    // A tag used twice is replaced at both places.
    EXPECT_EQ(ExpandPOITitle(u"<Audio_Name/>/<Audio_Name/>", f), WideString(u"Hall 1/Hall 1"));
}

TEST(POITitleTest, AbsentMediaGiveEmptyParts)
{
    TPOITitleFields f;
    // Default fields give empty text for every name part and "0" for the track.
    EXPECT_EQ(ExpandPOITitle(u"[<Audio_Name/><Audio_Ext/><Audio_Dir/><Audio_Path/><ID3v1_Title/>|<ID3v1_Track/>]", f),
              WideString(u"[|0]"));
}

TEST(POITitleTest, ShortOrTaglessTemplatesComeBackUnchanged)
{
    const TPOITitleFields f = richFields();
    EXPECT_EQ(ExpandPOITitle(u"<Row/>", f), WideString(u"3"));
    // An incomplete tag is left as written.
    EXPECT_EQ(ExpandPOITitle(u"<Ro>", f), WideString(u"<Ro>"));
    const WideString fifty(std::u16string(50, u'x'));
    EXPECT_EQ(ExpandPOITitle(fifty, f), fifty);
    const WideString hundred(std::u16string(100, u'y'));
    EXPECT_EQ(ExpandPOITitle(hundred, f), hundred);  // not cut without a "<"
    // With a "<" the same length is cut, even without any tag.
    const WideString hundredWithLess(std::u16string(1, u'<').append(99, u'y'));
    EXPECT_EQ(ExpandPOITitle(hundredWithLess, f), hundredWithLess.SubString(1, 80));
}

TEST(POITitleTest, UnknownNamesAndOtherCaseStay)
{
    EXPECT_EQ(ExpandPOITitle(u"<Foo/> <button/> <Button />", richFields()), WideString(u"<Foo/> <button/> <Button />"));
}

TEST(POITitleTest, ExpansionIsCutToEightyCharacters)
{
    TPOITitleFields f = richFields();
    f.ID3Comment = WideString(std::u16string(30, u'c'));
    // 3 x 30 = 90: the cut splits the third value.
    const WideString out = ExpandPOITitle(u"<ID3v1_Comment/><ID3v1_Comment/><ID3v1_Comment/>", f);
    EXPECT_EQ(out, WideString(std::u16string(80, u'c')));
    // A result of exactly 80 stays whole.
    f.ID3Comment = WideString(std::u16string(40, u'd'));
    EXPECT_EQ(ExpandPOITitle(u"<ID3v1_Comment/><ID3v1_Comment/>", f), WideString(std::u16string(80, u'd')));
}

// The cut at 80 units falls between characters: an emoji that does not fit
// whole goes whole, whatever brought it (a tag's value or the template).
TEST(POITitleTest, ExpansionIsCutBetweenCharacters)
{
    // One character stored as two UTF-16 units: 79 + 2 = 81 passes 80 and the pair goes; 78 + 2 =
    // 80 fits and only "x" is cut; 77 + "ab" = 79 leaves no room for the pair.
    const std::u16string smile = u"\U0001F600";
    struct Case {
        const char *what;
        std::u16string comment;
        std::u16string title;
        std::u16string expanded;
    } cases[] = {
        {"an emoji of a value across the end", std::u16string(79, u'c') + smile, u"<ID3v1_Comment/>",
         std::u16string(79, u'c')},
        {"an emoji of a value that ends at 80", std::u16string(78, u'c') + smile, u"<ID3v1_Comment/>x",
         std::u16string(78, u'c') + smile},
        {"an emoji of the template across the end", std::u16string(77, u'c'), u"<ID3v1_Comment/>ab" + smile,
         std::u16string(77, u'c') + u"ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPOITitleFields f = richFields();
        f.ID3Comment = WideString(c.comment);
        EXPECT_EQ(ExpandPOITitle(WideString(c.title), f).str(), c.expanded);
    }
}

TEST(POITitleTest, ValueHoldingItsOwnTagDisappears)
{
    TPOITitleFields f = richFields();
    f.ID3Title = u"x<ID3v1_Title/>y";
    // Both occurrences vanish, leaving only the template text around them.
    EXPECT_EQ(ExpandPOITitle(u"a<ID3v1_Title/>b<ID3v1_Title/>c", f), WideString(u"abc"));
}

TEST(POITitleTest, LaterTagsInValuesExpandEarlierOnesStay)
{
    TPOITitleFields f = richFields();
    f.ID3Title = u"<Row/> #<ID3v1_Track/>";
    // ID3v1_Title is tag 20: the <ID3v1_Track/> its value brings in, tag 26, is expanded, while
    // <Row/>, tag 3, stays as text.
    EXPECT_EQ(ExpandPOITitle(u"Title: <ID3v1_Title/>", f), WideString(u"Title: <Row/> #7"));
}

TEST(POITitleTest, TagFormedByValueAndSurroundingsIsReplacedToo)
{
    TPOITitleFields f = richFields();
    f.Button = u"tton/>";  // button numbers are stored unchecked
    // "<Bu" + "tton/>" forms the tag again, which is replaced in turn.
    EXPECT_EQ(ExpandPOITitle(u"<Bu<Button/>", f), WideString(u"tton/>"));
}

// One path with the five parts expected from it.
struct PartsCase {
    const char16_t *path;
    const char16_t *name;
    const char16_t *ext;
    const char16_t *stem;
    const char16_t *folder;
    const char16_t *folderName;
    friend void PrintTo(const PartsCase &c, std::ostream *os) { *os << WideString(c.path).ToUtf8(); }
};

class FileNamePartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(FileNamePartsTest, Parts)
{
    const PartsCase &c = GetParam();
    EXPECT_EQ(MediaFileName(c.path), WideString(c.name));
    // The extension keeps its dot and starts at the last dot, so "b:c.tar.gz" gives ".gz" and
    // ".hidden" is all extension.
    EXPECT_EQ(MediaFileExt(c.path), WideString(c.ext));
    // The stem is the name without the extension, empty for ".hidden".
    EXPECT_EQ(MediaFileStem(c.path), WideString(c.stem));
    // The folder keeps its trailing separator, or is just the drive prefix as in "C:Hall.mp3"; a
    // colon after a "/" stays in the name.
    EXPECT_EQ(MediaFileFolder(c.path), WideString(c.folder));
    // The folder name is the folder's last component, empty when there is none, as for "C:" and
    // "C:\".
    EXPECT_EQ(MediaFileFolderName(c.path), WideString(c.folderName));
}

INSTANTIATE_TEST_SUITE_P(Paths, FileNamePartsTest,
    ::testing::Values(
        PartsCase{u"C:\\media\\Hall 1.mp3", u"Hall 1.mp3", u".mp3", u"Hall 1", u"C:\\media\\", u"media"},
        PartsCase{u"C:Hall.mp3", u"Hall.mp3", u".mp3", u"Hall", u"C:", u""},
        PartsCase{u"C:\\top.mp3", u"top.mp3", u".mp3", u"top", u"C:\\", u""},
        PartsCase{u"/home/a/b:c.tar.gz", u"b:c.tar.gz", u".gz", u"b:c.tar", u"/home/a/", u"a"},
        PartsCase{u".\\audio\\noext", u"noext", u"", u"noext", u".\\audio\\", u"audio"},
        PartsCase{u"/x/.hidden", u".hidden", u".hidden", u"", u"/x/", u"x"},
        PartsCase{u"plain", u"plain", u"", u"plain", u"", u""},
        // A host file name may end in "\" or be "\" alone; a "\" with a
        // name after it stands for a folder, and a document's path that ends
        // in "\" names a folder.
        PartsCase{u"/m/song.mp3\\", u"song.mp3\\", u".mp3\\", u"song", u"/m/", u"m"},
        PartsCase{u"/m/\\", u"\\", u"", u"\\", u"/m/", u"m"},
        PartsCase{u"/m/a\\b\\\\", u"b\\\\", u"", u"b\\\\", u"/m/a\\", u"a"},
        PartsCase{u"/m/AC\\DC.mp3", u"DC.mp3", u".mp3", u"DC", u"/m/AC\\", u"AC"},
        PartsCase{u"C:\\media\\", u"", u"", u"", u"C:\\media\\", u"media"},
        PartsCase{u"", u"", u"", u"", u"", u""}));

} // namespace
