// The HTML label: dynamic tags asked once per caption in text order,
// replaced later, links reported and never opened, height following text.
#include "platform/vcl/forms.h"
#include "platform/vcl/htmllabel.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Each case gives an input caption, the (id, content) pairs the init handler must see in order,
// and the HTML shown afterwards.
struct TagCase {
    const char *html;
    // id and initial content of each tag in text order
    std::vector<std::pair<std::string, std::string>> tags;
    const char *shownHtml;  // with each tag's content kept
};

class HtmlLabelTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(HtmlLabelTags, ParsedInTextOrderWithTheirContent)
{
    const TagCase &c = GetParam();
    TDIHtmlLabel label(nullptr);
    std::vector<std::pair<std::string, std::string>> asked;
    // The handler records each call and leaves Value unchanged, so the shown HTML keeps each tag's
    // initial content in place of the tag.
    label.OnDynamicTagInit = [&](TObject *Sender, const WideString &ID, AnsiString &Value) {
        EXPECT_EQ(Sender, &label);
        asked.emplace_back(ID.ToUtf8(), Value.str());
    };
    label.SetHtml(c.html);
    EXPECT_EQ(asked, c.tags) << c.html;
    EXPECT_EQ(label.GetShownHtml().str(), c.shownHtml);
}

// In the third case the self-closing tag for C has empty content, which is why the shown text ends
// in a blank: "1 2 ".
INSTANTIATE_TEST_SUITE_P(
    Table, HtmlLabelTags,
    ::testing::Values(
        TagCase{"<b>Device Info</b>", {}, "<b>Device Info</b>"},
        TagCase{"Routes: <dynamic id=\"DYN_COUNT_ROUTES\">?</dynamic>.", {{"DYN_COUNT_ROUTES", "?"}}, "Routes: ?."},
        // Element name in any case; single quotes; unquoted; blanks in the closing tag.
        TagCase{"<DYNAMIC ID='A'>1</DYNAMIC> <Dynamic id=B>2</dynamic > <dynamic id=\"C\"/>",
                {{"A", "1"}, {"B", "2"}, {"C", ""}},
                "1 2 "},
        // Content is HTML and kept as it is.
        TagCase{"<dynamic id=\"X\"><i>n/a</i></dynamic>", {{"X", "<i>n/a</i>"}}, "<i>n/a</i>"},
        // The same id twice is asked twice.
        TagCase{"<dynamic id=\"N\">a</dynamic>/<dynamic id=\"N\">b</dynamic>", {{"N", "a"}, {"N", "b"}}, "a/b"},
        // Ids are exact.
        TagCase{"<dynamic id=\"dyn_x\">a</dynamic>", {{"dyn_x", "a"}}, "a"},
        // Not dynamic tags: no id, an empty id, no closing tag, a longer
        // element name; kept as written.
        TagCase{"<dynamic>x</dynamic>", {}, "<dynamic>x</dynamic>"},
        TagCase{"<dynamic id=\"\">x</dynamic>", {}, "<dynamic id=\"\">x</dynamic>"},
        TagCase{"a <dynamic id=\"Q\">x", {}, "a <dynamic id=\"Q\">x"},
        TagCase{"<dynamics id=\"Q\">x</dynamics>", {}, "<dynamics id=\"Q\">x</dynamics>"},
        TagCase{"broken <dynamic id=\"Q\"", {}, "broken <dynamic id=\"Q\""},
        TagCase{"", {}, ""}));

TEST(HtmlLabel, InitValueIsShownAndUpdatesReplaceEveryTagOfThatId)
{
    TDIHtmlLabel label(nullptr);
    label.SetBounds(0, 0, 400, 20);
    // Only DYN_COUNT_ROUTES gets a new value, and both tags with that id show it, while DYN_TOTAL
    // keeps its "-".
    label.OnDynamicTagInit = [](TObject *, const WideString &ID, AnsiString &Value) {
        if (ID == WideString("DYN_COUNT_ROUTES"))
            Value = "3";
        // other ids keep their content
    };
    label.SetHtml("<b><dynamic id=\"DYN_COUNT_ROUTES\">?</dynamic></b> routes, "
                  "<dynamic id=\"DYN_TOTAL\">-</dynamic> (<dynamic id=\"DYN_COUNT_ROUTES\">?</dynamic>)");
    EXPECT_EQ(label.GetShownText().ToUtf8(), "3 routes, - (3)");
    // The layout count right after SetHtml is the baseline for counting the relayouts that updates
    // cause.
    const int layouts = label.GetLayoutCount();

    label.UpdateDynamicTag("DYN_COUNT_ROUTES", "12");
    EXPECT_EQ(label.GetShownText().ToUtf8(), "12 routes, - (12)");
    // Replacing both DYN_COUNT_ROUTES tags adds exactly one layout, not one per tag.
    EXPECT_EQ(label.GetLayoutCount(), layouts + 1);
    // The same value again, or an unknown id: no new layout.
    label.UpdateDynamicTag("DYN_COUNT_ROUTES", "12");
    label.UpdateDynamicTag("DYN_UNKNOWN", "x");
    // This id differs from the real one only in case, so, like an unknown id, it changes nothing.
    label.UpdateDynamicTag("dyn_count_routes", "x");
    EXPECT_EQ(label.GetLayoutCount(), layouts + 1);
    EXPECT_EQ(label.GetDynamicTag("DYN_COUNT_ROUTES").str(), "12");
    EXPECT_TRUE(label.GetDynamicTag("DYN_UNKNOWN").IsEmpty());
    // Values are UTF-8 HTML.
    label.UpdateDynamicTag("DYN_TOTAL", "1,5 Mo &#8211; <b>\xC3\xA9</b>");
    // The bytes C3 A9 are UTF-8 for é, and &#8211; is an en dash. The <b> tags appear only in the
    // HTML, not in the shown text.
    EXPECT_EQ(label.GetShownText().str(), u"12 routes, 1,5 Mo \u2013 \u00e9 (12)");
}

TEST(HtmlLabel, ANewCaptionAsksForEveryTagAgain)
{
    TDIHtmlLabel label(nullptr);
    int asked = 0;
    label.OnDynamicTagInit = [&](TObject *, const WideString &, AnsiString &Value) {
        ++asked;
        Value = "v";
    };
    label.SetHtml("<dynamic id=\"A\"></dynamic><dynamic id=\"B\"></dynamic>");
    label.UpdateDynamicTag("A", "changed");
    label.SetHtml("<dynamic id=\"A\"></dynamic><dynamic id=\"B\"></dynamic>");
    // There are two tags per caption and two captions, so the handler is asked 4 times. The update
    // to A is lost because the second SetHtml asks again and gets "v".
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(label.GetShownText().ToUtf8(), "vv");
}

TEST(HtmlLabel, TranslatedCaptionWithReferencesShowsTheCharacters)
{
    TDIHtmlLabel label(nullptr);
    // The translation pass widens ASCII HTML with numeric references.
    label.SetCaption(WideString("Caf&#233; &#20013;&#25991; <dynamic id=\"T\">&#8364;</dynamic>"));
    // Only the shown text resolves the numeric references. GetHtml and GetCaption return the
    // caption exactly as it was set.
    EXPECT_EQ(label.GetShownText().str(), u"Caf\u00e9 \u4e2d\u6587 \u20ac");
    EXPECT_EQ(label.GetHtml().str(), "Caf&#233; &#20013;&#25991; <dynamic id=\"T\">&#8364;</dynamic>");
    EXPECT_EQ(label.GetCaption(), WideString("Caf&#233; &#20013;&#25991; <dynamic id=\"T\">&#8364;</dynamic>"));
    EXPECT_EQ(label.ClassName(), AnsiString("TDIHtmlLabel"));
}

struct LinkCase {
    const char *target;
    const char *text;  // expected link text
};

class HtmlLabelLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(HtmlLabelLinks, ClickReportsTargetAndText)
{
    TDIHtmlLabel label(nullptr);
    // goto:TAB_ROUTES appears twice, but clicking it must still report only one event. The
    // reported text is the link's text with the tags removed and references resolved, while the
    // &amp; inside the href stays in the target as written.
    label.SetHtml("See <a href=\"goto:TAB_ROUTES\">the <b>routes</b></a>, <A HREF='P12'>Volume &#233;</a>, "
                  "<a href=\"https://example.org/?a=1&amp;b=2\">site</a> and <a href=\"goto:TAB_ROUTES\">again</a>.");
    std::vector<std::pair<std::string, std::u16string>> clicks;
    label.OnLinkClick = [&](TObject *Sender, const WideString &Target, const WideString &Text) {
        EXPECT_EQ(Sender, &label);
        clicks.emplace_back(Target.ToUtf8(), Text.str());
    };
    label.ClickLink(GetParam().target);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, GetParam().target);
    EXPECT_EQ(clicks[0].second, WideString::FromUtf8(GetParam().text).str());
}

INSTANTIATE_TEST_SUITE_P(Table, HtmlLabelLinks,
                         ::testing::Values(LinkCase{"goto:TAB_ROUTES", "the routes"}, LinkCase{"P12", "Volume \xC3\xA9"},
                                           LinkCase{"https://example.org/?a=1&amp;b=2", "site"},
                                           LinkCase{"unknown", ""}));

TEST(HtmlLabel, APersonsClickOnALinkIsReportedAndNothingIsOpened)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 100);
    // The label is created with the form as its owner, so it is not deleted separately.
    auto *label = new TDIHtmlLabel(&form);
    label->SetParent(&form);
    label->SetBounds(0, 0, 300, 20);
    label->SetHtml("<a href=\"file:///etc/passwd\">open</a>");
    std::vector<std::string> targets;
    label->OnLinkClick = [&](TObject *, const WideString &Target, const WideString &) { targets.push_back(Target.ToUtf8()); };
    auto *qlabel = label->Widget()->findChild<QLabel *>();
    ASSERT_NE(qlabel, nullptr);
    // With openExternalLinks off, the QLabel does not open the link itself; it only emits
    // linkActivated.
    EXPECT_FALSE(qlabel->openExternalLinks());
    // The signal a click on the link raises.
    emit qlabel->linkActivated(QStringLiteral("file:///etc/passwd"));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "file:///etc/passwd");
}

TEST(HtmlLabel, HeightFollowsTheTextAtItsWidth)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 400);
    auto *label = new TDIHtmlLabel(&form);
    label->SetParent(&form);
    // The height of 5 is deliberately too small. SetHtml grows it to fit the text.
    label->SetBounds(0, 0, 600, 5);
    label->SetHtml("One line");
    const int oneLine = label->GetHeight();
    EXPECT_GT(oneLine, 5);
    std::string many;
    for (int i = 0; i < 60; ++i)
        many += "word ";
    label->SetHtml(AnsiString(many));
    const int wide = label->GetHeight();
    // Sixty words wrap at 600 pixels, narrowing to 150 wraps them more, and going back to one line
    // must restore exactly the one-line height.
    EXPECT_GT(wide, oneLine);
    label->SetWidth(150);
    EXPECT_GT(label->GetHeight(), wide);
    label->SetHtml("One line");
    EXPECT_EQ(label->GetHeight(), oneLine);
}

TEST(HtmlLabel, Screenshot)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 520, 260);
    form.SetColor(clWhite);
    auto *label = new TDIHtmlLabel(&form);
    label->SetParent(&form);
    label->SetBounds(16, 16, 488, 20);
    label->GetFont()->SetName("Arial");
    label->GetFont()->SetHeight(-19);
    label->OnDynamicTagInit = [](TObject *, const WideString &ID, AnsiString &Value) {
        if (ID == WideString("DYN_COUNT_ROUTES"))
            Value = "3";
        else if (ID == WideString("DYN_TOTAL_MEMORY_SPACE"))
            Value = "1.2 GB";
    };
    label->SetCaption(WideString("<b>Project summary</b><br>The project holds <font color=\"#C00000\"><b><dynamic "
                                 "id=\"DYN_COUNT_ROUTES\">?</dynamic></b></font> <a href=\"goto:TAB_ROUTES\">routes</a> "
                                 "using <b><dynamic id=\"DYN_TOTAL_MEMORY_SPACE\">?</dynamic></b> on the card. "
                                 "Caf&#233; &#945;&#946;&#947; &#8364; &#8211; a long sentence that wraps onto the next line "
                                 "inside the width of the label."));
    form.Show();
    // Processing events lets the show and the layout take effect before the widget is grabbed.
    QApplication::processEvents();
    const QImage shot = form.Widget()->grab().toImage();
    const QString dir = QString::fromUtf8(CALYRA_BINARY_DIR) + QStringLiteral("/shots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/htmllabel.png")));
    // Text reached the picture: not every pixel is white.
    bool ink = false;
    for (int y = 0; y < shot.height() && !ink; ++y)
        for (int x = 0; x < shot.width() && !ink; ++x)
            ink = shot.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(ink);
    // The <br> and the long wrapped sentence give several lines, so the label must end up taller
    // than 40 pixels.
    EXPECT_GT(label->GetHeight(), 40);
}
